#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and checks what the desktop
# sees there: the program and its decoder modules, the desktop entry and the
# AppStream metadata (each passing its validator), the icons.
# Usage: check_install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -L "$prefix/bin/lumora" ] || fail "bin/lumora is not a link"
[ "$(readlink -f "$prefix/bin/lumora")" = "$(readlink -f "$prefix/lib/lumora/lumora")" ] ||
  fail "bin/lumora does not lead to the program"
[ -x "$prefix/lib/lumora/lumora" ] || fail "no program"
for m in LAVSplitter LAVVideo LAVAudio; do
  [ -f "$prefix/lib/lumora/Filters/$m.ax" ] || fail "no Filters/$m.ax"
done
"$prefix/bin/lumora" --version | grep -q '^Lumora ' || fail "the installed program does not start"

entry="$prefix/share/applications/lumora.desktop"
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry"
grep -qx 'Exec=lumora %U' "$entry" || fail "Exec"
grep -qx 'Categories=AudioVideo;Player;' "$entry" || fail "Categories"
grep -q '^MimeType=.*video/x-matroska;.*audio/mpeg;' "$entry" || fail "MimeType"
grep -q '^GenericName\[ru\]=' "$entry" || fail "no Russian generic name"

metainfo="$prefix/share/metainfo/org.lumoraplayer.Lumora.metainfo.xml"
[ -f "$metainfo" ] || fail "no AppStream metadata"
appstreamcli validate --no-net --explain "$metainfo"

[ -f "$prefix/share/icons/hicolor/scalable/apps/lumora.svg" ] || fail "no SVG icon"
for size in 16 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/lumora.png"
  [ -f "$png" ] || fail "no ${size}px icon"
  # The PNG header's width field.
  width=$(od -An -tu1 -j16 -N4 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  [ "$width" = "$size" ] || fail "the ${size}px icon is ${width}px wide"
done
echo "installed tree valid"
