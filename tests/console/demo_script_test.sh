#!/usr/bin/env bash
# scripts/demo's own decisions: it says it builds whenever it compiles anything, not only when a
# program is missing, and a sandbox of the player's own (--home) keeps it out of
# build/demo-home, which a plain run starts anew and --keep keeps.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
build_dir=$(mktemp -d)
trap 'rm -rf "$build_dir"' EXIT
fail() { echo "demo_script_test: $*" >&2; exit 1; }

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
