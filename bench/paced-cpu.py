#!/usr/bin/env python3
"""CPU time of `torqlyn-cli watch` per value shown, at a line's pace and without one: the simulator
(`elm323-sim --chip elm327`, a process of its own so that its CPU is not counted) at --baud, or with --fast;
watch of six PIDs for --seconds; the companion's user and system time from the kernel (wait4), the values
from watch's lines. Each build given with --cli runs in turn, round after round, so that builds measured side
by side share the machine's load.

  bench/paced-cpu.py [--cli build/bin/torqlyn-cli ...] [--sim build/bin/elm323-sim] [--rounds 3]
                     [--seconds 6] [--baud 38400] [--fast]
"""
import argparse
import os
import signal
import subprocess
import tempfile
import time

SIX = ["0C", "0D", "05", "04", "11", "0F"]


def run(cli, sim, seconds, baud, fast):
    with tempfile.TemporaryDirectory() as tmp:
        link = os.path.join(tmp, "pty")
        sim_args = [sim, "--chip", "elm327", "--link", link, "--baud", str(baud)]
        if fast:
            sim_args.append("--fast")
        simp = subprocess.Popen(sim_args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(link):
                break
            time.sleep(0.05)
        args = [cli, "--port", link, "--baud", str(baud), "watch"] + SIX
        with open(os.path.join(tmp, "out"), "w+") as out_file:
            watch = subprocess.Popen(args, stdout=out_file, stderr=subprocess.DEVNULL)
            started = time.monotonic()
            time.sleep(seconds)
            watch.send_signal(signal.SIGINT)
            _, _, usage = os.wait4(watch.pid, 0)
            elapsed = time.monotonic() - started
            out_file.seek(0)
            lines = [line for line in out_file.read().splitlines() if line[:2].isdigit()]
        simp.terminate()
        simp.wait()
    cpu = usage.ru_utime + usage.ru_stime
    values = len(lines) * len(SIX)
    return cpu, elapsed, values


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", action="append")
    parser.add_argument("--sim", default="build/bin/elm323-sim")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=6)
    parser.add_argument("--baud", type=int, default=38400)
    parser.add_argument("--fast", action="store_true")
    a = parser.parse_args()
    clis = a.cli or ["build/bin/torqlyn-cli"]
    pace = "no pacing" if a.fast else f"{a.baud} baud"
    print(f"| round | build | {pace}: values/s | CPU | CPU per value |")
    print("|---|---|---|---|---|")
    for r in range(1, a.rounds + 1):
        for cli in clis:
            cpu, elapsed, values = run(cli, a.sim, a.seconds, a.baud, a.fast)
            per = 1e6 * cpu / values if values else float("nan")
            print(f"| {r} | {cli} | {values / elapsed:.1f} | {100 * cpu / elapsed:.2f} % | {per:.0f} µs |",
                  flush=True)


if __name__ == "__main__":
    main()
