#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the suite and starts the client on the
# built-in simulated cameras.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
build_dir="${DORV_BUILD_DIR:-$root/build}/release"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORV_BUILD_TESTS=OFF \
  -DDORV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
client="$build_dir/bin/DORV_CAPTURE"
if [ ! -x "$client" ]; then
  echo "The client is not built yet in this version of the project." >&2
  exit 1
fi
# The simulated cameras unless asked otherwise: real-camera discovery broadcasts on every adapter.
export DORV_CAMERA_BACKENDS="${DORV_CAMERA_BACKENDS:-sim}"
exec "$client" "$@"
