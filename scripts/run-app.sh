#!/usr/bin/env bash
# Starts the program on a new job file.
set -euo pipefail
build=${1:-build}
exec "$build/app/quillmar" "${@:2}"
