#!/usr/bin/env python3
"""Values a second of `torqlyn-cli watch` against `elm323-sim` run as a process of its own, next to a model
of the line: for both chips at 9600, 38400 and 115200 baud, one PID and six, plain and learnt.

The model takes the bytes of each request and reply from the simulator's own log (-v) and adds the waits the
chip and the car need as the chip's datasheet describes them: on CAN each ECU's answer time (5 ms for the
engine, 15 ms for the transmission here), each line printed once it has come and the line before it is out,
with a request without the count digit the wait for further ECUs (adaptive timing, AT1; ST on a clone
without it), the frames of a long answer 1 ms apart, and no request sooner than --max-rate allows; on the ELM323 30 ms (P2) before each K-line message and ST after the last one. Measured and model figures
cover the same requests: those of the last 60 % of the run, when learning is over. "elm327-clone" is an ELM327
that ignores ATAT (it waits ST after every answer, as many clones do), at 38400 baud.

  bench/live-polling.py [--cli build/bin/torqlyn-cli] [--sim build/bin/elm323-sim] [--seconds 6]
                        [--only elm327:38400:6]

--grouping gives the table of learnt polling on the two-ECU CAN car whose transmission lists more PIDs than
it answers (sim/scenarios/can-lists-more.ini): 1, 3, 6, 12 and 20 PIDs at 38400 and 115200 baud, with the
blanks off (the chip takes ATS0) and on (the chip answers "?" to ATS0), the program's CPU time per value
(from the kernel, wait4), for each build given with --cli LABEL=PATH, each case's builds one after the other:

  bench/live-polling.py --grouping --cli base=BASE/bin/torqlyn-cli --cli now=build/bin/torqlyn-cli --seconds 4
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

SIX = ["0C", "0D", "05", "04", "11", "0F"]
# Twenty PIDs the engine of can-lists-more.ini answers, the transmission $05 and $0D of them; from $1F on
# above the first bitmap.
TWENTY = SIX + ["0B", "10", "0E", "06", "07", "2F", "42", "45", "46", "5C", "1F", "31", "03", "0A"]
LISTS_MORE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sim", "scenarios",
                          "can-lists-more.ini")
# An ELM327 clone that takes ATAT1 and ATAT2 but waits ST after every answer, as many do.
CLONE = "elm327-clone"
# The engine and a transmission controller that answers engine speed and road speed as well, later.
TWO_ECUS = """[chip]
family = elm327
protocol = can11-500
[ecu transmission]
address = 18
can-id = 7E9
services = 01
pids = 01 0C 0D
"""


def unescape(text):
    return text.replace("\\r", "\r").replace("\\n", "\n")


def pid_count(cmd):
    if not cmd.startswith("01") or cmd == "0100" or not re.fullmatch(r"[0-9A-F]+", cmd):
        return 0, False
    body = cmd[2:]
    counted = len(body) % 2 == 1
    if counted:
        body = body[:-1]
    return len(body) // 2, counted


class Model:
    """The time the line and the chip need for one exchange, in seconds."""

    def __init__(self, chip, baud, max_rate, fast_poll, adaptive=True):
        self.chip, self.baud, self.max_rate, self.fast_poll = chip, baud, max_rate, fast_poll
        self.adaptive = adaptive  # False: a clone that waits ST after every answer
        self.gaps = []  # adaptive timing: the longest answer gap of the last four answered requests
        self.st_ms = 200

    def exchange(self, cmd, reply):
        char = 10.0 / self.baud
        request = (len(cmd) + 1) * char
        # The PC's UART hands the last bytes on after four quiet character times.
        answer = (len(reply) + 4) * char
        line = request + answer
        lines = [l for l in reply.replace("\n", "").split("\r") if l and l != ">"]
        if cmd.startswith("AT"):
            if cmd.startswith("ATST"):
                self.st_ms = int(cmd[4:], 16) * 4
            return line
        _, counted = pid_count(cmd)
        if self.chip == "elm323":
            answers = [l for l in lines if l.startswith("4")]
            wait = 30 * len(answers) + self.st_ms
            floor = max(0, 55 - self.st_ms)
            return line + (wait + floor) / 1000.0
        # CAN: one message per ECU. With headers (the program turns them on) each line is a frame with its
        # identifier and PCI byte: a single frame (0L) or a first frame (1L LL) starts a message, the
        # consecutive frames (2N) follow; without, a byte count line or a single frame line starts one.
        starts, counts = [], []
        for l in lines:
            # With the blanks off (ATS0) the same without them: "7E8100E410C...".
            m = re.match(r"(?:[0-9A-F]{3}|18 ?DA ?F1 ?[0-9A-F]{2}) ?([0-9A-F]{2})(?: |[0-9A-F]{2})", l)
            counts.append(not m and bool(re.fullmatch(r"[0-9A-F]{3}", l)))
            starts.append(m.group(1)[0] in "01" if m else counts[-1] or l.startswith("4"))
        messages = sum(starts)
        if not messages:
            return max(line + self.st_ms / 1000.0, 1.0 / self.max_rate)
        # The engine answers 5 ms after the request, the transmission 15 ms; the frames of a long message
        # come 1 ms apart. The chip prints a line once it has come and the line before it is out.
        times = [5 * (1 + 2 * i) for i in range(messages)]
        end = request
        arrival = 0.0
        k, j, offset = -1, 0, 0
        for l, start, count in zip(lines, starts, counts):
            if start:
                k, j, offset = k + 1, 0, 1 if count else 0
            else:
                j += 1
            arrival = request + (times[max(k, 0)] + max(0, j - offset)) / 1000.0
            end = max(end, arrival) + (len(l) + 1) * char
        gap = max(t - (times[i - 1] if i else 0) for i, t in enumerate(times))
        after = 0
        if not counted:
            after = min(self.st_ms, max(self.gaps) * 3 // 2 + 8) if self.gaps and self.adaptive else self.st_ms
        self.gaps = (self.gaps + [gap])[-4:]
        # The chip times its wait from the last answer, printing meanwhile; then "\r>", and the PC's UART
        # hands the last bytes on after four quiet character times.
        return max(max(end, arrival + after / 1000.0) + 6 * char, 1.0 / self.max_rate)


def cpu_ns(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def run(cli, sim, chip, baud, pids, learnt, seconds, max_rate=50, fast_poll=False, scenario_file=None,
        refuse_spaces=False):
    with tempfile.TemporaryDirectory() as tmp:
        link = os.path.join(tmp, "pty")
        sim_args = [sim, "--link", link, "--baud", str(baud), "-v"]
        if refuse_spaces:
            sim_args += ["--fault", "unknown,cmd=ATS0"]
        if scenario_file:
            sim_args += ["--scenario", scenario_file]
        elif chip.startswith("elm327"):
            scenario = os.path.join(tmp, "two.ini")
            with open(scenario, "w") as f:
                f.write(TWO_ECUS.replace("[chip]\n", "[chip]\nadaptive-timing = off\n") if chip == CLONE
                        else TWO_ECUS)
            sim_args += ["--scenario", scenario]
        log = open(os.path.join(tmp, "sim.log"), "w+")
        simp = subprocess.Popen(sim_args, stdout=subprocess.DEVNULL, stderr=log)
        for _ in range(100):
            if os.path.exists(link):
                break
            time.sleep(0.05)
        args = [cli, "--port", link, "--baud", str(baud)]
        if not learnt and chip.startswith("elm327"):
            args.append("--plain-poll")
        if fast_poll:
            args.append("--fast-poll")
        if max_rate != 50:
            args += ["--max-rate", str(max_rate)]
        watch = subprocess.Popen(args + ["watch"] + pids, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 text=True)
        # The program's CPU time over the last 60 % of the run (learning is over by then), from the
        # kernel's per-thread counters in nanoseconds.
        time.sleep(0.4 * seconds)
        cpu0, t0 = cpu_ns(watch.pid), time.monotonic()
        time.sleep(0.6 * seconds)
        cpu1, t1 = cpu_ns(watch.pid), time.monotonic()
        watch.send_signal(2)
        _, _, usage = os.wait4(watch.pid, 0)
        closing = watch.stderr.read().strip().splitlines()
        watch.returncode = 0
        simp.terminate()
        simp.wait()
        log.seek(0)
        entries = []
        for raw in log:
            m = re.match(r"\s*([0-9.]+) ([<>]) (.*)$", raw.rstrip("\n"))
            if m:
                entries.append((float(m.group(1)), m.group(2), m.group(3)))
    # Pairs of request and reply, from the first poll request after the bring-up's last "0100".
    pairs = []
    for i, (t, kind, text) in enumerate(entries):
        if kind == ">" and i + 1 < len(entries) and entries[i + 1][1] == "<":
            pairs.append((t, text.split()[0], unescape(entries[i + 1][2]), entries[i + 1][0]))
    start = max(i for i, p in enumerate(pairs[:12]) if p[1] == "0100") + 1 if any(
        p[1] == "0100" for p in pairs[:12]) else 0
    polled = pairs[start:]
    window = polled[int(len(polled) * 0.4):]
    model = Model("elm327" if chip == CLONE else chip, baud, max_rate, fast_poll, adaptive=chip != CLONE)
    for p in polled[:int(len(polled) * 0.4)]:
        model.exchange(p[1], p[2])
    # From the first request of the window to the last: the exchanges before the last one.
    model_s = sum(model.exchange(p[1], p[2]) for p in window[:-1])
    values = sum(pid_count(p[1])[0] for p in window[:-1])
    measured_s = window[-1][0] - window[0][0]
    return {
        "measured": values / measured_s,
        "model": values / model_s,
        "requests": (len(window) - 1) / measured_s,
        "closing": closing[-1] if closing else "",
        "cpu_per_value": (cpu1 - cpu0) / 1e9 / (t1 - t0) / max(1e-9, values / measured_s),
        "cpu": (cpu1 - cpu0) / 1e9 / (t1 - t0),
        "requests_per_cycle": len(pids) * (len(window) - 1) / max(1, values),
    }


def grouping(a):
    clis = [c.split("=", 1) if "=" in c else (c, c) for c in (a.cli or ["build/bin/torqlyn-cli"])]
    print("| build | baud | PIDs | blanks | values/s measured | line model | ratio | requests/cycle | CPU | "
          "CPU per value |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for baud in (38400, 115200):
        for n in (1, 3, 6, 12, 20):
            for label, cli in clis:
                for refuse in (False, True):
                    r = run(cli, a.sim, "elm327", baud, TWENTY[:n], True, a.seconds, scenario_file=LISTS_MORE,
                            refuse_spaces=refuse)
                    # A build that never asks for ATS0 keeps the blanks either way: run once.
                    blanks = "on" if refuse else "off"
                    if label.startswith("base"):
                        if not refuse:
                            continue
                        blanks = "on"
                    print(f"| {label} | {baud} | {n} | {blanks} | {r['measured']:.1f} | {r['model']:.1f} | "
                          f"{r['measured'] / r['model']:.2f} | {r['requests_per_cycle']:.2f} | "
                          f"{100 * r['cpu']:.1f} % | {1e6 * r['cpu_per_value']:.0f} µs |", flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", action="append")
    ap.add_argument("--grouping", action="store_true")
    ap.add_argument("--sim", default="build/bin/elm323-sim")
    ap.add_argument("--seconds", type=float, default=6)
    ap.add_argument("--only", help="chip:baud:pids[:plain|learnt|fast]")
    a = ap.parse_args()
    if a.grouping:
        return grouping(a)
    a.cli = (a.cli or ["build/bin/torqlyn-cli"])[0]
    cases = []
    for chip in ("elm323", "elm327"):
        for baud in (9600, 38400, 115200):
            for n in (1, 6):
                for mode in (("plain", "fast") if chip == "elm323" else ("plain", "learnt")):
                    cases.append((chip, baud, n, mode))
    for n in (1, 6):
        for mode in ("plain", "learnt"):
            cases.append((CLONE, 38400, n, mode))
    if a.only:
        parts = a.only.split(":")
        cases = [c for c in cases if c[0] == parts[0] and str(c[1]) == parts[1] and str(c[2]) == parts[2]
                 and (len(parts) < 4 or c[3] == parts[3])]
    print("| chip | baud | PIDs | mode | values/s measured | line model | ratio | requests/s |")
    print("|---|---|---|---|---|---|---|---|")
    for chip, baud, n, mode in cases:
        pids = SIX[:n]
        r = run(a.cli, a.sim, chip, baud, pids, mode == "learnt", a.seconds, fast_poll=mode == "fast")
        print(f"| {chip} | {baud} | {n} | {mode} | {r['measured']:.1f} | {r['model']:.1f} | "
              f"{r['measured'] / r['model']:.2f} | {r['requests']:.1f} |", flush=True)


if __name__ == "__main__":
    sys.exit(main())
