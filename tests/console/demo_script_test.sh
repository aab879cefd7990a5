#!/usr/bin/env bash
# scripts/demo's own decisions: it says it builds whenever it compiles anything, not only when a
# program is missing, with the build's progress on one line on a terminal and nothing in CI; a
# sandbox of the player's own (--home) keeps it out of build/demo-home, which a plain run starts
# anew and --keep keeps; the console ends quietly on SIGTERM, and however it ends the terminal
# gets its modes back and its temporary files go; the packages are asked about at once.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
build_dir=$(mktemp -d)
trap 'rm -rf "$build_dir"' EXIT
fail() { echo "demo_script_test: $*" >&2; exit 1; }
# What is said outside CI is the case under test; CI's own is set where it is meant.
unset CI

# What ninja prints, as cmake --build passes it on.
log=$build_dir/build.log
build() {
  cmake() { printf '%s\n' "${ninja_says[@]}"; }
  build_saying "$log" "building" varsk-box
}
ninja_says=("[0/2] Re-checking globbed directories..." "ninja: no work to do.")
[ -z "$(build)" ] || fail "a tree up to date said it builds"
grep -q "no work to do" "$log" || fail "the build's lines are not in the log"
ninja_says=("[0/2] Re-checking globbed directories..."
  "[1/2] Building CXX object console/CMakeFiles/console.dir/Console.cpp.o"
  "[2/2] Linking CXX executable console/varsk-box")
[ "$(build)" = "building" ] || fail "a changed source built silently, or said so twice"
cmake() { echo "FAILED: console/Console.cpp.o"; return 1; }
! build_saying "$log" "building" varsk-box >/dev/null || fail "a failed build passed"

home=$build_dir/demo-home
mkdir -p "$home" && touch "$home/kept"
demo_arguments --home /tmp/mine --script flow.txt
[ "${box_args[*]}" = "--home /tmp/mine --script flow.txt" ] || fail "--home: ${box_args[*]}"
[ -e "$home/kept" ] || fail "--home DIR removed build/demo-home"
demo_arguments --home=/tmp/mine
[ "${box_args[*]}" = "--home=/tmp/mine" ] || fail "--home=: ${box_args[*]}"
[ -e "$home/kept" ] || fail "--home=DIR removed build/demo-home"
demo_arguments --keep --settle 1
[ "${box_args[*]}" = "--home $home --settle 1" ] || fail "--keep: ${box_args[*]}"
[ -e "$home/kept" ] || fail "--keep removed build/demo-home"
demo_arguments
[ "${box_args[*]}" = "--home $home" ] || fail "no arguments: ${box_args[*]}"
[ ! -e "$home" ] || fail "a plain run kept the last sandbox"

# On a terminal the build's steps show on one line, redrawn; in CI nothing shows.
here=$(cd "$(dirname "$0")" && pwd)
on_terminal() { script -qec "bash -c '$1'" /dev/null </dev/null; }
progress='source "'$here'/../../scripts/lib.sh"
  cmake() { printf "%s\n" "[0/3] Re-checking globbed directories..." \
    "[1/3] Building CXX object a.o" "[2/3] Building CXX object b.o" "[3/3] Linking CXX executable x"; }
  build_saying /dev/null building x'
shown=$(on_terminal "$progress")
[[ $shown == building*$'\r\033[K  step 1 of 3\r\033[K  step 2 of 3\r\033[K  step 3 of 3'* ]] ||
  fail "no progress on one line: $(printf '%q' "$shown")"
[ "$(grep -c building <<<"$shown")" = 1 ] || fail "said it builds more than once: $shown"
[ -z "$(CI=1 on_terminal "$progress")" ] || fail "the build spoke in CI"

# One question to dpkg for every package, and what it does not have installed is missing.
mkdir -p "$build_dir/root/scripts"
printf '# a comment\ncmake\n\nninja-build\nlibnone-dev\n' >"$build_dir/root/scripts/deps"
asked=$build_dir/asked
dpkg-query() {
  echo "$*" >>"$asked"
  printf 'cmake install ok installed\nninja-build deinstall ok config-files\n'
  return 1
}
missing=$(root=$build_dir/root missing_packages | tr '\n' ' ')
[ "$missing" = "ninja-build libnone-dev " ] || fail "missing: $missing"
[ "$(wc -l <"$asked")" = 1 ] || fail "dpkg was asked $(wc -l <"$asked") times"
unset -f dpkg-query

# A console ended by SIGTERM, SIGHUP or SIGKILL, having changed the terminal's modes and left a
# file in its temporary folder (the peer's sandbox): the terminal is as it was, the folder
# gone, and only a kill is said.
printf '#!/usr/bin/env bash\necho "{\\"service\\":1}"\nexec sleep 300\n' >"$build_dir/sim"
printf '#!/usr/bin/env bash\nstty -echo -icanon\nmkdir "$TMPDIR/varsk-box-peer-1"\nkill -"$ENDING" $$\n' \
  >"$build_dir/box"
chmod +x "$build_dir/sim" "$build_dir/box"
mkdir -p "$build_dir/tmp"
for ending in TERM HUP KILL; do
  shown=$(on_terminal 'source "'$here'/../../scripts/lib.sh"; before=$(stty -g)
    ENDING='$ending' TMPDIR="'$build_dir/tmp'" run_console_with_sim "'$build_dir/box'" "'$build_dir/sim'"
    [ "$(stty -g)" = "$before" ] && echo "modes kept"' || true)
  [[ $shown == *"modes kept"* ]] || fail "$ending left the terminal changed: $shown"
  [ -z "$(ls -A "$build_dir/tmp")" ] || fail "$ending left $(ls -A "$build_dir/tmp")"
  if [ "$ending" = KILL ]; then
    [[ $shown == *"varsk-box was ended by signal 9"* ]] || fail "a kill went unsaid: $shown"
  else
    [[ $shown != *Terminated* && $shown != *Hangup* && $shown != *signal* ]] ||
      fail "$ending was not quiet: $shown"
  fi
done
