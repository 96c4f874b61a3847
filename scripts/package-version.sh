#!/usr/bin/env bash
# Prints the Debian version of the package that scripts/package.sh builds from this checkout,
# or that a build of <commit> got when one is named:
#   <project version>+git<the commit's date, UTC: yyyymmddhhmmss>.<commits in its history>.<its short name>
# and, for a checkout with changes not committed yet, ".m<seconds from the commit's date to the
# build>" after it. Every build is named after what it was built from, so that a later build
# installs over an earlier one: apt changes nothing when told to install a package of the
# version already installed, and takes a version that sorts lower for a downgrade. Commits
# made in the same second (a merge right after another, a series of commits made by a script)
# share the date; the count of commits in their history, which grows with every commit, puts
# the later one after, where their names alone sorted either way. A checkout's changes come
# after its commit and before any later commit. (Short: lintian wants the package's file
# name, with the longest architecture name in place of its own, at most 80 characters.)
# Outside a git checkout the version is <project version>+m<yyyymmddhhmmss of the build>.
# SOURCE_DATE_EPOCH, when set, also stands for the time of the build.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
commit="${1:-}"
stamp() { date -u -d "@$1" +%Y%m%d%H%M%S; }
upstream_of() { sed -n 's/^project(DORV_CAPTURE VERSION \([0-9.]*\).*/\1/p'; }

if ! git -C "$root" rev-parse --verify -q HEAD >/dev/null 2>&1; then
  [ -z "$commit" ] || { echo "package-version: $root is no git checkout" >&2; exit 1; }
  upstream="$(upstream_of <"$root/CMakeLists.txt")"
  echo "$upstream+m$(stamp "${SOURCE_DATE_EPOCH:-$(date +%s)}")"
  exit 0
fi

name="$(git -C "$root" rev-parse --verify -q "${commit:-HEAD}^{commit}")" \
  || { echo "package-version: no commit $commit" >&2; exit 1; }
upstream="$(git -C "$root" show "$name:CMakeLists.txt" | upstream_of)"
[ -n "$upstream" ] || { echo "package-version: no project version in CMakeLists.txt of $name" >&2; exit 1; }
date="$(git -C "$root" log -1 --format=%ct "$name")"
count="$(git -C "$root" rev-list --count "$name")"
version="$upstream+git$(stamp "$date").$count.$(git -C "$root" rev-parse --short=7 "$name")"
if [ -z "$commit" ] && [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  since=$(( ${SOURCE_DATE_EPOCH:-$(date +%s)} - date ))
  version="$version.m$(( since > 0 ? since : 0 ))"
fi
echo "$version"
