#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, then fuzzes each for a given time.
#
#   scripts/fuzz.sh [-t SECONDS] [-j PARALLEL] [-T SECONDS] [TARGET...]
#                                                              fuzz the targets (all by default)
#   scripts/fuzz.sh --build                                    build only
#   scripts/fuzz.sh --list                                     the target names
#
# -t is the time per target (default 600), -j how many targets run side by side (default 1),
# -T the wall-clock time one input may take before it counts as a hang (default 5; raise it
# on a loaded machine, where a niced fuzzer may wait seconds for a core).
# Every run starts from the target's committed seeds (tests/fuzz/corpus/<short name>) and its
# saved crash inputs, and grows a working corpus in build/fuzz/work/<target>. An input that
# breaks a target is kept in build/fuzz/findings/<target>/; once mended, a small copy of it
# goes into tests/fuzz/crashes/<short name> so that the test command runs it from then on.
# The fuzzers run with nice: the machine may be shared.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${DORV_BUILD_DIR:-$root/build}/fuzz"
seconds=600
input_timeout=5
parallel=1
mode=fuzz
targets=()

while [ $# -gt 0 ]; do
  case "$1" in
    -t) seconds="$2"; shift 2 ;;
    -j) parallel="$2"; shift 2 ;;
    -T) input_timeout="$2"; shift 2 ;;
    --build) mode=build; shift ;;
    --list) mode=list; shift ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done

if [ "$mode" = list ]; then
  sed -n 's/^dorv_add_fuzz(\(fuzz_[a-z_0-9]*\).*/\1/p' "$root/tests/fuzz/CMakeLists.txt"
  exit 0
fi

# The fuzz toolchain: Debian's clang 14 and its compiler runtime (libFuzzer), on top of
# what the ordinary build needs.
"$root/scripts/install-deps.sh"
missing=()
for p in clang-14 libclang-rt-14-dev llvm-14; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/dorv-ccache}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
# ccache keeps checking every header's times (see scripts/test.sh).
export CCACHE_SLOPPINESS=pch_defines

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDORV_SANITIZE=address -DDORV_FUZZ=ON \
  -DDORV_BUILD_BENCH=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_FLAGS="-O1" \
  >/dev/null
nice cmake --build "$build_dir" -j "${DORV_BUILD_JOBS:-$(nproc)}" --target dorv_fuzz_targets
[ "$mode" = build ] && exit 0

if [ "${#targets[@]}" -eq 0 ]; then
  mapfile -t targets < <("$0" --list)
fi

supp="$root/tests/support/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || true)"

fuzz_one() {
  local name="$1"
  local work="$build_dir/work/$name" findings="$build_dir/findings/$name" log="$build_dir/logs/$name.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  # The committed seeds, the saved crash inputs and any real files of the tree the target
  # names as seeds (listed by CMake); libFuzzer writes only into the first folder.
  local seeds=()
  while read -r dir; do
    [ -n "$dir" ] && [ -d "$dir" ] && seeds+=("$dir")
  done <"$build_dir/fuzz-seeds/$name.txt"
  local status=0
  # -timeout: one input may take $input_timeout s at most (a hang is a finding); -rss_limit_mb: 2 GB.
  nice "$build_dir/bin/$name" "$work" "${seeds[@]}" -max_total_time="$seconds" -timeout="$input_timeout" -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1 || status=$?
  local runs
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  if [ "$status" -eq 0 ]; then
    echo "$name: ${seconds}s, ${runs:-?} executions, clean"
  else
    echo "$name: FAILED after ${runs:-?} executions (exit $status); see $log and $findings"
  fi
  return "$status"
}

failed=0
running=0
for name in "${targets[@]}"; do
  fuzz_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
