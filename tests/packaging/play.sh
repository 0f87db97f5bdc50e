# SPDX-License-Identifier: Apache-2.0
# Helpers shared by the packaging tests (sourced).

# A free TCP port on loopback.
free_port() {
  python3 "$(dirname "${BASH_SOURCE[0]}")/../support/free_port.py"
}

# play_game GAME DATA_DIR SHOT [game options]: a whole scripted game, headless;
# fails unless the board is cleared and a screenshot written.
play_game() {
  local game=$1 data=$2 shot=$3
  shift 3
  local script="$data.script"
  {
    echo "button Start"
    echo "wait 6"
    for _ in $(seq 1 106); do
      echo next
      echo "wait 0.4"
    done
    echo "wait 2"
    echo "screenshot $shot"
    echo state
    echo quit
  } >"$script"
  local out="$data.out"
  "$game" --headless --seed 7 --data-dir "$data" --script "$script" "$@" >"$out" 2>"$data.err" || {
    echo "the game failed; its last lines:" >&2
    tail -n 5 "$out" "$data.err" >&2
    return 1
  }
  python3 - "$out" "$shot" <<'PY'
import json, sys
state = [json.loads(l) for l in open(sys.argv[1]) if l.startswith('{"')][-2]
assert state.get("completion") == 100.0, f"the board was not cleared: {state.get('completion')}"
png = open(sys.argv[2], "rb").read(8)
assert png == b"\x89PNG\r\n\x1a\n", "no screenshot"
PY
}
