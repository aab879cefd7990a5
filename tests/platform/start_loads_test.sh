#!/usr/bin/env bash
# The device console's start (a fresh sandbox, the guide, quit) loads only what it calls:
# libcurl, zbar and libcrypto, with the two dozen libraries they bring, wait for their first
# call. Usage: start_loads_test.sh VARSK_BOX
set -euo pipefail
box=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
echo quit >"$dir/quit.txt"
LD_DEBUG=files "$box" --home "$dir/sandbox" --script "$dir/quit.txt" >/dev/null 2>"$dir/loaded"
LD_DEBUG=files "$box" --help >/dev/null 2>>"$dir/loaded"
# What the start does call is loaded, so the loader's trace is there to read.
grep -q "file=libcairo.so.2 " "$dir/loaded" || { echo "no trace of the loader" >&2; exit 1; }
status=0
for lib in libcurl.so.4 libzbar.so.0 libcrypto.so.3; do
  if grep -q "file=$lib " "$dir/loaded"; then
    echo "the start loaded $lib" >&2
    status=1
  fi
done
exit $status
