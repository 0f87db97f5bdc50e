#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# make deb, then what a machine does with the packages: their dependencies
# resolve on Debian, lintian finds no error, they install into an empty root
# (maintainer scripts included), the game plays a whole game and the server
# answers from the installed paths with the secrets the package made, and a
# purge leaves nothing behind.
#
#   deb_test.sh SOURCE_DIR JOBS [KEPT_DIR]
#
# With KEPT_DIR the packages are built there, and the Release build behind
# them is kept for the next run, which then compiles only what changed.
set -euo pipefail
src=$(cd "$1" && pwd)
jobs=${2:-4}
kept=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/play.sh"
tmp=$(mktemp -d)
server=""
trap '[ -z "$server" ] || kill "$server" 2>/dev/null; rm -rf "$tmp"' EXIT

debs=$tmp/deb
incremental=()
if [ -n "$kept" ]; then
  debs=$kept
  incremental=(--incremental)
fi
# The debug symbol packages are debhelper's own and installed by nobody here:
# not made, they halve the time the build takes when nothing changed.
DEB_BUILD_OPTIONS=noautodbgsym "$src/scripts/build-deb" "$debs" "$jobs" "${incremental[@]}" \
  >"$tmp/build-deb.log" 2>&1 || {
  cat "$tmp/build-deb.log" >&2
  exit 1
}
game_deb=$(ls "$debs"/pellumo_*.deb)
server_deb=$(ls "$debs"/pellumo-server_*.deb)
dpkg-deb -f "$game_deb" Depends | grep -q "libsdl2-2.0-0"
dpkg-deb -f "$server_deb" Depends | grep -q "libsqlite3-0"

# Every dependency is one this Debian has (simulated: nothing changes).
apt-get install -s -qq "$game_deb" "$server_deb" >"$tmp/deps.log" 2>&1 || {
  cat "$tmp/deps.log" >&2
  echo "the packages' dependencies cannot be met" >&2
  exit 1
}

# An empty root: dpkg's database and nothing else. The maintainer scripts run
# outside it with DPKG_ROOT set; systemd's helpers are stand-ins that note
# what they were asked, so the machine's own services are never touched.
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$tmp/stubs"
touch "$root/var/lib/dpkg/status"
for tool in deb-systemd-helper deb-systemd-invoke systemctl; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$tmp/systemd-calls" >"$tmp/stubs/$tool"
  chmod +x "$tmp/stubs/$tool"
done
dpkg_root() {
  PATH=$tmp/stubs:$PATH:/usr/sbin:/sbin dpkg --root="$root" --force-script-chrootless \
    --force-not-root --force-depends --log=/dev/null "$@"
}
dpkg_root -i "$game_deb" "$server_deb" >"$tmp/dpkg.log" 2>&1 || {
  cat "$tmp/dpkg.log" >&2
  exit 1
}
grep -q "deb-systemd-helper enable pellumo-server.service" "$tmp/systemd-calls"

for name in score_key guest_secret account_secret account_login_secret; do
  secret=$root/etc/pellumo-server/$name
  [ "$(stat -c %a "$secret")" = 600 ] || { echo "$name is readable by others" >&2; exit 1; }
  grep -qE '^[0-9a-f]{48}$' "$secret" || { echo "$name is not a fresh secret" >&2; exit 1; }
done
[ "$(cat "$root/etc/pellumo-server/score_key")" != "$(cat "$root/etc/pellumo-server/guest_secret")" ]
# The game's machine-wide file: readable by all, the server's address and the
# four keys a client carries, and nothing else.
client=$root/etc/pellumo/pellumo.conf
[ "$(stat -c %a "$client")" = 644 ] || { echo "$client is not readable by all" >&2; exit 1; }
keys=$(grep -v '^#' "$client" | sed 's/ = .*//' | tr '\n' ' ')
[ "$keys" = "server_url score_key guest_secret account_secret account_login_secret " ] ||
  { echo "$client holds: $keys" >&2; exit 1; }
grep -qx "server_url = http://127.0.0.1:8746" "$client"
grep -qx "score_key = $(cat "$root/etc/pellumo-server/score_key")" "$client"

# The unit as the package installs it, against the packaged program.
sed "s#^ExecStart=/usr/bin/pellumo-server #ExecStart=$root/usr/bin/pellumo-server #" \
  "$root/lib/systemd/system/pellumo-server.service" >"$tmp/pellumo-server.service"
MANPATH=$root/usr/share/man systemd-analyze verify "$tmp/pellumo-server.service"

# The server as the unit starts it, with the package's configuration and secrets.
port=$(free_port)
mkdir -p "$tmp/state"
"$root/usr/bin/pellumo-server" --config "$root/etc/pellumo-server/pellumo-server.conf" \
  --database "$tmp/state/pellumo-server.db" --port "$port" \
  --score-key-file "$root/etc/pellumo-server/score_key" \
  --guest-secret-file "$root/etc/pellumo-server/guest_secret" \
  --account-secret-file "$root/etc/pellumo-server/account_secret" \
  --account-login-secret-file "$root/etc/pellumo-server/account_login_secret" 2>"$tmp/server.log" &
server=$!
for _ in $(seq 1 100); do
  curl -fsS --max-time 1 "http://127.0.0.1:$port/health" >/dev/null 2>&1 && break
  sleep 0.1
done
answer=$(curl -fsS --max-time 2 "http://127.0.0.1:$port/health" || true)

# The installed game plays a whole game, online with the installed server.
play_game "$root/usr/games/pellumo" "$tmp/data" "$tmp/shot.png" --server "http://127.0.0.1:$port"
python3 - "$tmp/data.out" <<'PY'
import json, sys
state = [json.loads(l) for l in open(sys.argv[1]) if l.startswith('{"')][-2]
assert state.get("internet") is True, "the game did not reach the installed server"
PY
kill -TERM "$server"
wait "$server" || { cat "$tmp/server.log" >&2; exit 1; }
server=""
[ "$answer" = ok ] || { cat "$tmp/server.log" >&2; echo "health answered: $answer" >&2; exit 1; }

dpkg_root --purge pellumo pellumo-server >>"$tmp/dpkg.log" 2>&1 || {
  cat "$tmp/dpkg.log" >&2
  exit 1
}
left=$(cd "$root" && find . -not -type d -not -path './var/lib/dpkg/*')
[ -z "$left" ] || { echo "left after purge: $left" >&2; exit 1; }

# The packages' own test (debian/tests), on this machine: both installed, the
# server started, and an ordinary user's game, with no setting of its own,
# plays a game against it and its score lands there. It installs packages on
# the machine itself, makes a user and takes the server's port, so it runs only
# when asked for (PELLUMO_AUTOPKGTEST=1): a developer's `make test` must not
# change the system it runs on. It needs root, and this machine without pellumo
# installed, which it leaves so: the packages are purged after.
if [ "${PELLUMO_AUTOPKGTEST:-0}" != 1 ]; then
  echo "deb test: the autopkgtest on this machine runs with PELLUMO_AUTOPKGTEST=1" >&2
elif [ "$(id -u)" != 0 ]; then
  echo "deb test: not root, the autopkgtest on this machine was not run" >&2
elif dpkg-query -W -f '${Status}' pellumo pellumo-server 2>/dev/null | grep -q installed; then
  echo "pellumo is installed on this machine: the autopkgtest would replace it" >&2
  exit 1
else
  mkdir -p "$tmp/tests-src"
  cp -r "$src/debian" "$tmp/tests-src/"
  status=0
  autopkgtest "$game_deb" "$server_deb" "$tmp/tests-src/" -- null >"$tmp/autopkgtest.log" 2>&1 || status=$?
  apt-get purge -y -qq pellumo pellumo-server >>"$tmp/autopkgtest.log" 2>&1 || status=1
  [ "$status" = 0 ] || { cat "$tmp/autopkgtest.log" >&2; exit 1; }
  grep "play-against-server *PASS" "$tmp/autopkgtest.log" | head -n 1
fi
echo "deb test: ok"
