#!/usr/bin/env python3
"""Queries a second of `torqlyn-cli watch 0C` against a pace-less simulator (`elm323-sim --fast --chip
elm327`): the program's own cost per exchange, with nothing of the line's. Each build given with --cli
runs in turn, round after round, so that builds measured side by side share the machine's load.

  bench/watch-rate.py [--cli build/bin/torqlyn-cli ...] [--sim build/bin/elm323-sim] [--rounds 3]
                      [--seconds 5]

A build that knows --max-rate gets --max-rate 10000, so that the bus-safe floor does not set the pace.
Cycles are counted from the time stamps of watch's lines, the first fifth of the run left out.
"""
import argparse
import os
import re
import signal
import subprocess
import tempfile
import time

STAMP = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d{3})")


def rate(cli, sim, seconds):
    with tempfile.TemporaryDirectory() as tmp:
        link = os.path.join(tmp, "pty")
        simp = subprocess.Popen([sim, "--fast", "--chip", "elm327", "--link", link],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(link):
                break
            time.sleep(0.05)
        args = [cli, "--port", link, "--baud", "38400"]
        helptext = subprocess.run([cli, "--help"], capture_output=True, text=True).stdout
        if "--max-rate" in helptext:
            args += ["--max-rate", "10000"]
        # A file, not a pipe: a pipe nobody reads meanwhile would hold watch back once full.
        with open(os.path.join(tmp, "out"), "w+") as out_file:
            watch = subprocess.Popen(args + ["watch", "0C"], stdout=out_file, stderr=subprocess.DEVNULL)
            time.sleep(seconds)
            watch.send_signal(signal.SIGINT)
            watch.wait(timeout=30)
            out_file.seek(0)
            out = out_file.read()
        simp.terminate()
        simp.wait()
    stamps = []
    for line in out.splitlines():
        m = STAMP.match(line)
        if m:
            h, mi, s, ms = map(int, m.groups())
            stamps.append(h * 3600 + mi * 60 + s + ms / 1000.0)
    stamps = stamps[len(stamps) // 5:]
    if len(stamps) < 2 or stamps[-1] <= stamps[0]:
        return 0.0
    return (len(stamps) - 1) / (stamps[-1] - stamps[0])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", action="append")
    ap.add_argument("--sim", default="build/bin/elm323-sim")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=5)
    a = ap.parse_args()
    clis = [os.path.abspath(c) for c in a.cli or ["build/bin/torqlyn-cli"]]
    print("| round | " + " | ".join(os.path.relpath(c) for c in clis) + (" | ratio |" if len(clis) == 2 else " |"))
    print("|---" * (len(clis) + 1 + (len(clis) == 2)) + "|")
    for r in range(1, a.rounds + 1):
        figures = [rate(cli, a.sim, a.seconds) for cli in clis]
        row = f"| {r} | " + " | ".join(f"{f:,.0f}".replace(",", " ") for f in figures)
        if len(clis) == 2:
            row += f" | {figures[1] / figures[0]:.1f}" if figures[0] else " | -"
        print(row + " |", flush=True)


if __name__ == "__main__":
    main()
