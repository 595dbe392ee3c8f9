#!/usr/bin/env bash
# Runs every test: starts a private MariaDB server for the database tests, runs ctest and
# stops the server again, also when tests fail.
set -uo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)

server_env=""
if [[ -x "$root/scripts/mariadb-private.sh" ]]; then
  server_env=$("$root/scripts/mariadb-private.sh" start) || { echo "run-tests: private MariaDB did not start" >&2; exit 1; }
  trap '"$root/scripts/mariadb-private.sh" stop' EXIT
  eval "$server_env"
fi

cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600
