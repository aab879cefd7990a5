#!/usr/bin/env python3
"""The console's peer keeps a sandbox and an IM store of its own: after a chat between the
phone and the peer, the phone's database holds the phone's side only, and the peer's sandbox
is gone with the console.

    peer_store_test.py MAKER_SIM VARSK_BOX FLOW
"""
import os
import sqlite3
import subprocess
import sys
import tempfile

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
sys.exit(1 if failed else 0)
