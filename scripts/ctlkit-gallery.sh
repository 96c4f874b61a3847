#!/usr/bin/env bash
# Builds the CtlKit gallery and takes its screenshots under Xvfb, in English and Chinese:
#   <build>/ctlkit-gallery/ctlkit_gallery_en.png and ..._zh.png (and a side-by-side montage).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${DORV_BUILD_DIR:-$root/build}/ctlkit-gallery"
cmake -S "$root/scripts/ctlkit-gallery" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j 8
for lang in en zh; do
  xvfb-run -a -s "-screen 0 1500x940x24" "$out/bin/ctlkit_gallery" --lang "$lang" --shot "$out/ctlkit_gallery_$lang.png"
done
convert "$out/ctlkit_gallery_en.png" "$out/ctlkit_gallery_zh.png" -append "$out/ctlkit_gallery.png"
echo "$out/ctlkit_gallery_en.png"
echo "$out/ctlkit_gallery_zh.png"
