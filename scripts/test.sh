#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test, then builds the threaded tests with
# ThreadSanitizer and runs them again. Exits non-zero on any failure or sanitizer report.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

jobs="$(nproc)"
# Under AddressSanitizer a test leaves about a third of its core idle (waiting for a camera's
# next frame, the X server, a program it started, a discovery's answers): ctest runs half as
# many tests again as there are cores. Under ThreadSanitizer the tests keep their cores busy,
# and more of them than cores only slows each down. Every wait in the tests is for a condition,
# stretched by DORV_TEST_WAIT_SCALE, never a guess at how long something takes.
asan_test_jobs="${DORV_ASAN_TEST_JOBS:-$(( jobs + jobs / 2 ))}"
tsan_test_jobs="${DORV_TSAN_TEST_JOBS:-$jobs}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/dorv-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
# __DATE__ stays in the hash: the About box shows the day it was built.
# Only the precompiled headers' sloppiness: ccache keeps checking every header's times, so a header
# changed while a source that includes it compiles never leaves an object built from its older
# version in the cache (an object compiled against an older, smaller class overflows the heap).
export CCACHE_SLOPPINESS=pch_defines
# Paths inside the checkout are hashed relative to it, so a fresh clone elsewhere reuses the cache.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true

supp="$root/tests/support/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"
export QT_QPA_PLATFORM=offscreen
# Sanitizers slow everything down: the tests' waits for a condition are stretched to match.
export DORV_TEST_WAIT_SCALE="${DORV_TEST_WAIT_SCALE:-3}"

build_dir="${DORV_BUILD_DIR:-$root/build}"

echo "== Build (AddressSanitizer + UndefinedBehaviorSanitizer)"
# Only what the tests run: the programs, the libraries and the test programs, no benchmarks.
cmake -S "$root" -B "$build_dir/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDORV_SANITIZE=address \
  -DDORV_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="-O1" >/dev/null
cmake --build "$build_dir/asan" -j "$jobs" --target dorv_all_tests

echo "== Tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
ctest --test-dir "$build_dir/asan" -j "$asan_test_jobs" --output-on-failure --no-tests=error

if [ "${DORV_SKIP_TSAN:-0}" != "1" ]; then
  echo "== Build (ThreadSanitizer: threaded tests)"
  cmake -S "$root" -B "$build_dir/tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDORV_SANITIZE=thread \
    -DDORV_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="-O1" >/dev/null
  cmake --build "$build_dir/tsan" -j "$jobs" --target dorv_all_tests

  echo "== Tests (ThreadSanitizer)"
  DORV_TEST_WAIT_SCALE="${DORV_TSAN_WAIT_SCALE:-6}" ctest --test-dir "$build_dir/tsan" -j "$tsan_test_jobs" --output-on-failure --no-tests=error -L threaded
fi

if [ "${DORV_SKIP_PACKAGE:-0}" != "1" ]; then
  # The Debian package: an optimised build of the programs alone, then its checks (seconds).
  echo "== Package (scripts/test-package.sh)"
  DORV_JOBS="$jobs" DORV_PACKAGE_DIR="$build_dir/package" "$root/scripts/test-package.sh"
fi
