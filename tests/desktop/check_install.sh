#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a desktop needs:
# the program, its menu entry naming an installed icon and the program, the
# icon at every size, the collection file type and valid AppStream metainfo.
# Usage: check_install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

share=$prefix/share
desktop=$share/applications/wavoria.desktop
mime=$share/mime/packages/wavoria.xml
metainfo=$share/metainfo/io.github.wavoria.Wavoria.metainfo.xml
for f in "$prefix/bin/wavoria" "$desktop" "$mime" "$metainfo" "$share/icons/hicolor/scalable/apps/wavoria.svg"; do
  [[ -f $f ]] || fail "$f is not installed"
done
[[ -x $prefix/bin/wavoria ]] || fail "the program is not executable"

for size in 16 22 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/wavoria.png
  [[ -f $png ]] || fail "$png is not installed"
  # The PNG header and its width and height (big-endian words at 16 and 20).
  [[ $(head -c 8 "$png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "$png is not a PNG"
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [[ $w == "$size" && $h == "$size" ]] || fail "$png is ${w}x${h}, not ${size}x${size}"
done

desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $desktop"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses $metainfo"

# The entry starts the installed program, with the files it is given, its
# working folders below the user's data folder, and names an installed icon.
grep -qx 'Exec=wavoria --xdg-data-dir %F' "$desktop" || fail "unexpected Exec line"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[[ -f $share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "the icon $icon is not installed"
grep -qx 'Categories=AudioVideo;Audio;' "$desktop" || fail "unexpected categories"

# The entry's type is the one the MIME package defines, for *.wavorix.
type=$(sed -n 's/^MimeType=\([^;]*\);.*/\1/p' "$desktop")
grep -q "<mime-type type=\"$type\">" "$mime" || fail "$type is not defined in $mime"
grep -q '<glob pattern="\*.wavorix"/>' "$mime" || fail "no *.wavorix glob"
grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "the metainfo does not name $type"
if command -v update-mime-database >/dev/null; then
  update-mime-database "$share/mime" || fail "update-mime-database refuses the MIME package"
  grep -q "^$type:\*\.wavorix$" "$share/mime/globs" || fail "the MIME database has no *.wavorix glob"
fi

# The metainfo's release is the version the program reports.
version=$(QT_QPA_PLATFORM=offscreen "$prefix/bin/wavoria" --version)
grep -q "<release version=\"${version#Wavoria }\"" "$metainfo" || fail "no release for '$version' in the metainfo"
grep -q '<launchable type="desktop-id">wavoria.desktop</launchable>' "$metainfo" || fail "launchable is not wavoria.desktop"
grep -q '<binary>wavoria</binary>' "$metainfo" || fail "the metainfo does not provide the binary"
echo "installed and valid: $prefix"
