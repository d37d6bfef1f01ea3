#!/usr/bin/env bash
# Checks a Debian package made by scripts/package.sh: its control fields, its
# file list with owners and modes, what lintian says of it, and that the
# program it holds runs, unpacked into a temporary root.
# Usage: check_package.sh PACKAGE.deb BUILD_DIR
set -uo pipefail
deb=$1
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n $version ]] || { echo "FAIL: no project version in $build/CMakeCache.txt" >&2; exit 1; }
arch=$(dpkg --print-architecture)
[[ $(basename "$deb") == "wavoria_${version}_${arch}.deb" ]] || fail "the package is named $(basename "$deb")"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == wavoria ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), the project's is $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture), not $arch"
[[ $(field Section) == sound ]] || fail "Section: $(field Section)"
[[ $(field Priority) == optional ]] || fail "Priority: $(field Priority)"
# The maintainer is the build's setting, a name and an address.
maintainer=$(sed -n 's/^WAVORIA_PACKAGE_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")
[[ $(field Maintainer) == "$maintainer" ]] || fail "Maintainer: '$(field Maintainer)', the setting is '$maintainer'"
[[ $(field Maintainer) =~ ^[^\<\>]+\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\>$ ]] || fail "Maintainer: '$(field Maintainer)'"
# dpkg-shlibdeps writes each library's package with the version it needs.
depends=$(field Depends)
for pkg in libqt6widgets6 libsndfile1 libc6; do
  [[ ", $depends," =~ ,\ $pkg\ \(\>=\ [^\)]+\), ]] || fail "Depends lacks '$pkg (>= ...)': '$depends'"
done
description=$(field Description)
synopsis=$(head -n 1 <<<"$description")
[[ -n $synopsis && ${#synopsis} -le 80 ]] || fail "Description's synopsis: '$synopsis'"
[[ $(wc -l <<<"$description") -ge 5 ]] || fail "Description has no long text: '$description'"
grep -qi 'audio samples' <<<"$synopsis" || fail "the synopsis does not say what Wavoria is: '$synopsis'"

# The file list: every entry root's, below /usr, with Debian's modes.
dpkg-deb -c "$deb" >"$work/list" || fail "dpkg-deb -c failed"
while read -r mode owner _ _ _ path _; do
  [[ $owner == root/root ]] || fail "$path is owned by $owner"
  case $path in
    ./ | ./usr/) ;;
    ./usr/local/*) fail "$path is below /usr/local" ;;
    ./usr/*) ;;
    *) fail "$path is outside /usr" ;;
  esac
  [[ $path != *"$build"* && $path != *"${build#/}"* ]] || fail "$path names the build folder"
  case $mode in
    d*) [[ $mode == drwxr-xr-x ]] || fail "$path has mode $mode" ;;
    -*) if [[ $path == ./usr/bin/* ]]; then want=-rwxr-xr-x; else want=-rw-r--r--; fi
        [[ $mode == "$want" ]] || fail "$path has mode $mode, not $want" ;;
    *) fail "$path is neither a file nor a folder ($mode)" ;;
  esac
done <"$work/list"
files=$(awk '{print $6}' "$work/list")
expected=(
  ./usr/bin/wavoria
  ./usr/share/applications/wavoria.desktop
  ./usr/share/mime/packages/wavoria.xml
  ./usr/share/metainfo/io.github.wavoria.Wavoria.metainfo.xml
  ./usr/share/icons/hicolor/scalable/apps/wavoria.svg
  ./usr/share/man/man1/wavoria.1.gz
  ./usr/share/doc/wavoria/copyright
  ./usr/share/doc/wavoria/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/wavoria.png"); done
for f in "${expected[@]}"; do grep -qxF -- "$f" <<<"$files" || fail "$f is not in the package"; done

# lintian: no error and no warning (its informational notes are listed in
# the README with their reasons).
lintian --fail-on none "$deb" >"$work/lintian" 2>"$work/lintian.err" || fail "lintian ended with status $?"
cat "$work/lintian"
if grep -E '^[EW]: ' "$work/lintian" >/dev/null; then fail "lintian reports errors or warnings"; fi
# Run as root (as CI is), lintian says it would rather not be; anything else
# it says on standard error means it did not check the package.
if grep -vx 'running with root privileges is not recommended!' "$work/lintian.err" | grep -q .; then
  cat "$work/lintian.err" >&2
  fail "lintian could not check the package"
fi

# Unpacked into a root of its own, the program runs and is the version the
# package says; it is stripped and looks for no library in a build folder.
root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
program=$root/usr/bin/wavoria
answer=$(QT_QPA_PLATFORM=offscreen "$program" --version 2>"$work/err")
[[ $answer == "Wavoria $version" ]] || fail "wavoria --version says '$answer' ($(cat "$work/err"))"
readelf -d "$program" | grep -Eq 'RPATH|RUNPATH' && fail "the program has an RPATH: $(readelf -d "$program" | grep -E 'RPATH|RUNPATH')"
readelf -S "$program" | grep -q '\.symtab' && fail "the program is not stripped"
! readelf -S "$program" | grep -q '\.debug_' || fail "the program holds debug information"

# The documents: the page and the changelog compressed with gzip -9n (the
# header: deflate, no flags and so no name, time stamp zero, "best
# compression"), the changelog's last entry for this version, the copyright
# file machine-readable.
for gz in "$root/usr/share/man/man1/wavoria.1.gz" "$root/usr/share/doc/wavoria/changelog.gz"; do
  header=$(od -An -tx1 -N9 "$gz" | tr -d ' \n')
  [[ $header == 1f8b08000000000002 ]] || fail "$gz is not compressed with gzip -9n (header $header)"
done
man_version=$(zcat "$root/usr/share/man/man1/wavoria.1.gz" | sed -n 's/^\.TH WAVORIA 1 "[^"]*" "Wavoria \([^"]*\)".*/\1/p')
[[ $man_version == "$version" ]] || fail "the manual page is of version '$man_version'"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT 'SEE ALSO'; do
  zcat "$root/usr/share/man/man1/wavoria.1.gz" | grep -qx "\.SH \"\?$section\"\?" || fail "the manual page has no $section"
done
# Every option the program's --help names is explained under OPTIONS.
zcat "$root/usr/share/man/man1/wavoria.1.gz" | sed -n '/^\.SH OPTIONS/,/^\.SH /p' >"$work/options"
for option in $(QT_QPA_PLATFORM=offscreen "$program" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u); do
  grep -qF -- "${option//-/\\-}" "$work/options" || fail "the manual page's OPTIONS lack $option"
done
first=$(zcat "$root/usr/share/doc/wavoria/changelog.gz" | head -n 1)
[[ $first =~ ^wavoria\ \((.*)\)\  && ${BASH_REMATCH[1]} == "$version" ]] || fail "the changelog's last entry is '$first'"
copyright=$root/usr/share/doc/wavoria/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not machine-readable"
grep -qx 'License: GPL-3+' "$copyright" || fail "the copyright file names no GPL-3+ licence"
grep -q '/usr/share/common-licenses/GPL-3' "$copyright" || fail "the copyright file does not point to the licence text"

[[ $status == 0 ]] && echo "package checked: $deb"
exit $status
