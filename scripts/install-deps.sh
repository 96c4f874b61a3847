#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the screenshots need, and only those missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git lld
  qtbase5-dev qtbase5-private-dev libqt5x11extras5-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev qttranslations5-l10n
  libaravis-dev libusb-1.0-0-dev aravis-tools
  libturbojpeg0-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb openbox libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev x11-utils imagemagick fonts-noto-cjk fonts-dejavu-core
  iputils-ping iproute2 nftables
  dpkg-dev lintian desktop-file-utils appstream man-db groff-base bsdextrautils fontconfig shared-mime-info
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
