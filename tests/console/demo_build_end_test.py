#!/usr/bin/env python3
"""scripts/demo ended while it builds, however it ends (its terminal closed, Ctrl-C, SIGTERM),
ends its build too and leaves nothing running, whether it configures or compiles. The demo runs
on a pseudo-terminal of its own as the program a terminal window starts (its session's leader),
the build is ninja's, and a stand-in for cmake configures a tree whose two programs take minutes
to compile (and takes minutes to configure it, when asked to be slow).

    demo_build_end_test.py SCRIPTS_DEMO
"""
import fcntl
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

DEMO = sys.argv[1]
# Configures a tree of two slow compiles, as the first build's are, and builds it with ninja.
CMAKE = """#!/bin/sh
case "$1" in
  --build) exec ninja -C "$2" -j 2 varsk-box maker-sim ;;
esac
[ -z "${SLOW_CONFIGURE:-}" ] || sleep 300
while [ "$#" -gt 0 ] && [ "$1" != -B ]; do shift; done
mkdir -p "$2"
cat >"$2/build.ninja" <<'NINJA'
rule compile
  command = sleep 300
  description = Building CXX object $out
build varsk-box: compile
build maker-sim: compile
NINJA
"""


def session_processes(session):
    """The processes of the session that still run (not those ended, waiting to be reaped)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
        if fields[0] != "Z" and int(fields[3]) == session:
            found.append((int(entry), command))
    return found


def fail(why, shown, left=()):
    for pid, _ in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    sys.stderr.write(f"demo_build_end_test: {why}\n--- the terminal showed:\n")
    sys.stderr.write(shown[-3000:].decode(errors="replace") + "\n")
    sys.exit(1)


def end_demo_while_it_builds(ending, configuring):
    work = tempfile.mkdtemp()
    os.mkdir(f"{work}/bin")
    with open(f"{work}/bin/cmake", "w") as f:
        f.write(CMAKE)
    os.chmod(f"{work}/bin/cmake", 0o755)
    environment = dict(os.environ, PATH=f"{work}/bin:{os.environ['PATH']}",
                       VARSK_BUILD_DIR=f"{work}/build", TERM="xterm")
    environment.pop("CI", None)
    if configuring:
        environment["SLOW_CONFIGURE"] = "1"
    busy = 1 if configuring else 2
    master, slave = pty.openpty()
    demo = subprocess.Popen(
        ["bash", DEMO], stdin=slave, stdout=slave, stderr=slave, env=environment,
        start_new_session=True, preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    os.close(slave)
    shown = b""

    def read_for(seconds):
        nonlocal shown
        ready, _, _ = select.select([master], [], [], seconds)
        if ready:
            try:
                shown += os.read(master, 65536)
            except OSError:
                pass

    # The bounds only keep a hang from lasting: a loaded machine is far quicker.
    end = time.monotonic() + 120
    while sum(c == "sleep 300" for _, c in session_processes(demo.pid)) < busy:
        if time.monotonic() >= end or demo.poll() is not None:
            fail(f"the build never began its compiles ({ending})", shown,
                 session_processes(demo.pid))
        read_for(0.05)
    if ending == "terminal closed":
        os.close(master)
    elif ending == "Ctrl-C":
        os.write(master, b"\x03")
    else:
        demo.send_signal(signal.SIGTERM)
    end = time.monotonic() + 60
    while session_processes(demo.pid):
        if time.monotonic() >= end:
            fail(f"{ending}: still running a minute later: "
                 f"{[c for _, c in session_processes(demo.pid)]}", shown,
                 session_processes(demo.pid))
        if ending != "terminal closed":
            read_for(0.05)
        else:
            time.sleep(0.05)
    demo.wait()
    if ending != "terminal closed":
        os.close(master)
    shutil.rmtree(work)


for ending, configuring in [("terminal closed", True), ("terminal closed", False),
                            ("Ctrl-C", False), ("SIGTERM", False)]:
    end_demo_while_it_builds(ending, configuring)
