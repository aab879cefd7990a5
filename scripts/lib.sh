# Shared by scripts/test and scripts/demo.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${VARSK_BUILD_DIR:-$root/build}

# The packages of scripts/deps that are not installed, one a line, from one question to dpkg.
missing_packages() {
  local wanted installed pkg
  wanted=$(grep -v -E '^\s*(#|$)' "$root/scripts/deps")
  # dpkg names what it knows (and fails for the rest, which are then missing).
  # shellcheck disable=SC2086
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' $wanted 2>/dev/null |
    awk '$2 == "install" && $3 == "ok" && $4 == "installed" { print $1 }' || true)
  for pkg in $wanted; do
    grep -qxF -- "$pkg" <<<"$installed" || echo "$pkg"
  done
}

install_deps() {
  local missing=()
  mapfile -t missing < <(missing_packages)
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

# Whether the build's progress is shown: on a terminal, and not in CI (where a log is read
# afterwards, and a line redrawn in place is noise).
progress_shown() {
  [ -t 1 ] && [ -z "${CI:-}" ]
}

# Says MESSAGE, that a build is under way, unless in CI; building_said notes it was said.
say_building() {
  building_said=1
  [ -n "${CI:-}" ] || echo "$1"
}

# Runs COMMAND... (a build) with all it prints appended to the file LOG, and says MESSAGE once
# it compiles or links anything: a tree up to date builds silently, and ninja's dry run cannot
# tell, as it always re-checks the globbed folders. On a terminal the build's progress follows
# on one line redrawn in place ("  step 12 of 290"). The build's status is returned.
#
# The build runs in a process group of its own, waited for: a build in the foreground would
# hold the script's traps until it ended, and a closed terminal's hang-up reaches the script
# alone. From then on Ctrl-C, SIGTERM and SIGHUP end the script (with 130, 143 and 129), and
# the build under way with it, compiles and all (end_build).
build_logged() {
  local status=0
  trap 'end_build; exit 130' INT
  trap 'end_build; exit 143' TERM
  trap 'end_build; exit 129' HUP
  # The progress line is the build's to write from the background, however the terminal is set.
  set -m
  (trap '' TTOU; build_lines "$@") </dev/null &
  build_group=$!
  set +m
  wait "$build_group" || status=$?
  build_group=
  return "$status"
}

# Whether a process of the process group GROUP still runs (one that ended, not yet reaped, does
# not).
group_running() {
  local group=$1 stat fields
  for stat in /proc/[0-9]*/stat; do
    { read -r fields <"$stat"; } 2>/dev/null || continue
    # After the program's name, which may hold anything: state, parent, group.
    fields=${fields##*) }
    # shellcheck disable=SC2086
    set -- $fields
    [ "$1" != Z ] && [ "$3" = "$group" ] && return 0
  done
  return 1
}

# Ends the build under way (build_logged), if any, and waits until the last of it has gone:
# ninja, told to stop, ends the compiles it started (each in a process group of its own) and
# waits for them. One that takes more than ten seconds is killed.
end_build() {
  [ -n "${build_group:-}" ] || return 0
  kill -TERM -- "-$build_group" 2>/dev/null || true
  local _
  for _ in $(seq 1 100); do
    group_running "$build_group" || break
    sleep 0.1
  done
  kill -KILL -- "-$build_group" 2>/dev/null || true
  build_group=
}

# build_logged's build, in the foreground of its own process group.
build_lines() {
  local log=$1 message=$2
  shift 2
  "$@" 2>&1 | {
    local line progress=0
    while IFS= read -r line; do
      printf '%s\n' "$line" >>"$log"
      [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\ (Building|Linking) ]] || continue
      [ "${building_said:-0}" = 1 ] || say_building "$message"
      if progress_shown; then
        printf '\r\033[K  step %s of %s' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
        progress=1
      fi
    done
    if [ "$progress" = 1 ]; then printf '\n'; fi
  }
}

# Ends the script after a failed build: the end of the build's LOG, and where the rest is.
build_failed() {
  tail -n 40 "$1" >&2
  echo "the build failed; all of it is in $1" >&2
  exit 1
}

# Builds TARGETS as build_logged says.
build_saying() {
  local log=$1 message=$2
  shift 2
  build_logged "$log" "$message" build_targets "$@"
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

# What the console leaves when it ends however it ends, SIGKILL too: the services stop, the
# terminal gets back the modes it had before the console started, and the folder that held the
# console's temporary files (the peer's sandbox) goes.
console_ended() {
  stop_maker_sim
  if [ -n "${console_modes:-}" ]; then
    stty "$console_modes" 2>/dev/null || true
    console_modes=
  fi
  if [ -n "${console_temp:-}" ]; then
    rm -rf "$console_temp"
    console_temp=
  fi
}

# Runs the device console (path in $1) against a maker-sim (path in $2) started for it; further
# arguments go to the console. Returns the console's status; the services stop when it ends.
# Ctrl-C drops the console's line or ends its wait: this shell and the services live on. A
# console ended by SIGTERM or SIGHUP ends quietly, as quit does; one killed outright is said to
# have been, on a line of its own.
run_console_with_sim() {
  local box=$1 sim=$2 status=0
  shift 2
  console_modes=
  if [ -t 0 ]; then console_modes=$(stty -g 2>/dev/null || true); fi
  console_temp=$(mktemp -d "${TMPDIR:-/tmp}/varsk-demo.XXXXXX")
  trap console_ended EXIT
  trap 'exit 129' HUP
  trap 'exit 143' TERM
  start_maker_sim "$sim" || return 1
  trap : INT
  # The shell's own word on a child ended by a signal ("Terminated", "Hangup") goes nowhere;
  # the console's errors still reach the terminal.
  exec 3>&2
  { TMPDIR=$console_temp "$box" --sim-ports "$sim_ports" "$@" 2>&3 3>&-; } 2>/dev/null ||
    status=$?
  exec 3>&-
  trap - INT
  case $status in
    129 | 143) ;;
    13[0-9] | 1[4-9][0-9]) printf '\nvarsk-box was ended by signal %s\n' "$((status - 128))" >&2 ;;
  esac
  console_ended
  return "$status"
}
