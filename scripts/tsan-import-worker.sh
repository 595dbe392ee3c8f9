#!/usr/bin/env bash
# Builds the import tests with the thread sanitizer in their own build folder and runs the
# text import's image worker tests under it, repeated. Not part of `make test`: the
# instrumented build is slow. Usage: scripts/tsan-import-worker.sh [repeat] [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
repeat=${1:-20}
build=${2:-$root/build-tsan}
jobs=${QUILLMAR_BUILD_JOBS:-2}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$build" -j "$jobs" --target test_import

# Any report fails the run; reports only inside Qt's own code are suppressed by the file.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$root/tests/import/tsan.supp"
export QT_QPA_PLATFORM=offscreen
"$build/tests/import/test_import" --gtest_filter='ImportFileThread*' --gtest_repeat="$repeat" --gtest_brief=1
echo "tsan-import-worker: clean after $repeat runs"
