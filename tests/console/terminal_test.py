#!/usr/bin/env python3
"""The console on a terminal: it writes every byte however slowly the terminal is read (a
terminal stopped with Ctrl-S, a reader that pauses), says what it cannot use and what ends a
wait in a line of its own, and leaves the terminal's flags and modes as it found them on every
way out: quit, Ctrl-D, SIGTERM at the prompt, SIGHUP in a wait, the end of a script, and
SIGTERM, SIGHUP or Ctrl-C while its output is held, on a blocking terminal and a non-blocking
one.

    terminal_test.py VARSK_BOX
"""
import fcntl
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time

VARSK_BOX = sys.argv[1]
# The last row of "help all": one whole list printed.
HELP_END = b"quit                ends the console"


class Console:
    """varsk-box on a pseudo-terminal of its own, which the test keeps open on both sides."""

    def __init__(self, *options, nonblocking=False):
        self.master, self.slave = pty.openpty()
        if nonblocking:
            # As a program run before it may leave the terminal: the console keeps it so.
            flags = fcntl.fcntl(self.slave, fcntl.F_GETFL)
            fcntl.fcntl(self.slave, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        self.flags = fcntl.fcntl(self.slave, fcntl.F_GETFL)
        self.modes = termios.tcgetattr(self.slave)
        self.shown = b""
        home = tempfile.mkdtemp()
        self.process = subprocess.Popen(
            [VARSK_BOX, "--home", home, "--settle", "1", *options],
            stdin=self.slave, stdout=self.slave, stderr=self.slave, start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))

    def read_for(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([self.master], [], [], max(0, end - time.monotonic()))
            if not ready:
                return
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            self.shown += data

    def wait_for(self, text, times=1, seconds=120):
        end = time.monotonic() + seconds
        while self.shown.count(text) < times:
            if time.monotonic() >= end:
                self.fail(f"the terminal never showed {text!r} {times} times")
            self.read_for(0.05)

    def at_prompt(self, mark=0, seconds=120):
        end = time.monotonic() + seconds
        while not (self.shown.endswith(b"> ") and b"\n" in self.shown[mark:]):
            if time.monotonic() >= end:
                self.fail("the console never came back to its prompt")
            self.read_for(0.05)

    def enter(self, line):
        """Types a line at the prompt; what the console printed for it, once it prompts again."""
        self.at_prompt()
        mark = len(self.shown)
        os.write(self.master, line + b"\r")
        self.at_prompt(mark)
        return self.shown[mark:]

    def keys(self, data):
        os.write(self.master, data)

    def held(self):
        """Holds the output (Ctrl-S) and asks for helps until the console waits to write."""
        self.keys(b"\x13" + b"help all\r" * 40)
        end = time.monotonic() + 120
        while not self.waiting_to_write():
            if time.monotonic() >= end:
                self.fail("the console never came to wait for the held terminal")
            time.sleep(0.05)

    def waiting_to_write(self):
        # In write() on a blocking terminal, or poll() for one that is not (the console's own
        # waits are epoll's).
        try:
            with open(f"/proc/{self.process.pid}/syscall") as f:
                call = f.read().split()
        except OSError:
            return False
        return bool(call) and call[0] in ("1", "7")

    def end(self, expected_status, seconds=120, why="the console did not end"):
        try:
            status = self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.fail(why)
        self.read_for(0.1)
        if status != expected_status:
            self.fail(f"the console ended with {status}, not {expected_status}")
        flags = fcntl.fcntl(self.slave, fcntl.F_GETFL)
        if flags != self.flags:
            self.fail(f"the terminal's flags are {flags:#x}, not {self.flags:#x} as before")
        if termios.tcgetattr(self.slave) != self.modes:
            self.fail("the terminal's modes are not what they were before")
        os.close(self.master)
        os.close(self.slave)

    def fail(self, why):
        sys.stderr.write(f"terminal_test: {why}\n--- the terminal showed:\n")
        sys.stderr.write(self.shown[-6000:].decode(errors="replace") + "\n")
        sys.exit(1)


def failure_line(console, printed):
    for line in printed.split(b"\r\n"):
        if line.startswith(b"failed:"):
            return line
    console.fail(f"no failure line in {printed!r}")


# Output stopped with Ctrl-S while six helps are asked for, and nothing read for 2 s: once
# the terminal goes on, every help arrives whole, and the console still answers after them.
console = Console()
console.at_prompt()
console.keys(b"\x13" + b"help all\r" * 6)
time.sleep(2)
console.keys(b"\x11")
console.wait_for(HELP_END, 6)
if b"failed" in console.enter(b"page 1"):
    console.fail("the console no longer answers after the stopped terminal")

# Ctrl-C ends a wait: the terminal echoes it, and what the console says next starts a line of
# its own.
console.at_prompt()
console.keys(b"wait 30\r")
console.wait_for(b"wait 30\r\n")
# A Ctrl-C before the wait has begun ends nothing: press it until the wait has heard one, as
# a player would on a loaded machine.
for _ in range(100):
    console.keys(b"\x03")
    console.read_for(0.5)
    if b"(wait ended early)" in console.shown:
        break
console.wait_for(b"(wait ended early)")
if b"^C\r\n(wait ended early)" not in console.shown:
    console.fail("the wait's end is said on the line of the ^C")

# A long line is quoted in part, bytes that are not UTF-8 are said, not echoed, and the half
# of a character cut short by Enter is not carried into the next line.
said = failure_line(console, console.enter("tap ".encode() + "查".encode() * 2000))
if b"(2,000 characters)" not in said or said.decode().count("查") != 100:
    console.fail(f"the long line's failure quotes too much: {said.decode()[:300]}")
for line, expected in [(b"tap ab\xffcd", b"the line is not UTF-8 at byte 7"),
                       (b"tap \xe6\x9f", b"the line is not UTF-8 at byte 5"),
                       (b"\xa5x", b"the line is not UTF-8 at byte 1"),
                       (b"page 0", None)]:
    printed = console.enter(line)
    said = failure_line(console, printed) if expected else None
    if expected and said != b"failed: " + expected:
        console.fail(f"{line!r} was said as {said!r}, not {expected!r}")
    if not expected and b"failed" in printed:
        console.fail(f"{line!r} after the broken lines failed: {printed!r}")
console.keys(b"quit\r")
console.end(0)

# Ctrl-D on an empty line.
console = Console()
console.at_prompt()
console.keys(b"\x04")
console.end(0)

# SIGTERM at the prompt, where the terminal is in the line editor's modes: it leaves the line
# being typed, so that the shell's prompt starts a line of its own.
console = Console()
console.at_prompt()
console.keys(b"ta")
console.wait_for(b"> ta")
console.process.send_signal(signal.SIGTERM)
console.end(-signal.SIGTERM)
if not console.shown.endswith(b"> ta\r\n"):
    console.fail(f"the line being typed was left open: {console.shown[-40:]!r}")

# SIGHUP in a wait.
console = Console()
console.at_prompt()
console.keys(b"wait 30\r")
console.wait_for(b"wait 30\r\n")
console.process.send_signal(signal.SIGHUP)
console.end(-signal.SIGHUP)

# The end of a script, its lines printed on the terminal.
script = tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False)
script.write("page 1\nhelp all\n")
script.close()
console = Console("--script", script.name)
console.wait_for(HELP_END)
console.end(0)

# Output held (Ctrl-S) until the console waits to write, on a blocking terminal and on one some
# program left non-blocking: SIGTERM and SIGHUP end it at once, and Ctrl-C (which lets the
# output go) leaves it answering, quit then ending it. (Keys typed while the output is held wait
# for it: the terminal takes not even their echo.) The one bound on time here: a console that still runs a
# while after the signal has not ended on it. It ends within a second; five allow for a loaded
# machine.
ENDS_WITHIN = 5
for nonblocking in (False, True):
    kind = "non-blocking" if nonblocking else "blocking"
    for sig in (signal.SIGTERM, signal.SIGHUP):
        console = Console(nonblocking=nonblocking)
        console.at_prompt()
        console.held()
        console.process.send_signal(sig)
        console.end(-sig, ENDS_WITHIN,
                    f"{signal.Signals(sig).name} did not end the console within {ENDS_WITHIN} s "
                    f"while its output was held on a {kind} terminal")
    console = Console(nonblocking=nonblocking)
    console.at_prompt()
    console.held()
    console.keys(b"\x03")
    console.wait_for(b"> ", 2)
    console.keys(b"\x11")
    if b"failed" in console.enter(b"page 1"):
        console.fail(f"the console no longer answers after Ctrl-C on a held {kind} terminal")
    console.keys(b"quit\r")
    console.end(0, ENDS_WITHIN, f"quit after Ctrl-C did not end the console within {ENDS_WITHIN} s")
