#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The manual pages render without a warning from man and groff, and each has
# the sections a reader looks for, with the options and files that matter in
# them (a --help line help2man misreads drops an option or makes a bogus
# section).
#
#   man_pages_test.sh GAME_PAGE SERVER_PAGE
set -euo pipefail
game=$1
server=$2

render() {
  LC_ALL=C.UTF-8 MANWIDTH=200 man -l -Tutf8 -E UTF-8 "$1" 2>/dev/null | col -b
}

check_page() {
  local page=$1
  shift
  local warnings
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$page: $warnings" >&2; return 1; }
  local text
  text=$(render "$page")
  local heading
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" "SEE ALSO" "$@"; do
    grep -qx "$heading" <<<"$text" || { echo "$page has no $heading section" >&2; return 1; }
  done
  # Only the sections named above and the page's own: no heading made of a
  # stray line of --help.
  local extra
  extra=$(grep -E '^[A-Z][A-Z ]+$' <<<"$text" | grep -vxE 'NAME|SYNOPSIS|DESCRIPTION|OPTIONS|FILES|EXIT STATUS|SEE ALSO|ENVIRONMENT|SIGNALS' || true)
  [ -z "$extra" ] || { echo "$page has unexpected sections: $extra" >&2; return 1; }
}

# Each option of the page lies in OPTIONS, its description after it rather
# than run into its name.
section() { awk -v want="$2" '/^[A-Z][A-Z ]+$/ { on = ($0 == want); next } on' <<<"$1"; }

check_page "$game" ENVIRONMENT
text=$(render "$game")
grep -q "^PELLUMO(6)" <<<"$text" || { echo "$game is not in section 6" >&2; exit 1; }
grep -q "^ *pellumo --headless \[--script FILE\]" <<<"$(section "$text" SYNOPSIS)" ||
  { echo "$game: the synopsis lacks the headless form" >&2; exit 1; }
for option in --headless --script --seed --data-dir --lang --server --version; do
  grep -qE "^ +$option( |$)" <<<"$(section "$text" OPTIONS)" ||
    { echo "$game: $option is not in OPTIONS" >&2; exit 1; }
done
for word in XDG_DATA_HOME SDL_RENDER_DRIVER; do
  grep -q "$word" <<<"$(section "$text" ENVIRONMENT)" || { echo "$game: no $word" >&2; exit 1; }
done
grep -q "savedGames.game" <<<"$(section "$text" FILES)" || { echo "$game: FILES lacks the saved game" >&2; exit 1; }

check_page "$server" SIGNALS
text=$(render "$server")
grep -q "^PELLUMO-SERVER(1)" <<<"$text" || { echo "$server is not in section 1" >&2; exit 1; }
options=$(section "$text" OPTIONS)
for option in --config --port --score-key-file --guest-secret-file --account-secret-file \
  --account-login-secret-file --log-file --version; do
  grep -qE "^ +$option( [A-Z]+)?$|^ +$option( [A-Z]+)?  " <<<"$options" ||
    { echo "$server: $option does not stand alone at the head of its entry" >&2; exit 1; }
done
files=$(section "$text" FILES)
for name in score_key guest_secret account_secret account_login_secret pellumo-server.conf.example.gz \
  pellumo-server.db; do
  grep -q "$name" <<<"$files" || { echo "$server: FILES lacks $name" >&2; exit 1; }
done
echo "both pages render with all their sections"
