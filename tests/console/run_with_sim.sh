#!/usr/bin/env bash
# Runs a console script against maker-sim on free loopback ports, in a fresh sandbox, with the
# console on its fast clock:
#   run_with_sim.sh MAKER_SIM VARSK_BOX SCRIPT
# The exit status is varsk-box's: non-zero at the first command that cannot be done. A line
# "# varsk-box: OPTIONS" in the script passes those options too; a line "# prints: TEXT" fails
# the run unless the console printed TEXT somewhere (what a command says, not the screen).
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
sim=$1 box=$2 script=$3
home=$(mktemp -d)
trap 'stop_maker_sim; rm -rf "$home"' EXIT
start_maker_sim "$sim"
read -r -a options <<<"$(sed -n 's/^# varsk-box: //p' "$script" | head -n 1)"
# The app's clock skips the time it waits only for itself (toasts, delays, wait commands):
# replies and peers still take real time.
"$box" --home "$home" --sim-ports "$sim_ports" --fast-clock "${options[@]}" --script "$script" |
  tee "$home/printed"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || exit "$status"
missing=0
while IFS= read -r text; do
  if ! grep -qF -- "$text" "$home/printed"; then
    echo "run_with_sim: the console never printed: $text" >&2
    missing=1
  fi
done < <(sed -n 's/^# prints: //p' "$script")
exit "$missing"
