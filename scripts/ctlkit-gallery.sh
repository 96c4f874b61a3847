#!/usr/bin/env bash
# Builds the CtlKit gallery and takes its screenshots under Xvfb, in English and Chinese:
#   <build>/ctlkit-gallery/ctlkit_gallery_<en|zh>_<page>.png, page 0 the simple controls, page 1 the
#   table, the cell grid and the composite controls.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${DORV_BUILD_DIR:-$root/build}/ctlkit-gallery"
cmake -S "$root/scripts/ctlkit-gallery" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j 8
for lang in en zh; do
  for page in 0 1; do
    xvfb-run -a -s "-screen 0 1500x940x24" "$out/bin/ctlkit_gallery" --lang "$lang" --page "$page" \
      --shot "$out/ctlkit_gallery_${lang}_${page}.png"
  done
done
ls "$out"/ctlkit_gallery_*.png
