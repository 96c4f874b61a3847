#!/usr/bin/env bash
# test-package-lifecycle.sh <package> <older version> <work folder>: the package's life on a
# machine, in a throwaway root inside <work folder> (dpkg --root, this machine's own system is
# never touched): an older build installed, a user's settings and files in their HOME, the
# driver installation tool's Install for GigE Vision cameras (its sysctl file and the client's
# raw-socket capability), the upgrade to <package>, its removal, a new installation, and the
# purge. Runs as root, or as root of a user namespace of its own (scripts/test-package.sh starts
# it so). Exits non-zero on any failure.
set -euo pipefail

deb="$1"; older_version="$2"; work="$3"
export PATH="$PATH:/usr/sbin:/sbin"
fail() { echo "package lifecycle: $*" >&2; exit 1; }

r="$work/sysroot"
mkdir -p "$r/var/lib/dpkg/info" "$r/var/lib/dpkg/updates" "$r/var/lib/dpkg/triggers"
: >"$r/var/lib/dpkg/status"
: >"$r/var/lib/dpkg/available"
log="$work/dpkg.log"
# The throwaway root holds none of the package's dependencies, and its maintainer scripts run on
# it from outside (DPKG_ROOT), as dpkg runs them for a system being built.
in_root() {
  dpkg --root="$r" --log=/dev/null --force-depends --force-script-chrootless "$@" >>"$log" 2>&1 \
    || { cat "$log" >&2; fail "dpkg $* failed"; }
}
installed_version() { dpkg-query --admindir="$r/var/lib/dpkg" -W -f '${db:Status-Abbrev}${Version}' dorv-capture 2>/dev/null || true; }
client="$r/usr/lib/dorv-capture/DORV_CAPTURE"
has_raw_socket() { getcap "$client" 2>/dev/null | grep -q cap_net_raw; }
sysctl_file="$r/etc/sysctl.d/60-dorv-gige-vision.conf"
udev_file="$r/etc/udev/rules.d/70-dorv-usb3-vision.rules"
others=("$r/etc/sysctl.d/10-other.conf" "$r/etc/udev/rules.d/99-other.rules")
home="$r/home/user"
user_files=("$home/.local/share/DORV/Local/LangConfig.ini" "$home/.config/DORV/DORV_CAPTURE.conf"
            "$home/DORV/Log/ZEL_20260101.log" "$home/DORV/Data/project.yvcfg")
kept() {  # <when>: what is not the package's is still there
  local file
  for file in "${user_files[@]}" "${others[@]}"; do
    [ -f "$file" ] || fail "$1 took away ${file#"$r"}"
  done
}

# The older build: this package's files under the name an earlier build had.
older="$work/older"
dpkg-deb -R "$deb" "$older"
sed -i "s/^Version: .*/Version: $older_version/" "$older/DEBIAN/control"
dpkg-deb --root-owner-group -Zxz -z1 --build "$older" "$work/older.deb" >/dev/null
new_version="$(dpkg-deb -f "$deb" Version)"
dpkg --compare-versions "$new_version" gt "$older_version" \
  || fail "$new_version does not come after $older_version: apt would not install it over that build"

in_root -i "$work/older.deb"
[ "$(installed_version)" = "ii $older_version" ] || fail "the older build is not installed: $(installed_version)"
[ -x "$r/usr/bin/DORV_CAPTURE" ] || fail "no DORV_CAPTURE in /usr/bin after installation"
if has_raw_socket; then fail "the client has the raw-socket capability on a host nobody set up"; fi

# A user's settings and files, other packages' settings, and the driver tool's Install.
for file in "${user_files[@]}" "${others[@]}"; do
  mkdir -p "$(dirname "$file")"; echo "# ${file#"$r"}" >"$file"
done
mkdir -p "$(dirname "$sysctl_file")" "$(dirname "$udev_file")"
printf 'net.core.rmem_max = 33554432\n' >"$sysctl_file"
printf '# the USB3 Vision access rule\n' >"$udev_file"
setcap cap_net_raw+ep "$client" || fail "setcap refused here"
has_raw_socket || fail "getcap does not see the capability setcap gave"

echo "-- upgrade from $older_version to $new_version"
in_root -i "$deb"
[ "$(installed_version)" = "ii $new_version" ] || fail "the upgrade did not install $new_version: $(installed_version)"
has_raw_socket || fail "the upgrade took the raw-socket capability the driver tool's Install gave the client"
[ -f "$sysctl_file" ] && [ -f "$udev_file" ] || fail "the upgrade took away the driver tool's settings"
kept "the upgrade"

echo "-- removal"
in_root -r dorv-capture
[ ! -e "$client" ] && [ ! -e "$r/usr/bin/DORV_CAPTURE" ] || fail "the removal left the programs"
[ -f "$sysctl_file" ] && [ -f "$udev_file" ] || fail "the removal took away the driver tool's settings"
kept "the removal"

echo "-- installation after the removal"
in_root -i "$deb"
has_raw_socket || fail "a new installation on a host set up for GigE Vision has no raw-socket capability"

echo "-- purge"
in_root -P dorv-capture
[ -z "$(installed_version)" ] || fail "the purge left the package known to dpkg: $(installed_version)"
[ ! -e "$sysctl_file" ] && [ ! -e "$udev_file" ] || fail "the purge left the driver tool's settings"
left="$(find "$r/usr" -mindepth 1 2>/dev/null || true)"
[ -z "$left" ] || fail "the purge left files of the package: $left"
kept "the purge"

echo "-- a new installation on a host nobody set up"
in_root -i "$deb"
if has_raw_socket; then fail "the package granted the raw-socket capability on a host nobody set up"; fi
echo "lifecycle: $older_version -> $new_version, removal, installation, purge: users' files and other settings kept"
