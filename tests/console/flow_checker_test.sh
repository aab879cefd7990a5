#!/usr/bin/env bash
# The verdicts of run_with_sim.sh itself, on small flows: a flow passes only when the console
# could do every command and printed every "# prints:" text, and its "# varsk-box:" options
# reach the console.
#   flow_checker_test.sh MAKER_SIM VARSK_BOX
set -uo pipefail
sim=$1 box=$2
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wrong=0

# verdict NAME pass|fail [TEXT its error output holds] [TEXT it does not] < FLOW
verdict() {
  local name=$1 want=$2 says=${3:-} never=${4:-}
  cat >"$work/$name.txt"
  bash "$here/run_with_sim.sh" "$sim" "$box" "$work/$name.txt" >"$work/$name.out" 2>"$work/$name.err"
  local status=$?
  if { [ "$want" = pass ] && [ "$status" -ne 0 ]; } || { [ "$want" = fail ] && [ "$status" -eq 0 ]; }; then
    echo "$name: exit status $status, the flow should $want" >&2
    cat "$work/$name.err" >&2
    wrong=1
  fi
  if [ -n "$says" ] && ! grep -qF -- "$says" "$work/$name.err"; then
    echo "$name: the error output does not say: $says" >&2
    wrong=1
  fi
  if [ -n "$never" ] && grep -qF -- "$never" "$work/$name.err"; then
    echo "$name: the error output says: $never" >&2
    wrong=1
  fi
}

verdict all_printed pass <<'FLOW'
# prints: pages 2 of 4
# prints: > page 2
page 2
FLOW
verdict one_never_printed fail "the console never printed: 夜间模式" "pages 2 of 4" <<'FLOW'
# prints: pages 2 of 4
# prints: 夜间模式
page 2
FLOW
# The console's status comes through the copy of what it printed.
verdict a_command_not_done fail "nothing with the text" <<'FLOW'
# prints: pages 1 of 4
tap 没有这个按钮
FLOW
verdict options_reach_the_console fail "--no-such-option" <<'FLOW'
# varsk-box: --no-such-option
page 2
FLOW
exit "$wrong"
