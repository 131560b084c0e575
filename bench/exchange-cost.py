#!/usr/bin/env python3
"""What an unpaced exchange costs the companion, beside a bare client's round trip: `torqlyn-cli watch 0C`
against `elm323-sim --fast --chip elm327` (a process of its own, so that its CPU is not counted), and
bench_bare_client (plain C: write, poll, read up to the prompt, parse) against the same simulator. For each:
queries a second and CPU time per query (user and system, from /proc/PID/stat over the measured span, the
first fifth of the run and the bring-up left out). Each build given with --cli runs in turn, round after
round, so that builds measured side by side share the machine's load; --load N keeps N busy processes
running meanwhile (a loaded machine).

  bench/exchange-cost.py [--cli base/bin/torqlyn-cli --cli build/bin/torqlyn-cli] [--sim build/bin/elm323-sim]
                         [--bare build/bench/bench_bare_client] [--rounds 3] [--seconds 4] [--load 0]

A build that knows --max-rate gets --max-rate 10000, so that the bus-safe floor does not set the pace.
"""
import argparse
import datetime
import multiprocessing
import os
import re
import signal
import subprocess
import tempfile
import time

STAMP = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d{3})")
TICK = os.sysconf("SC_CLK_TCK")


def cpu_of(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime


def time_of_day():
    now = datetime.datetime.now()
    return now.hour * 3600 + now.minute * 60 + now.second + now.microsecond / 1e6


def start_sim(sim, tmp):
    link = os.path.join(tmp, "pty")
    simp = subprocess.Popen([sim, "--fast", "--chip", "elm327", "--link", link],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(link):
            break
        time.sleep(0.05)
    return simp, link


def run_cli(cli, sim, seconds):
    with tempfile.TemporaryDirectory() as tmp:
        simp, link = start_sim(sim, tmp)
        args = [cli, "--port", link, "--baud", "38400"]
        if "--max-rate" in subprocess.run([cli, "--help"], capture_output=True, text=True).stdout:
            args += ["--max-rate", "10000"]
        with open(os.path.join(tmp, "out"), "w+") as out_file:
            watch = subprocess.Popen(args + ["watch", "0C"], stdout=out_file, stderr=subprocess.DEVNULL)
            # The bring-up and the first fifth of the run are left out.
            time.sleep(0.3 + seconds / 5)
            t0, c0 = time_of_day(), cpu_of(watch.pid)
            time.sleep(seconds)
            t1, c1 = time_of_day(), cpu_of(watch.pid)
            watch.send_signal(signal.SIGINT)
            watch.wait(timeout=30)
            out_file.seek(0)
            out = out_file.read()
        simp.terminate()
        simp.wait()
    count = 0
    for line in out.splitlines():
        m = STAMP.match(line)
        if m:
            h, mi, s, ms = map(int, m.groups())
            if t0 <= h * 3600 + mi * 60 + s + ms / 1000.0 < t1:
                count += 1
    return count / (t1 - t0), (c1 - c0) / count if count else float("nan")


def run_bare(bare, sim, seconds):
    with tempfile.TemporaryDirectory() as tmp:
        simp, link = start_sim(sim, tmp)
        out = subprocess.run([bare, link, str(seconds)], capture_output=True, text=True).stdout
        simp.terminate()
        simp.wait()
    words = out.split()
    figures = dict(zip(words[::2], words[1::2]))
    return float(figures.get("queries_per_s", 0)), float(figures.get("cpu_us_per_query", "nan")) / 1e6


def busy():
    while True:
        pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", action="append")
    ap.add_argument("--sim", default="build/bin/elm323-sim")
    ap.add_argument("--bare", default="build/bench/bench_bare_client")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=4)
    ap.add_argument("--load", type=int, default=0)
    a = ap.parse_args()
    clis = [os.path.abspath(c) for c in a.cli or ["build/bin/torqlyn-cli"]]
    load = [multiprocessing.Process(target=busy, daemon=True) for _ in range(a.load)]
    for p in load:
        p.start()
    try:
        names = ["bare"] + [os.path.relpath(c) for c in clis]
        print("| round | " + " | ".join(f"{n}: queries/s | {n}: CPU/query" for n in names) +
              (" | last/first queries | last/bare CPU |" if len(clis) > 1 else " | last/bare CPU |"))
        print("|---" * (1 + 2 * len(names) + 1 + (len(clis) > 1)) + "|")
        for r in range(1, a.rounds + 1):
            figures = [run_bare(a.bare, a.sim, a.seconds)] + [run_cli(c, a.sim, a.seconds) for c in clis]
            row = f"| {r} | " + " | ".join(f"{q:.0f} | {1e6 * c:.1f} µs" for q, c in figures)
            if len(clis) > 1:
                row += f" | {figures[-1][0] / figures[1][0]:.2f}"
            row += f" | {figures[-1][1] / figures[0][1]:.2f}"
            print(row + " |", flush=True)
    finally:
        for p in load:
            p.terminate()
            p.join()


if __name__ == "__main__":
    main()
