#!/usr/bin/env bash
# scripts/demo's own decisions: it says it builds whenever ninja has work, not only when a
# program is missing, and a sandbox of the player's own (--home) keeps it out of
# build/demo-home, which a plain run starts anew and --keep keeps.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
build_dir=$(mktemp -d)
trap 'rm -rf "$build_dir"' EXIT
fail() { echo "demo_script_test: $*" >&2; exit 1; }

# ninja's dry run, as cmake --build passes it on.
ninja_says="ninja: no work to do."
cmake() { echo "$ninja_says"; }
build_needed varsk-box || fail "a tree not configured yet needs no build"
touch "$build_dir/build.ninja"
! build_needed varsk-box || fail "a tree with no work for ninja needs a build"
ninja_says="[1/2] Building CXX object console/CMakeFiles/console.dir/Console.cpp.o"
build_needed varsk-box || fail "a changed source needs no build"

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
