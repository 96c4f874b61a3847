#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it as a user meets it: its content
# and owners, its version, what it depends on and recommends (each library its programs link,
# each Qt plugin they load and each system program they start brought in by the package's own
# fields, as on a clean system where apt installs nothing else), its maintainer scripts (postinst,
# postrm), its life in a throwaway root (scripts/test-package-lifecycle.sh: upgrade over an older
# build, removal, purge), lintian with every tag mended or explained, the manual pages, the
# desktop entries and the metainfo, no path of the build machine in any file, the client and
# two tools started from the unpacked package, with no build folder on any path, finding their
# libraries, artwork and translations there and leaving in HOME only files their manual pages
# name, and every program's --help and --version on a terminal without a display. Exits non-zero on any failure.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
deb="$("$root/scripts/package.sh" | tail -n 1)"
tmp="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "package: $*" >&2; exit 1; }
# The package names a control field lists (alternatives too, without versions); whether one is there.
names_of() { tr ',|' '\n\n' <<<"$1" | sed 's/(.*//; s/^ *//; s/ *$//' | sed '/^$/d'; }
named_in() { names_of "$2" | grep -qxF -- "$1"; }
# The packages of this machine that hold the files matching a pattern.
holders_of() { { dpkg-query -S "$1" 2>/dev/null || true; } | sed 's/: .*//' | tr ',' '\n' | sed 's/^ *//; s/:.*//' | sort -u; }

echo "== Package: $(basename "$deb")"
programs=(DORV_CAPTURE DORV_Ip_Configurator DORV_Import_Export_Features DORV_Firmware_Updater
          DORV_Network_Adapter_Configuration DORV_Driver_Installation_Tool DORV_System_Info)
lib=usr/lib/dorv-capture
dpkg-deb -c "$deb" >"$tmp/content"
awk '$2 != "root/root" {print; bad=1} END {exit bad}' "$tmp/content" || fail "files not owned by root"
awk 'substr($1,1,1) != "l" && ($1 ~ /[sS]/ || substr($1,6,1) == "w" || substr($1,9,1) == "w") {print; bad=1}
     END {exit bad}' "$tmp/content" \
  || fail "setuid, setgid or writable by others"
expected=(
  "./usr/libexec/dorv-capture/dorv-host-helper" "./usr/share/polkit-1/actions/com.dorv.capture.host-helper.policy"
  "./usr/share/metainfo/com.dorv.Capture.metainfo.xml" "./usr/lib/udev/rules.d/70-dorv-usb3-vision-access.rules"
  "./$lib/rcc/zel.rcc" "./$lib/DORV_zh_CN.qm" "./$lib/qt_zh_CN.qm" "./$lib/CtlKit_zh_CN.qm"
  "./$lib/libDORVCommon.so" "./$lib/libWOXCameraControl.so" "./$lib/libCtlKit.so"
  "./usr/share/doc/dorv-capture/copyright" "./usr/share/icons/hicolor/256x256/apps/com.dorv.Capture.png"
  "./$lib/manual/en/index.html" "./$lib/manual/zh_CN/index.html")
for program in "${programs[@]}"; do
  expected+=("./$lib/$program" "./usr/bin/$program -> ../lib/dorv-capture/$program"
             "./usr/share/man/man1/$program.1.gz")
  [ "$program" = DORV_CAPTURE ] || expected+=("./$lib/${program}_zh_CN.qm")
done
for entry in "${expected[@]}"; do
  grep -qF -- " $entry" "$tmp/content" || fail "missing from the package: $entry"
done
grep -q -- "-rwxr-xr-x root/root .* ./usr/libexec/dorv-capture/dorv-host-helper$" "$tmp/content" \
  || fail "the helper is not a root-owned program only root may change"
[ "$(grep -c '\.desktop$' "$tmp/content")" -eq 7 ] || fail "not one desktop entry for each of the seven programs"
depends="$(dpkg-deb -f "$deb" Depends)"
grep -q libqt5widgets5 <<<"$depends" || fail "dependencies not computed"
for ffmpeg_package in libavformat libavcodec libavutil libswscale; do
  grep -qE "(^|, )$ffmpeg_package[0-9]+" <<<"$depends" || fail "recordings need $ffmpeg_package, not among the dependencies"
done
# The system information tool reads the screens' resolution through RandR.
grep -qE "(^|, )libxcb-randr0($| |,)" <<<"$depends" || fail "the system information tool needs libxcb-randr0, not among the dependencies"
# What the programs start, and what makes the Chinese interface legible.
grep -qE "(^|, )iputils-ping($| |,)" <<<"$depends" || fail "the programs run ping, iputils-ping is not among the dependencies"
recommends="$(dpkg-deb -f "$deb" Recommends)"
grep -qE "(^|, )xdg-utils($| |,)" <<<"$recommends" \
  || fail "the user manual and folders open through xdg-open, xdg-utils is not recommended"
# A package of this machine that holds a font with Chinese characters must be named.
mapfile -t chinese_fonts < <(fc-list :lang=zh file | sed 's/: *$//' | sort -u)
[ "${#chinese_fonts[@]}" -gt 0 ] || fail "no font with Chinese characters on this machine to compare with (fonts-noto-cjk)"
font_named=0
for font_package in $(dpkg-query -S "${chinese_fonts[@]}" 2>/dev/null | cut -d: -f1 | tr ',' ' ' | sort -u); do
  grep -qE "(^|[,|] *)$font_package($| |,)" <<<"$depends, $recommends" && font_named=1
done
[ "$font_named" = 1 ] || fail "no package with a font for the Chinese interface among the dependencies or recommendations"
# Every system program the sources start is listed in packaging/system-programs, and each
# listed one is named in the field given there, by the package that holds it on this machine
# (where this machine has it).
suggests="$(dpkg-deb -f "$deb" Suggests)"
field_of() { case "$1" in Depends) echo "$depends" ;; Recommends) echo "$recommends" ;; Suggests) echo "$suggests" ;; esac; }
system_programs="$root/packaging/system-programs"
mapfile -t started < <(grep -rhoE --include='*.cpp' --include='*.h' \
  '\b[A-Za-z_]*(run|runner|start|startDetached|execute|systemProgram|findExecutable|setProgram)\((QStringLiteral|QLatin1String|QString)\("[^"]+"' \
  "$root/client" "$root/common" "$root/platform" "$root/tools" | sed 's/^.*("//; s/"$//' | sort -u)
[ "${#started[@]}" -gt 0 ] || fail "no program the sources start was found (has the way they start programs changed?)"
for program in "${started[@]}"; do
  grep -qE "^$program[[:space:]]" "$system_programs" \
    || fail "the sources start $program, which packaging/system-programs does not list with its package"
done
while read -r program package field _; do
  case "$program" in ''|'#'*) continue ;; esac
  if [ "$field" != - ]; then
    named_in "$package" "$(field_of "$field")" || fail "$program: $package is not among the package's $field"
  fi
  holders="$(holders_of "*bin/$program")"
  if [ -n "$holders" ] && ! grep -qx "$package" <<<"$holders"; then
    fail "$program comes from $(tr '\n' ' ' <<<"$holders")on this machine, not from $package as packaging/system-programs says"
  fi
  echo "$program: $package ($field)${holders:+, its holder here}"
done <"$system_programs"

echo "== version"
# Each build is named after what it was built from, later builds after earlier ones: apt
# installs nothing over a package of the same version.
version="$(dpkg-deb -f "$deb" Version)"
# (a checkout with changes adds the time of the build, which the two calls do not share)
expected="$("$root/scripts/package-version.sh")"
modified() { case "$1" in *[.+]m[0-9]*) echo yes ;; *) echo no ;; esac; }
[ "${version%[.+]m[0-9]*}" = "${expected%[.+]m[0-9]*}" ] && [ "$(modified "$version")" = "$(modified "$expected")" ] \
  || fail "version $version is not this checkout's ($expected)"
upstream="$(sed -n 's/^project(DORV_CAPTURE VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
# Every build before builds had versions of their own was called by the project's version alone.
earlier=("$upstream")
if parent="$("$root/scripts/package-version.sh" HEAD~1 2>/dev/null)"; then earlier+=("$parent"); fi
for before in "${earlier[@]}"; do
  dpkg --compare-versions "$version" gt "$before" || fail "$version does not come after the earlier build $before"
done
echo "$version, after ${earlier[*]}"
# Commits made in the same second (merges one right after another, a script's commits) still
# give each build a version after its parent's: a chain of them in a scratch repository, each
# with a date of the same second and names that sort any which way, then changes not committed.
chain="$tmp/same-second"
mkdir -p "$chain/scripts"
cp "$root/scripts/package-version.sh" "$chain/scripts/"
git -C "$chain" init -q
previous=""
for step in 1 2 3 4 5 6 7 8; do
  echo "project(DORV_CAPTURE VERSION $upstream) # $step" >"$chain/CMakeLists.txt"
  git -C "$chain" add -A
  GIT_AUTHOR_DATE="@1700000000 +0000" GIT_COMMITTER_DATE="@1700000000 +0000" \
    git -C "$chain" -c user.name=build -c user.email=build@dorv.invalid commit -q -m "step $step"
  current="$("$chain/scripts/package-version.sh")"
  if [ -n "$previous" ]; then
    dpkg --compare-versions "$current" gt "$previous" \
      || fail "a commit of the same second as its parent gets version $current, which does not come after $previous"
  fi
  previous="$current"
done
echo "# changed" >>"$chain/CMakeLists.txt"
changed="$(SOURCE_DATE_EPOCH=1700000100 "$chain/scripts/package-version.sh")"
later="$(SOURCE_DATE_EPOCH=1700000200 "$chain/scripts/package-version.sh")"
dpkg --compare-versions "$changed" gt "$previous" && dpkg --compare-versions "$later" gt "$changed" \
  || fail "builds of changes not committed ($changed, then $later) do not come after their commit's ($previous) and each other"
echo "eight commits of one second and two builds with changes: ${previous}, $changed, $later, in that order"

echo "== maintainer scripts"
# Two scripts: postinst gives a new client the raw-socket capability where the driver tool's
# Install set the host up, postrm takes away at purge the files under /etc that the privileged
# helper writes; nothing else.
info="$(dpkg-deb -I "$deb")"
if grep -qE '^ +[0-9]+ bytes, +[0-9]+ lines +\*? *(preinst|prerm|config|triggers) ' <<<"$info"; then
  fail "the package runs scripts other than postinst and postrm"
fi
control="$tmp/control"
dpkg-deb -e "$deb" "$control"
[ -x "$control/postrm" ] || fail "no postrm to take away the helper's files at purge"
[ -x "$control/postinst" ] || fail "no postinst to give an upgraded client its capability again"
for script in postinst postrm; do
  sh -n "$control/$script" || fail "$script does not parse"
  grep -qx 'set -e' "$control/$script" || fail "$script does not stop at its first failure (set -e)"
  if grep -nE '\b(wget|curl|apt-get|apt|ping|nc|ssh)\b' "$control/$script"; then fail "$script reaches the network"; fi
done
helper_files="$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/libexec/dorv-capture/dorv-host-helper \
  | strings | grep -E '^/etc/(sysctl\.d|udev/rules\.d)/' | sort -u)"
[ "$(wc -l <<<"$helper_files")" -eq 2 ] || fail "not the helper's two files under /etc: $helper_files"
check_postrm() {
  local action="$1" gone="$2" fake="$tmp/purge-$1" file
  for file in $helper_files /etc/sysctl.d/10-other.conf /etc/udev/rules.d/99-other.rules; do
    mkdir -p "$fake$(dirname "$file")"; echo "# $file" >"$fake$file"
  done
  env -i PATH=/usr/bin:/bin DPKG_ROOT="$fake" DPKG_MAINTSCRIPT_PACKAGE=dorv-capture \
    sh "$control/postrm" "$action" || fail "postrm $action failed"
  for file in $helper_files; do
    if [ "$gone" = yes ] && [ -e "$fake$file" ]; then fail "postrm $action left $file"; fi
    if [ "$gone" = no ] && [ ! -e "$fake$file" ]; then fail "postrm $action took away $file"; fi
  done
  [ -e "$fake/etc/sysctl.d/10-other.conf" ] && [ -e "$fake/etc/udev/rules.d/99-other.rules" ] \
    || fail "postrm $action took away files that are not the helper's"
}
check_postrm remove no
check_postrm upgrade no
check_postrm purge yes
echo "postrm: $(tr '\n' ' ' <<<"$helper_files")taken away at purge alone"
# Where setcap is missing (libcap2-bin is only recommended) postinst says so and the
# installation goes on.
fake="$tmp/postinst-without-setcap"
mkdir -p "$fake/usr/lib/dorv-capture" "$fake/etc/sysctl.d" "$tmp/no-setcap"
: >"$fake/usr/lib/dorv-capture/DORV_CAPTURE"
: >"$fake/etc/sysctl.d/60-dorv-gige-vision.conf"
for tool in sh grep; do ln -s "$(command -v "$tool")" "$tmp/no-setcap/$tool"; done
env -i PATH="$tmp/no-setcap" DPKG_ROOT="$fake" sh "$control/postinst" configure 3.1 >"$tmp/postinst.out" 2>&1 \
  || { cat "$tmp/postinst.out"; fail "postinst fails where setcap is missing"; }
grep -q 'libcap2-bin' "$tmp/postinst.out" || fail "postinst does not say that setcap is missing: $(cat "$tmp/postinst.out")"

echo "== install, upgrade, removal and purge in a throwaway root"
lifecycle=("$root/scripts/test-package-lifecycle.sh" "$deb" "${earlier[-1]}" "$(mktemp -d "$tmp/lifecycle.XXXX")")
if [ "$(id -u)" = 0 ]; then "${lifecycle[@]}"; else unshare -r -- "${lifecycle[@]}"; fi

echo "== lintian"
# Every tag, down to the informational ones, is mended or explained in packaging/lintian-overrides.
lintian --fail-on error,warning,info --display-info --tag-display-limit 0 "$deb"

x="$tmp/root"
dpkg-deb -x "$deb" "$x"
echo "== manual pages"
for program in "${programs[@]}"; do
  page="$x/usr/share/man/man1/$program.1.gz"
  # No troff warning, neither from groff with every warning on nor from man as a reader meets it.
  warnings="$(zcat "$page" | groff -man -ww -z 2>&1)$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "$program.1 renders with warnings: $warnings"
  text="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | col -b)"
  synopsis="$(awk '/^SYNOPSIS/ {on=1; next} /^[A-Z]/ {on=0} on' <<<"$text" | tr -s ' \n' ' ')"
  # The arguments the program reads: the client a project file, every tool its language.
  if [ "$program" = DORV_CAPTURE ]; then wanted=('[project.yvcfg]'); else wanted=('[CH|ENG]'); fi
  for argument in "${wanted[@]}"; do
    grep -qF -- " $program $argument" <<<" $synopsis" || fail "$program.1 does not show $argument in its synopsis: $synopsis"
  done
  # The options it names are the ones each program answers (checked on a terminal below).
  options="$(grep -oE -- '(^| |\[)-[-A-Za-z]+' <<<"$synopsis" | sed 's/^[ []//' | sort -u | tr '\n' ' ')"
  [ "$options" = "--help --version " ] || fail "$program.1 names the options $options, not --help and --version"
  for section in NAME DESCRIPTION OPTIONS ENVIRONMENT FILES 'SEE ALSO'; do
    grep -qx "$section" <<<"$text" || fail "$program.1 has no $section"
  done
  echo "$program.1: $synopsis"
done

echo "== the manual on setting up for real cameras"
# What the Help menu's manual tells an administrator, in either language, is what the package
# and its helper do: the helper's files under /etc, the receive buffer cap it sets, the
# client's capability with the command that gives it by hand, and the package's own USB rule;
# and the optional setting the SDK's log advises.
rmem="$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/libexec/dorv-capture/dorv-host-helper \
  | strings | sed -n 's/^net\.core\.rmem_max = \([0-9][0-9]*\)$/\1/p' | sort -u)"
[ -n "$rmem" ] || fail "the helper sets no net.core.rmem_max"
package_rule="$(awk '{print $NF}' "$tmp/content" | sed -n 's|^\./\(usr/lib/udev/rules\.d/.*\.rules\)$|/\1|p')"
[ -n "$package_rule" ] || fail "the package has no udev rule"
# The driver installation tool shows the user at the seat's access as given by that rule: it
# looks for the rule by its name, and for its line, as the package ships them.
tool_strings="$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./$lib/DORV_Driver_Installation_Tool" | strings)"
grep -qxF -- "$(basename "$package_rule")" <<<"$tool_strings" \
  || fail "the driver installation tool does not look for the package's rule $(basename "$package_rule")"
rule_line="$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ".$package_rule" | grep -v '^#' | grep .)"
grep -qxF -- "$rule_line" <<<"$tool_strings" \
  || fail "the driver installation tool does not know the line of the package's rule: $rule_line"
# The real-time priority limit the SDK's log advises where the receiving thread keeps normal
# priority: a setting of the administrator's that neither the package nor the helper makes, so
# the manual explains it, with the same priority.
rtprio="$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./$lib/libWOXCameraControl.so" \
  | strings | grep -F 'keeps normal priority' | grep -oE -- '- rtprio [0-9]+' | sort -u)"
[ "$(wc -l <<<"$rtprio")" -eq 1 ] && [ -n "$rtprio" ] || fail "the SDK's log advises no single rtprio limit: $rtprio"
if dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/libexec/dorv-capture/dorv-host-helper | strings \
  | grep -qF /etc/security/limits; then
  fail "the helper writes limits: the manual says the administrator does"
fi
for language in en zh_CN; do
  page="$x/$lib/manual/$language/index.html"
  host="$(sed -n '/<section id="host">/,/<\/section>/p' "$page")"
  [ -n "$host" ] || fail "manual/$language has no section on setting up the computer"
  for said in $helper_files "$package_rule" "net.core.rmem_max=$rmem" cap_net_raw \
              "setcap cap_net_raw+ep /$lib/DORV_CAPTURE" "/etc/security/limits.d/" "@plugdev $rtprio"; do
    grep -qF -- "$said" <<<"$host" || fail "manual/$language does not say what the package sets: $said"
  done
done
# postinst gives the capability where the helper's sysctl file is, to the client the package installs.
grep -qF "/$lib/DORV_CAPTURE\"" "$control/postinst" || fail "postinst does not name the package's client"
for file in $(grep -F /etc/sysctl.d/ <<<"$helper_files"); do
  grep -qF "\$DPKG_ROOT$file\"" "$control/postinst" || fail "postinst does not look for the helper's $file"
done
echo "manual/en, manual/zh_CN and postinst: $(tr '\n' ' ' <<<"$helper_files")$package_rule, rmem_max $rmem, cap_net_raw, $rtprio"

echo "== desktop entries and metainfo"
desktop-file-validate "$x"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$x/usr/share/metainfo/com.dorv.Capture.metainfo.xml"
for entry in "$x"/usr/share/applications/*.desktop; do
  exe="$(sed -n 's/^Exec=//p' "$entry")"; icon="$(sed -n 's/^Icon=//p' "$entry")"
  exe="${exe% %f}"
  [ -L "$x/usr/bin/$exe" ] || fail "$entry starts $exe, which is not in /usr/bin"
  [ -f "$x/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "$entry has no icon $icon"
  # A menu in Chinese shows, and searches, the entry by its Chinese texts: the name, the comment
  # and the search words each have a Simplified Chinese form written in Chinese characters.
  for key in Name Comment Keywords; do
    grep -q "^$key=" "$entry" || fail "$(basename "$entry") has no $key"
    LC_ALL=C.UTF-8 grep -qP "^$key\[zh_CN\]=.*[\x{4e00}-\x{9fff}]" "$entry" \
      || fail "$(basename "$entry") has no $key[zh_CN] in Chinese: a Chinese menu shows or searches it in English"
  done
done

# A project file opened in a file manager reaches the client: the package's MIME type claims
# *.yvcfg in a database built from it, and the client's entry takes that type and a file.
mime="$tmp/mime"
mkdir -p "$mime/packages"
cp "$x/usr/share/mime/packages/com.dorv.Capture.xml" "$mime/packages/" || fail "no MIME type for project files"
update-mime-database "$mime" >/dev/null || fail "the project files' MIME type does not build"
# (globs2 lists a case-sensitive glob twice: with its flag, and without for older readers)
project_type="$(awk -F: '$3 == "*.yvcfg" {print $2}' "$mime/globs2" | sort -u)"
[ -n "$project_type" ] || fail "no MIME type claims *.yvcfg"
[ "$(wc -l <<<"$project_type")" -eq 1 ] || fail "several MIME types claim *.yvcfg: $(tr '\n' ' ' <<<"$project_type")"
client_entry="$x/usr/share/applications/com.dorv.Capture.desktop"
grep -qx "Exec=DORV_CAPTURE %f" "$client_entry" || fail "the client's entry does not take the file it opens"
grep -qE "^MimeType=(.*;)?$project_type;" "$client_entry" || fail "the client's entry does not open $project_type"
# A software centre offers the client for the files it opens: its metainfo provides their type.
grep -qF "<mediatype>$project_type</mediatype>" "$x/usr/share/metainfo/com.dorv.Capture.metainfo.xml" \
  || fail "the client's metainfo does not provide $project_type: a software centre does not offer it for project files"
# A file manager shows a file with the icon named after its type (application/x-y as
# application-x-y), else as a file of no known kind.
type_icon="${project_type//\//-}"
for size in 48x48 128x128 256x256; do
  [ -f "$x/usr/share/icons/hicolor/$size/mimetypes/$type_icon.png" ] \
    || fail "project files have no $size icon $type_icon: a file manager shows them as files of no known kind"
done

echo "== libraries from declared dependencies"
# Every library a program or library of the package links, unless it is one of the package's
# own, comes from a package among the dependencies: what dpkg-shlibdeps found is not taken on
# trust (package.sh keeps its warnings quiet).
declare -A needed_by=()
while read -r elf; do
  for needed in $(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    [ -f "$x/$lib/$needed" ] || needed_by[$needed]+="${elf#"$x"} "
  done
done < <(find "$x/usr" -type f -exec sh -c 'head -c4 "$1" | grep -q ELF && echo "$1"' _ {} \;)
[ "${#needed_by[@]}" -gt 0 ] || fail "no linked library found in the package's programs"
# One look in dpkg's database for all of them: "<packages>: <path>" for every file of that name.
patterns=()
for needed in "${!needed_by[@]}"; do patterns+=("*/$needed"); done
owners="$({ dpkg-query -S "${patterns[@]}" 2>/dev/null || true; })"
for needed in "${!needed_by[@]}"; do
  holders="$({ grep -F "/$needed" <<<"$owners" || true; } | awk -v n="$needed" -F': ' '{k = split($2, p, "/"); if (p[k] == n) print $1}' \
    | tr ',' '\n' | sed 's/^ *//; s/:.*//' | sort -u)"
  [ -n "$holders" ] || fail "${needed_by[$needed]}link $needed, which no package of this machine holds"
  named=0
  for holder in $holders; do named_in "$holder" "$depends" && named=1; done
  [ "$named" = 1 ] || fail "${needed_by[$needed]}link $needed, from $(tr '\n' ' ' <<<"$holders")which is not among the dependencies"
done
echo "${#needed_by[@]} libraries of other packages linked, each from a dependency"

echo "== no path of the build machine"
if grep -rlaF -e "$root" "$x" ; then fail "files above hold a path of the build machine"; fi
for file in "$x/$lib"/*; do
  [ -f "$file" ] && head -c4 "$file" | grep -q ELF || continue
  runpath="$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')"
  [ "$runpath" = '$ORIGIN' ] || fail "$(basename "$file") has RUNPATH '$runpath'"
done
helper_dynamic="$(readelf -d "$x/usr/libexec/dorv-capture/dorv-host-helper")"
if grep -qE 'RPATH|RUNPATH' <<<"$helper_dynamic"; then fail "the helper has a RUNPATH"; fi
if env -i LC_ALL=C ldd "$x/usr/libexec/dorv-capture/dorv-host-helper" | grep -e "$x" -e "not found"; then
  fail "the helper loads a library of the package"
fi

echo "== the client and a tool started from the unpacked package"
# As a user starts them: not root (a user of the machine's own when the test runs as root), the
# client with the Chinese interface chosen in its settings, the tool with an empty HOME and its
# language on the command line.
as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all)
  chmod 755 "$tmp"
fi
home="$tmp/home"
empty_home="$tmp/empty-home"
mkdir -p "$home/.local/share/DORV/Local" "$empty_home" "$tmp/run"
chmod 700 "$tmp/run" "$empty_home"
printf '[Common]\nLanguage=1\n' >"$home/.local/share/DORV/Local/LangConfig.ini"
[ "$(id -u)" != 0 ] || chown -R 65534:65534 "$home" "$empty_home" "$tmp/run"
# On an X server of their own where this machine has Xvfb, as on a desktop (the X11 platform
# plugin is one the programs need from their dependencies), else on the offscreen platform.
screen=(QT_QPA_PLATFORM=offscreen)
platform_plugin=platforms/libqoffscreen.so
if command -v Xvfb >/dev/null 2>&1; then
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$tmp/displayfd" >"$tmp/xvfb.log" 2>&1 &
  pids+=("$!")
  for _ in $(seq $((300 * ${DORV_TEST_WAIT_SCALE:-1}))); do [ -s "$tmp/displayfd" ] && break; sleep 0.1; done
  [ -s "$tmp/displayfd" ] || { cat "$tmp/xvfb.log"; fail "Xvfb did not start"; }
  screen=(QT_QPA_PLATFORM=xcb DISPLAY=":$(head -n 1 "$tmp/displayfd")")
  platform_plugin=platforms/libqxcb.so
fi
# Each must map its libraries, its artwork and its Chinese texts from the package, nothing from
# a build folder, and keep its files in the HOME it was given; the Qt plugins it loads (its
# platform and the SVG image format its artwork is drawn with, whatever else) come from the
# package's dependencies.
# The files under HOME that a manual page's FILES section names, one extended regular expression
# a line for a path relative to HOME ("~/..."): a folder (ending in "/") covers what it holds,
# and in an .IR line the roman words stand for what varies (a date, a number, a name).
home_files_of_manual() {
  zcat "$1" | awk '
    /^\.SH/ { files = ($2 == "FILES"); next }
    files && ($1 == ".I" || $1 == ".IR") {
      path = ""
      for (i = 2; i <= NF; i++) {
        part = $i; gsub(/\\%/, "", part); gsub(/\\-/, "-", part); gsub(/\./, "[.]", part)
        path = path (($1 == ".IR" && i % 2 == 1) ? "[^/]+" : part)
      }
      if (path !~ /^~\//) next
      print "^" path (path ~ /\/$/ ? "" : "$")
    }'
}
# Every file a program left in its HOME is named in its manual page's FILES (the font cache
# aside, which is fontconfig's); a lock file beside a named file is that file's.
check_home_files() {
  local program="$1" home="$2" patterns file
  patterns="$(home_files_of_manual "$x/usr/share/man/man1/$program.1.gz")"
  [ -n "$patterns" ] || fail "$program.1 names no file in HOME"
  while read -r file; do
    [ -n "$file" ] || continue
    grep -qEf <(printf '%s\n' "$patterns") <<<"$file" && continue
    [[ "$file" == *.lock ]] && grep -qEf <(printf '%s\n' "$patterns") <<<"${file%.lock}" && continue
    fail "$program left $file in HOME, which its manual page's FILES does not name"
  done < <(cd "$home" && find . -type f ! -path './.cache/fontconfig/*' | sed 's|^\./|~/|' | sort)
}
check_program() {
  local program="$1" translation="$2" home="$3" pid maps ok=0 plugin holder
  shift 3
  env -i HOME="$home" XDG_RUNTIME_DIR="$tmp/run" PATH=/usr/bin:/bin "${screen[@]}" \
    DORV_CAMERA_BACKENDS=sim "${as_user[@]}" "$x/usr/bin/$program" "$@" >"$tmp/$program.log" 2>&1 &
  pid=$!; pids+=("$pid")
  for _ in $(seq $((600 * ${DORV_TEST_WAIT_SCALE:-1}))); do
    kill -0 "$pid" 2>/dev/null || { cat "$tmp/$program.log"; fail "$program ended at start"; }
    maps="$(cat "/proc/$pid/maps" 2>/dev/null || true)"
    if grep -qF "$x/$lib/libDORVCommon.so" <<<"$maps" && grep -qF "$x/$lib/rcc/zel.rcc" <<<"$maps" \
       && grep -qF "$x/$lib/$translation" <<<"$maps" && grep -q "/qt5/plugins/$platform_plugin\$" <<<"$maps" \
       && grep -q "/qt5/plugins/imageformats/libqsvg.so\$" <<<"$maps" \
       && [ -d "$home/.local/share/DORV/Local" ]; then ok=1; break; fi
    sleep 0.1
  done
  [ "$ok" = 1 ] || { cat "$tmp/$program.log"; ls -la "$home"; fail "$program did not load its libraries, resources and Qt plugins ($platform_plugin, imageformats/libqsvg.so) from the package and its dependencies or make its settings folder in $home"; }
  if grep -F -e "$root" <<<"$maps"; then fail "$program maps files of the build folder"; fi
  for plugin in $(grep -o '/[^ ]*/qt5/plugins/[^ ]*\.so$' <<<"$maps" | sort -u); do
    holder="$(holders_of "$plugin")"
    [ -n "$holder" ] || fail "$program loads the Qt plugin $plugin, which no package holds"
    named_in "$holder" "$depends" || fail "$program loads the Qt plugin $plugin of $holder, which is not among the dependencies"
  done
  [ "$(stat -c %u "/proc/$pid")" != 0 ] || fail "$program ran as root"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  check_home_files "$program" "$home"
  echo "$program: libraries, artwork and $translation from the package, its Qt plugins ($platform_plugin, imageformats/libqsvg.so, ...) from its dependencies, its settings folder in its HOME, every file it left there in its manual page: $(cd "$home" && find . -type f ! -path './.cache/fontconfig/*' | sed 's|^\./|~/|' | sort | tr '\n' ' ')"
}
camera_tool_home="$tmp/camera-tool-home"
mkdir -p "$camera_tool_home"; chmod 700 "$camera_tool_home"
[ "$(id -u)" != 0 ] || chown 65534:65534 "$camera_tool_home"
check_program DORV_CAPTURE DORV_zh_CN.qm "$home"
check_program DORV_System_Info DORV_System_Info_zh_CN.qm "$empty_home" CH
check_program DORV_Ip_Configurator DORV_Ip_Configurator_zh_CN.qm "$camera_tool_home" CH
echo "== --help and --version on a terminal"
# Answered by each program as a user types them: no display, an empty HOME that stays empty,
# not root; the usage line is the manual page's synopsis, the version the package's own.
for program in "${programs[@]}"; do
  term_home="$tmp/term-home-$program"
  mkdir -p "$term_home"; chmod 700 "$term_home"
  [ "$(id -u)" != 0 ] || chown 65534:65534 "$term_home"
  for option in --help --version; do
    env -i HOME="$term_home" PATH=/usr/bin:/bin LANG=C.UTF-8 "${as_user[@]}" \
      timeout $((60 * ${DORV_TEST_WAIT_SCALE:-1})) "$x/usr/bin/$program" "$option" >"$tmp/$program$option" 2>&1 \
      || { cat "$tmp/$program$option"; fail "$program $option did not end with success on a terminal without a display"; }
  done
  if [ "$program" = DORV_CAPTURE ]; then synopsis_arguments='[project.yvcfg]'; else synopsis_arguments='[CH|ENG]'; fi
  [ "$(head -n 2 "$tmp/$program--help")" = "Usage: $program $synopsis_arguments
       $program --help | --version" ] || fail "$program --help does not show its usage: $(cat "$tmp/$program--help")"
  grep -qF "$program(1)" "$tmp/$program--help" || fail "$program --help does not point to its manual page"
  [ "$(cat "$tmp/$program--version")" = "$program (DORV CAPTURE) $version" ] \
    || fail "$program --version says \"$(cat "$tmp/$program--version")\", not the package's version $version"
  [ -z "$(ls -A "$term_home")" ] || fail "$program --help or --version wrote into HOME: $(ls -A "$term_home")"
done
echo "${programs[*]}: usage and version $version, no display needed, nothing written"
echo "== Package checks passed"
