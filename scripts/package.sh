#!/usr/bin/env bash
# Builds the Debian package of the suite into build/package/ (or DORV_PACKAGE_DIR):
# dorv-capture_<version>_<arch>.deb, from an optimised build of the programs and libraries alone
# (no tests, no benchmarks), installed as `cmake --install` lays it out (packaging/CMakeLists.txt),
# with the dependencies dpkg-shlibdeps finds. Prints the package's path.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="${DORV_PACKAGE_DIR:-$root/build/package}"
build="$out/build"
work="$out/work"
name=dorv-capture

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/dorv-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
# ccache keeps checking every header's times (see scripts/test.sh).
export CCACHE_SLOPPINESS=pch_defines
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true

# Debian's hardening flags; -O1 and no debug information keep the build short.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { dpkg-buildflags --get "$1" | sed -e 's/-O2/-O1/' -e 's/\(^\| \)-g\( \|$\)/ /'; }
cflags="$(flags CPPFLAGS) $(flags CFLAGS)"
cxxflags="$(flags CPPFLAGS) $(flags CXXFLAGS)"
ldflags="$(flags LDFLAGS)"

# Each build's version names what it was built from (scripts/package-version.sh), so that a
# later build installs over an earlier one; the programs print it with --version.
version="$("$root/scripts/package-version.sh")"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DDORV_BUILD_TESTS=OFF -DDORV_BUILD_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DDORV_BUILD_VERSION="$version" -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j "${DORV_JOBS:-$(nproc)}"

# The package's tree, where dpkg-shlibdeps expects a package being built: debian/<name>.
rm -rf "$work"
stage="$work/debian/$name"
mkdir -p "$stage/DEBIAN"
DESTDIR="$stage" cmake --install "$build" --strip >/dev/null

arch="$(dpkg --print-architecture)"
date="$(date -R -d @"${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}")"

# As Debian strips its programs: no compiler notes (.comment, .note) in them either.
find "$stage/usr" -type f \( -perm /111 -o -name '*.so*' \) -exec sh -c 'head -c4 "$1" | grep -q ELF' _ {} \; \
  -exec strip --remove-section=.comment --remove-section=.note {} +

doc="$stage/usr/share/doc/$name"
mkdir -p "$doc"
cat >"$doc/copyright" <<COPYRIGHT
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: DORV CAPTURE
Source: DORV

Files: *
Copyright: 2026 DORV
License: proprietary
 Copyright (C) 2026 DORV. All rights reserved.
COPYRIGHT
printf '%s (%s) stable; urgency=medium\n\n  * Version %s of the suite.\n\n -- DORV <support@dorv.invalid>  %s\n' \
  "$name" "$version" "$version" "$date" | gzip -9n >"$doc/changelog.gz"
# What lintian reports of the package and is meant so, each with its reason.
install -D -m 0644 "$root/packaging/lintian-overrides" "$stage/usr/share/lintian/overrides/$name"

# Every file root-owned and readable, nothing writable but by its owner.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f ! -perm /111 -exec chmod 0644 {} +
find "$stage" -type f -perm /111 -exec chmod 0755 {} +
find "$stage" -type f -name '*.so*' -exec chmod 0644 {} +

# Dependencies: the libraries the programs load, as dpkg-shlibdeps finds them (the suite's own
# libraries lie in the package itself).
mkdir -p "$work/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$name" "$name" >"$work/debian/control"
mapfile -t elves < <(find "$stage/usr" -type f -perm /111 -exec sh -c 'head -c4 "$1" | grep -q ELF && echo "$1"' _ {} \;)
mapfile -t libs < <(find "$stage/usr/lib/$name" -maxdepth 1 -name '*.so*' -type f)
depends="$(cd "$work" && dpkg-shlibdeps -O -l"$stage/usr/lib/$name" "${elves[@]}" "${libs[@]}" 2>/dev/null \
  | sed -n 's/^shlibs:Depends=//p')"
# FFmpeg's libraries are loaded when a recording starts (libImgCodec.so names them by the major
# versions it was built against, it does not link them): dpkg-shlibdeps cannot see them, so
# the packages holding them are named here.
for ffmpeg_lib in libavformat libavcodec libavutil libswscale; do
  major="$(pkg-config --modversion "$ffmpeg_lib" | cut -d. -f1)"
  holder="$(dpkg-query -S "*/$ffmpeg_lib.so.$major" 2>/dev/null | head -n 1 | cut -d: -f1)"
  if [ -z "$holder" ]; then
    echo "package: no installed package holds $ffmpeg_lib.so.$major" >&2
    exit 1
  fi
  depends="$depends, $holder"
done
# Qt plugins the programs load by name, which no program links either: the X11 platform, and
# SVG pictures (the artwork's SVG drawings stand behind .png names in the resource bundles, read
# by the SVG image format, and icons drawn by the SVG icon engine). Their packages are named
# unless a library of the programs already brought them in.
for qt_plugin in platforms/libqxcb.so imageformats/libqsvg.so iconengines/libqsvgicon.so; do
  holder="$(dpkg-query -S "*/qt5/plugins/$qt_plugin" 2>/dev/null | head -n 1 | cut -d: -f1)"
  if [ -z "$holder" ]; then
    echo "package: no installed package holds the Qt plugin $qt_plugin" >&2
    exit 1
  fi
  grep -qE "(^|, )$holder( |,|$)" <<<"$depends" || depends="$depends, $holder"
done

# The system programs the suite starts, each by the field packaging/system-programs gives its
# package; recommended besides, a font with Chinese characters for the Chinese interface
# (without one its texts show as empty boxes).
recommends=""
suggests=""
while read -r program package field _; do
  case "$program" in ''|'#'*) continue ;; esac
  case "$field" in
    Depends) depends="$depends, $package" ;;
    Recommends) recommends="$recommends, $package" ;;
    Suggests) suggests="$suggests, $package" ;;
    -) ;;
    *) echo "package: packaging/system-programs: $program has no field Depends, Recommends, Suggests or -" >&2; exit 1 ;;
  esac
done <"$root/packaging/system-programs"
recommends="${recommends#, }, fonts-noto-cjk | fonts-wqy-microhei"
suggests="${suggests#, }"

cat >"$stage/DEBIAN/control" <<CONTROL
Package: $name
Version: $version
Architecture: $arch
Maintainer: DORV <support@dorv.invalid>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Recommends: $recommends
Suggests: $suggests
Section: graphics
Priority: optional
Homepage: https://dorv.invalid/
Description: camera client and tools for GigE Vision and USB3 Vision cameras
 DORV CAPTURE finds machine-vision cameras on the network and on USB, shows
 their live images, sets their features and records pictures and videos.
 Its tools set the cameras' IP addresses, import and export their settings,
 upgrade their firmware, and set up the computer and its network adapters for
 them through one small privileged helper.
CONTROL
(cd "$stage" && find usr -type f -exec md5sum {} + | sort -k2 >DEBIAN/md5sums)
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
# The maintainer scripts: postinst gives the new client the capability the driver installation
# tool's Install gave the one it replaces; postrm takes away at purge the settings the helper
# wrote under /etc.
install -m 0755 "$root/packaging/postinst" "$stage/DEBIAN/postinst"
install -m 0755 "$root/packaging/postrm" "$stage/DEBIAN/postrm"

deb="$out/${name}_${version}_${arch}.deb"
rm -f "$out"/${name}_*.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
