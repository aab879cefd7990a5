#!/usr/bin/env bash
# scripts/lib.sh runs as many compiles at once as CMAKE_BUILD_PARALLEL_LEVEL says, else one per
# core: a shared machine can hold a first build back.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
cmake() { echo "$*"; }
got=$(CMAKE_BUILD_PARALLEL_LEVEL=3 build_targets varsk-box)
[[ "$got" == *"--parallel 3 "* ]] || { echo "with CMAKE_BUILD_PARALLEL_LEVEL=3: $got" >&2; exit 1; }
got=$(CMAKE_BUILD_PARALLEL_LEVEL=2 configure_and_build | tail -n 1)
[[ "$got" == *"--parallel 2" ]] || { echo "configure_and_build: $got" >&2; exit 1; }
unset CMAKE_BUILD_PARALLEL_LEVEL
got=$(build_targets varsk-box)
[[ "$got" == *"--parallel $(nproc) "* ]] || { echo "unset: $got" >&2; exit 1; }
