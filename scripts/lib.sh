# Shared by scripts/test and scripts/demo.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${VARSK_BUILD_DIR:-$root/build}

install_deps() {
  local wanted missing=()
  wanted=$(grep -v -E '^\s*(#|$)' "$root/scripts/deps")
  for pkg in $wanted; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# How many compiles run at once: CMAKE_BUILD_PARALLEL_LEVEL when set, else one per core.
build_jobs() {
  echo "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
}

# Release: without debug information a build tree is 0.2 GB rather than 5, and a fifth quicker;
# configure a tree of your own with RelWithDebInfo (the default) to debug.
configure() {
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
}

build_targets() {
  cmake --build "$build_dir" --parallel "$(build_jobs)" --target "$@"
}

# Builds TARGETS with what the build says appended to the file LOG, and says so on standard
# output (the line MESSAGE) once it compiles or links anything: a tree up to date builds
# silently, and ninja's dry run cannot tell, as it always re-checks the globbed folders.
build_saying() {
  local log=$1 message=$2
  shift 2
  build_targets "$@" 2>&1 | {
    local said=0 line
    while IFS= read -r line; do
      printf '%s\n' "$line" >>"$log"
      if [ "$said" = 0 ] && [[ $line == *"Building "* || $line == *"Linking "* ]]; then
        echo "$message"
        said=1
      fi
    done
  }
}

# scripts/demo's arguments: --keep keeps the last sandbox; the others go to varsk-box. Sets
# box_args to them, led by the demo's own sandbox (build/demo-home, new unless --keep) unless
# they name a sandbox of their own with --home, which the demo then leaves alone, as it leaves
# build/demo-home.
demo_arguments() {
  local arg keep=0 own_home=0
  box_args=()
  for arg in "$@"; do
    case $arg in
      --keep) keep=1 ;;
      --home | --home=*) own_home=1 && box_args+=("$arg") ;;
      *) box_args+=("$arg") ;;
    esac
  done
  [ "$own_home" = 1 ] && return 0
  local demo_home=$build_dir/demo-home
  [ "$keep" = 1 ] || rm -rf "$demo_home"
  box_args=(--home "$demo_home" "${box_args[@]}")
}

configure_and_build() {
  configure "$@"
  cmake --build "$build_dir" --parallel "$(build_jobs)"
}

# Starts maker-sim (path in $1, further arguments passed on) with every service on a free
# loopback port and waits for its ready line: sim_pid is its process, sim_ports the JSON line
# with the ports it bound. stop_maker_sim ends it. The services ignore SIGINT: a Ctrl-C on the
# terminal is for the console in front of them.
start_maker_sim() {
  local sim=$1 ready
  shift
  ready=$(mktemp)
  (
    trap '' INT
    exec "$sim" --service-port 0 --static-port 0 --login-port 0 --im-port 0 --im-lookup-port 0 \
      "$@" >"$ready"
  ) &
  sim_pid=$!
  sim_ports=
  for _ in $(seq 1 300); do
    if IFS= read -r sim_ports <"$ready" && [ -n "$sim_ports" ]; then
      rm -f "$ready"
      return 0
    fi
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$ready"
  stop_maker_sim
  echo "maker-sim did not start" >&2
  return 1
}

stop_maker_sim() {
  if [ -n "${sim_pid:-}" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=
  fi
}

# Runs the device console (path in $1) against a maker-sim (path in $2) started for it; further
# arguments go to the console. Returns the console's status; the services stop when it ends.
# Ctrl-C drops the console's line or ends its wait: this shell and the services live on.
run_console_with_sim() {
  local box=$1 sim=$2 status=0
  shift 2
  trap stop_maker_sim EXIT
  start_maker_sim "$sim" || return 1
  trap : INT
  "$box" --sim-ports "$sim_ports" "$@" || status=$?
  trap - INT
  stop_maker_sim
  return "$status"
}
