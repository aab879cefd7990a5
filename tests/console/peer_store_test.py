#!/usr/bin/env python3
"""The console's peer keeps a sandbox and an IM store of its own: after a chat between the
phone and the peer, the phone's database holds the phone's side only, and the peer's sandbox
is gone with the console, whether it ends at the script's end or by SIGTERM or SIGHUP.

    peer_store_test.py MAKER_SIM VARSK_BOX FLOW
"""
import os
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

LIB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "lib.sh")
# The sim's IM ids of the two players of the flow.
PHONE, PEER = "10001", "10011"

maker_sim, varsk_box, flow = sys.argv[1:4]
work = tempfile.mkdtemp()
home = os.path.join(work, "phone")
temp = os.path.join(work, "tmp")
os.mkdir(temp)
run = subprocess.run(
    ["bash", "-c", 'source "$1"; run_console_with_sim "$2" "$3" --home "$4" --script "$5"',
     "bash", LIB, varsk_box, maker_sim, home, flow],
    env={**os.environ, "TMPDIR": temp}, capture_output=True, text=True, timeout=120)
if run.returncode != 0:
    sys.exit(f"the flow failed ({run.returncode}):\n{run.stdout}\n{run.stderr}")

failed = False
database = sqlite3.connect(os.path.join(home, "Documents", "MyDatabase.db"))
for table in ["myfriend", "alertmsg", "userdetailmsg"]:
    mine = {row[0]: row[1] for row in
            database.execute(f"select myid, count(*) from {table} group by myid")}
    if PEER in mine:
        print(f"the phone's {table} holds {mine[PEER]} rows of the peer's")
        failed = True
sides = database.execute("select sendertag from userdetailmsg where myid = ? and userid = ?",
                         (PHONE, PEER)).fetchall()
if len(sides) != 2:
    print(f"the phone keeps {len(sides)} messages of its chat with the peer, not 2")
    failed = True
left = os.listdir(temp)
if left:
    print(f"the peer's sandbox outlived the console: {left}")
    failed = True


def console_of(shell):
    """The varsk-box the shell of run_console_with_sim started."""
    for _ in range(100):
        try:
            with open(f"/proc/{shell}/task/{shell}/children") as f:
                for pid in f.read().split():
                    with open(f"/proc/{pid}/comm") as comm:
                        if comm.read().strip() == "varsk-box":
                            return int(pid)
        except OSError:
            pass
        time.sleep(0.05)
    return None


# The console ends by a signal while the peer is logged in.
waiting = os.path.join(work, "waiting.txt")
with open(waiting, "w") as f:
    f.write("peer login alice alice2024\nwait 600\n")
for ending in [signal.SIGTERM, signal.SIGHUP]:
    shell = subprocess.Popen(
        ["bash", "-c", 'source "$1"; run_console_with_sim "$2" "$3" --home "$4" --script "$5"',
         "bash", LIB, varsk_box, maker_sim, os.path.join(work, f"phone{ending}"), waiting],
        env={**os.environ, "TMPDIR": temp}, stdout=subprocess.PIPE, text=True,
        start_new_session=True)
    for line in shell.stdout:
        if "is online in IM" in line:
            break
    box = console_of(shell.pid)
    if not os.listdir(temp) or box is None:
        print(f"no peer sandbox or no console to end with signal {ending}")
        failed = True
        os.killpg(shell.pid, signal.SIGKILL)
        shell.communicate()
        continue
    os.kill(box, ending)
    shell.communicate(timeout=60)
    left = os.listdir(temp)
    if left:
        print(f"the peer's sandbox outlived the console ended by signal {ending}: {left}")
        failed = True
sys.exit(1 if failed else 0)
