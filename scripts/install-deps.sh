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

# One query for them all: dpkg reads its whole database for each query, half a second apiece on a
# busy machine, which for one query a package made the check take half a minute.
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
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
