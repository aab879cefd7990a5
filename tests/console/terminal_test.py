#!/usr/bin/env python3
"""The console on a terminal: it writes every byte however slowly the terminal is read (a
terminal stopped with Ctrl-S, a reader that pauses), says what it cannot use and what ends a
wait in a line of its own, and leaves the terminal's flags and modes as it found them on every
way out: quit, Ctrl-D, SIGTERM at the prompt, SIGHUP in a wait, the end of a script, and
SIGTERM, SIGHUP or Ctrl-C while its output is held, on a blocking terminal and a non-blocking
one.

    terminal_test.py VARSK_BOX
"""
import codecs
import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unicodedata

VARSK_BOX = sys.argv[1]
# The last row of "help all": one whole list printed.
HELP_END = b"quit                ends the console"


class Screen:
    """What an xterm shows of the bytes written to it: rows of cells, a character wide in CJK
    taking two, lines wrapping at the right margin (the next character after the last column
    starts the next line), and the control sequences a line editor sends for an xterm."""

    def __init__(self, rows, columns):
        self.rows, self.columns = rows, columns
        self.cells = [[" "] * columns for _ in range(rows)]
        self.x = self.y = 0
        self.wrap_next = False
        self.inserting = False
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.pending = ""

    def resize(self, rows, columns):
        # Rows keep what fits; as an xterm does, nothing is wrapped anew.
        self.cells = [(row + [" "] * columns)[:columns] for row in self.cells[:rows]]
        self.cells += [[" "] * columns for _ in range(rows - len(self.cells))]
        self.rows, self.columns = rows, columns
        self.x, self.y = min(self.x, columns - 1), min(self.y, rows - 1)
        self.wrap_next = False

    def text(self):
        return ["".join(c for c in row if c is not None).rstrip() for row in self.cells]

    def feed(self, data):
        self.pending += self.decoder.decode(data)
        while self.pending:
            used = self.step(self.pending)
            if used == 0:
                return
            self.pending = self.pending[used:]

    def line_feed(self):
        self.wrap_next = False
        if self.y == self.rows - 1:
            self.cells = self.cells[1:] + [[" "] * self.columns]
        else:
            self.y += 1

    def step(self, text):
        c = text[0]
        if c == "\x1b":
            if len(text) < 2:
                return 0
            if text[1] != "[":
                return 2
            found = re.match(r"\x1b\[([?>]?)([0-9;]*)([@A-Za-z])", text)
            if not found:
                return 0 if len(text) < 16 else 1
            self.control(found.group(1), found.group(2), found.group(3))
            return found.end()
        if c == "\r":
            self.x, self.wrap_next = 0, False
        elif c == "\n":
            self.line_feed()
        elif c == "\b":
            self.x, self.wrap_next = max(0, self.x - 1), False
        elif c >= " ":
            self.put(c)
        return 1

    def put(self, c):
        width = 2 if unicodedata.east_asian_width(c) in "WF" else 1
        if self.wrap_next or self.x + width > self.columns:
            self.x = 0
            self.line_feed()
        row = self.cells[self.y]
        if self.inserting:
            row[self.x:self.x] = [" "] * width
            del row[self.columns:]
        row[self.x] = c
        if width == 2:
            row[self.x + 1] = None
        self.x += width
        if self.x >= self.columns:
            self.x, self.wrap_next = self.columns - 1, True

    def control(self, private, parameters, final):
        numbers = [int(p) if p else 0 for p in parameters.split(";")] if parameters else []
        n = max(1, numbers[0]) if numbers else 1
        row = self.cells[self.y]
        if final not in "m":
            self.wrap_next = False
        if private:
            return
        if final == "A":
            self.y = max(0, self.y - n)
        elif final == "B":
            self.y = min(self.rows - 1, self.y + n)
        elif final == "C":
            self.x = min(self.columns - 1, self.x + n)
        elif final == "D":
            self.x = max(0, self.x - n)
        elif final == "G":
            self.x = min(self.columns - 1, n - 1)
        elif final == "H":
            self.y = min(self.rows - 1, max(1, numbers[0] if numbers else 1) - 1)
            self.x = min(self.columns - 1, max(1, numbers[1] if len(numbers) > 1 else 1) - 1)
        elif final == "J":
            first = self.y + 1 if not numbers or numbers[0] == 0 else 0
            if not numbers or numbers[0] == 0:
                row[self.x:] = [" "] * (self.columns - self.x)
            for y in range(first, self.rows):
                self.cells[y] = [" "] * self.columns
        elif final == "K":
            row[self.x:] = [" "] * (self.columns - self.x)
        elif final == "P":
            del row[self.x:self.x + n]
            row += [" "] * (self.columns - len(row))
        elif final == "@":
            row[self.x:self.x] = [" "] * n
            del row[self.columns:]
        elif final == "X":
            row[self.x:self.x + n] = [" "] * min(n, self.columns - self.x)
        elif final in "hl" and numbers == [4]:
            self.inserting = final == "h"
        # A wide character cut in half by an edit leaves a blank, as a terminal draws it.
        for x, cell in enumerate(row):
            if cell is None and (x == 0 or row[x - 1] is None or
                                 unicodedata.east_asian_width(row[x - 1]) not in "WF"):
                row[x] = " "


class Console:
    """varsk-box on a pseudo-terminal of its own, which the test keeps open on both sides."""

    def __init__(self, *options, nonblocking=False, size=None):
        self.master, self.slave = pty.openpty()
        if size:
            self.resize(*size)
        if nonblocking:
            # As a program run before it may leave the terminal: the console keeps it so.
            flags = fcntl.fcntl(self.slave, fcntl.F_GETFL)
            fcntl.fcntl(self.slave, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        self.flags = fcntl.fcntl(self.slave, fcntl.F_GETFL)
        self.modes = termios.tcgetattr(self.slave)
        self.shown = b""
        home = tempfile.mkdtemp()
        # A terminal of a kind the line editor knows how to draw on, when its size matters.
        environment = dict(os.environ, TERM="xterm") if size else None
        self.process = subprocess.Popen(
            [VARSK_BOX, "--home", home, "--settle", "1", *options],
            stdin=self.slave, stdout=self.slave, stderr=self.slave, start_new_session=True,
            env=environment, preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))

    def resize(self, rows, columns):
        """The terminal's window takes a new size: the console hears of it by SIGWINCH."""
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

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
                       (b"page 1", None)]:
    printed = console.enter(line)
    said = failure_line(console, printed) if expected else None
    if expected and said != b"failed: " + expected:
        console.fail(f"{line!r} was said as {said!r}, not {expected!r}")
    if not expected and b"failed" in printed:
        console.fail(f"{line!r} after the broken lines failed: {printed!r}")
console.keys(b"quit\r")
console.end(0)

# The line drawn is the line entered at any width: the terminal narrowed from 120 columns to
# 60, a line longer than a row typed (Latin, then wide CJK characters, one of which no longer
# fits at the end of a row), the screen cleared with Ctrl-L, the cursor moved to the line's start
# with Ctrl-A and a letter put there: the rows the line takes read what was entered.
for typed in ["tap " + "abcdefghij" * 7, "tap " + "攻略资讯" * 9 + "abc"]:
    console = Console(size=(40, 120))
    console.at_prompt()
    screen = Screen(40, 120)
    screen.feed(console.shown)
    drawn = len(console.shown)
    console.resize(40, 60)
    screen.resize(40, 60)
    mark = len(console.shown)
    console.keys(typed.encode() + b"\x0c\x01Y\r")
    console.at_prompt(mark)
    screen.feed(console.shown[drawn:])
    rows = screen.text()
    said = next((i for i, row in enumerate(rows) if row.startswith("failed:")), None)
    start = next((i for i in range(said or 0, -1, -1) if rows[i].startswith("> ")), None)
    if said is None or start is None or not rows[said].startswith('failed: unknown command "Ytap"'):
        console.fail(f"no failure for the line entered; the rows read {rows}")
    if "".join(rows[start:said]) != "> Y" + typed:
        console.fail(f"the line drawn at 60 columns is not the line entered: {rows[start:said]}")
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
