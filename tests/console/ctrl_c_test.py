#!/usr/bin/env python3
"""A player at a terminal presses Ctrl-C at the prompt and during a wait, then logs in: the
console and the services it was started with (scripts/lib.sh, as scripts/demo starts them) live
on. When the services stop anyway, the console says so at once.

    ctrl_c_test.py MAKER_SIM VARSK_BOX
"""
import os
import pty
import select
import signal
import sys
import tempfile
import time

LIB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib.sh")


class Terminal:
    def __init__(self, command):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            os.execvp(command[0], command)
        self.shown = b""

    def read_for(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([self.master], [], [], max(0, end - time.monotonic()))
            if not ready:
                break
            try:
                data = os.read(self.master, 65536)
            except OSError:
                break
            if not data:
                break
            self.shown += data

    def wait_for(self, text, times=1, seconds=120):
        wanted = text.encode()
        end = time.monotonic() + seconds
        while self.shown.count(wanted) < times:
            if time.monotonic() >= end:
                fail(f"the terminal never showed {text!r} ({times} times)")
            self.read_for(0.1)

    # Waits until the console shows its prompt, after what was shown since `mark`.
    def at_prompt(self, mark=0, seconds=120):
        end = time.monotonic() + seconds
        while not (self.shown.endswith(b"> ") and b"\n" in self.shown[mark:]):
            if time.monotonic() >= end:
                fail("the console never came back to its prompt")
            self.read_for(0.1)

    def type_line(self, line):
        os.write(self.master, line.encode() + b"\r")

    # Types a line at the prompt and waits for the prompt after its answer.
    def enter(self, line, seconds=120):
        self.at_prompt()
        mark = len(self.shown)
        self.type_line(line)
        self.at_prompt(mark, seconds)

    def ctrl_c(self):
        # The terminal sends SIGINT to its foreground process group for the key.
        os.write(self.master, b"\x03")

    def finish(self, seconds=120):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.read_for(0.1)
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                return os.waitstatus_to_exitcode(status)
        fail("the console did not end")


def fail(why):
    sys.stderr.write(f"ctrl_c_test: {why}\n--- the terminal showed:\n")
    sys.stderr.write(terminal.shown.decode(errors="replace") if terminal else "")
    sys.exit(1)


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


terminal = None
maker_sim, varsk_box = sys.argv[1], sys.argv[2]
home = tempfile.mkdtemp()
terminal = Terminal(["bash", "-c",
                     'source "$1"; run_console_with_sim "$2" "$3" --home "$4" --settle 5',
                     "bash", LIB, varsk_box, maker_sim, home])
terminal.at_prompt()
shell = terminal.pid
sims = [p for p in children(shell) if process_name(p) == "maker-sim"]
if len(sims) != 1:
    fail(f"no maker-sim beside the console: {children(shell)}")

terminal.ctrl_c()
terminal.wait_for("^C")
terminal.at_prompt()
terminal.type_line("wait 30")
terminal.wait_for("> wait 30")
# A Ctrl-C before the wait has begun ends nothing: press it until the wait has heard one, as
# a player would on a loaded machine.
for _ in range(100):
    terminal.ctrl_c()
    terminal.read_for(0.5)
    if b"(wait ended early)" in terminal.shown:
        break
terminal.wait_for("(wait ended early)")
for line in ["page 4", "tap #start", "tab 我的", "tap 登录", "type Tolven账号/手机号/邮箱 demo",
             "type 密码 demo1234", "tap 登录"]:
    terminal.enter(line)
terminal.wait_for("登录成功")
terminal.enter("peer login alice alice2024")
terminal.wait_for("peer alice is online in IM")
if b"the simulated services stopped" in terminal.shown:
    fail("the console took Ctrl-C for the services' end")

# The services end under the console: it says so while the player is at the prompt.
os.kill(sims[0], signal.SIGTERM)
terminal.wait_for("the simulated services stopped")
terminal.at_prompt()
terminal.type_line("quit")
status = terminal.finish()
if status != 0:
    fail(f"quit ended the console with status {status}")
