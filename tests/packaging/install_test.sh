#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# make install into a staging folder (DESTDIR) under a prefix of our own: the
# files land where they should, the desktop entry, the metainfo, the manual
# pages and the systemd unit pass their validators, the installed game plays a
# whole game with the installed pictures, the installed server answers, and
# the manifest removes exactly what was installed.
#
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/play.sh"
tmp=$(mktemp -d)
server=""
trap '[ -z "$server" ] || kill "$server" 2>/dev/null; rm -rf "$tmp"' EXIT

stage=$tmp/stage
prefix=/opt/pellumo-test
root=$stage$prefix
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$tmp/install.log"
cp "$build/install_manifest.txt" "$tmp/manifest"

expected=(
  bin/pellumo bin/pellumo-server
  share/pellumo/MajiangTiles2D/majiangtile-ipadhd.png
  share/pellumo/MajiangTiles2D/majiangtile-ipadhd.txt
  share/pellumo/MajiangTiles2D/majiangtile-ipadhd-colourvision.png
  share/pellumo/MajiangTiles2D/majiangtile-ipadhd-colourvision.txt
  share/pellumo/sounds/click2.wav share/pellumo/lang/zh-CHS.tsv
  share/applications/com.pellumo.game.desktop
  share/metainfo/com.pellumo.game.metainfo.xml
  share/icons/hicolor/16x16/apps/com.pellumo.game.png
  share/icons/hicolor/256x256/apps/com.pellumo.game.png
  share/icons/hicolor/scalable/apps/com.pellumo.game.svg
  share/man/man6/pellumo.6 share/man/man1/pellumo-server.1
  share/doc/pellumo-server/pellumo-server.conf.example
  lib/systemd/system/pellumo-server.service
)
for f in "${expected[@]}"; do
  [ -f "$root/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
if grep -qv "^$prefix/" "$tmp/manifest"; then
  echo "installed outside the prefix:" >&2
  grep -v "^$prefix/" "$tmp/manifest" >&2
  exit 1
fi
[ ! -e "$root/share/pellumo/MajiangTiles2D/preview.png" ] || { echo "preview.png installed" >&2; exit 1; }

desktop-file-validate "$root/share/applications/com.pellumo.game.desktop"
# The scalable icon is well-formed SVG around a PNG of the tile.
python3 - "$root/share/icons/hicolor/scalable/apps/com.pellumo.game.svg" <<'PY'
import base64, sys, xml.dom.minidom
svg = xml.dom.minidom.parse(sys.argv[1]).documentElement
assert svg.tagName == "svg" and svg.getAttribute("viewBox") == "0 0 512 512", svg.toxml()[:200]
href = svg.getElementsByTagName("image")[0].getAttribute("href")
assert base64.b64decode(href.split(",", 1)[1])[:8] == b"\x89PNG\r\n\x1a\n", "no PNG in the SVG"
PY
appstreamcli validate --no-net --pedantic "$root/share/metainfo/com.pellumo.game.metainfo.xml"
# The installed pages are the ones the build made and checked (manual_pages).
"$here/man_pages_test.sh" "$root/share/man/man6/pellumo.6" "$root/share/man/man1/pellumo-server.1"

# The unit as installed, pointed at the staged program (systemd checks that
# it exists) and with the staged manual pages.
unit=$tmp/unit/pellumo-server.service
mkdir -p "$tmp/unit"
sed "s#^ExecStart=[^ ]*pellumo-server #ExecStart=$root/bin/pellumo-server #" \
  "$root/lib/systemd/system/pellumo-server.service" >"$unit"
MANPATH=$root/share/man systemd-analyze verify "$unit"
systemd-analyze security --offline=true --threshold=30 "$unit" >"$tmp/security.txt" || {
  cat "$tmp/security.txt" >&2
  echo "the unit's exposure is above 3.0" >&2
  exit 1
}
grep "Overall exposure level" "$tmp/security.txt"

# The installed game finds its pictures from where it is installed.
play_game "$root/bin/pellumo" "$tmp/data" "$tmp/shot.png" --server http://127.0.0.1:1

# The installed server, with the sample configuration and secrets in files.
head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$tmp/score_key"
head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$tmp/guest_secret"
port=$(free_port)
"$root/bin/pellumo-server" --config "$root/share/doc/pellumo-server/pellumo-server.conf.example" \
  --database "$tmp/server.db" --port "$port" \
  --score-key-file "$tmp/score_key" --guest-secret-file "$tmp/guest_secret" 2>"$tmp/server.log" &
server=$!
for _ in $(seq 1 100); do
  curl -fsS --max-time 1 "http://127.0.0.1:$port/health" >/dev/null 2>&1 && break
  sleep 0.1
done
answer=$(curl -fsS --max-time 2 "http://127.0.0.1:$port/health")
kill -TERM "$server"
wait "$server"
server=""
[ "$answer" = ok ] || { echo "health answered: $answer" >&2; exit 1; }
grep -q "GET /health 200" "$tmp/server.log"

# Uninstall: exactly what was installed goes; what else is there stays.
echo "another program's" >"$root/share/applications/other.desktop"
DESTDIR=$stage cmake -DMANIFEST="$tmp/manifest" -P "$here/../../dist/uninstall.cmake" >/dev/null
left=$(cd "$stage" && find . -type f | sort)
[ "$left" = "./opt/pellumo-test/share/applications/other.desktop" ] || {
  echo "left after uninstall: $left" >&2
  exit 1
}
[ ! -e "$root/share/pellumo" ] || { echo "share/pellumo left behind" >&2; exit 1; }
echo "install test: ok"
