#!/usr/bin/env python3
"""Sorvex start-up to first plot, and its resident memory while it plots.

Starts a virtual display (Xvfb) and a simulated PRX4986 on a pseudo-terminal,
then Sorvex with /SENSOR= on it and a fresh settings folder, and takes the
time from starting the program to the view first drawing samples (Sorvex
writes the monotonic clock to SORVEX_FIRST_PLOT_STAMP then). Repeated --runs
times; prints min/median/max. With --minutes M the last run keeps plotting
for M minutes and VmRSS is sampled every --interval seconds (--csv FILE keeps
the samples); the growth per second is printed for each stretch of the run.
A run that never plots within 60 s fails (exit code 1).

    bench/tools/sorvex-startup.py --runs 3
    bench/tools/sorvex-startup.py --runs 1 --minutes 30 --csv rss.csv
    bench/tools/sorvex-startup.py --runs 1 --minutes 5 --wrap "heaptrack -o /tmp/sorvex"
"""
import argparse
import os
import re
import shlex
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def start_display():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        sys.exit("sorvex-startup: Xvfb did not start")
    return xvfb, ":" + number


def start_simulator(build):
    sim = subprocess.Popen([os.path.join(build, "bin", "nivora-ascii-sim"), "--model", "PRX4986"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        line = sim.stdout.readline()
        match = re.match(r"^PRX4986 on (/dev/\S+)$", line.strip())
        if match:
            # Drained on, so a chatty simulator never blocks on a full pipe.
            threading.Thread(target=lambda: sim.stdout.read(), daemon=True).start()
            return sim, match.group(1)
        if not line and sim.poll() is not None:
            break
    sim.kill()
    sys.exit("sorvex-startup: the PRX4986 simulator did not start")


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def child_pid(process, wrapped):
    # Under a wrapper (heaptrack, valgrind) the program is its descendant.
    if not wrapped:
        return process.pid
    name = "Sorvex"
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as stat:
                    fields = stat.read()
                with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                    argv0 = cmdline.read().split(b"\0")[0].decode(errors="replace")
            except OSError:
                continue
            if os.path.basename(argv0) == name and "(%s)" % name in fields:
                return int(entry)
    return process.pid


def one_run(args, display, minutes, samples):
    sim, pty = start_simulator(args.build)
    with tempfile.TemporaryDirectory(prefix="sorvex-startup.") as tmp:
        stamp = os.path.join(tmp, "first-plot")
        env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=os.path.join(tmp, "config"),
                   XDG_DATA_HOME=os.path.join(tmp, "data"), SORVEX_FIRST_PLOT_STAMP=stamp)
        env.pop("QT_QPA_PLATFORM", None)
        os.makedirs(env["XDG_CONFIG_HOME"])
        os.makedirs(env["XDG_DATA_HOME"])
        command = shlex.split(args.wrap) + [os.path.join(args.build, "bin", "Sorvex"), "/SENSOR=PRX4986,RS232,%s,115200" % pty]
        started = time.monotonic()
        sorvex = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = started + 60 * (10 if args.wrap else 1)
            while not (os.path.exists(stamp) and os.path.getsize(stamp) > 0):
                if sorvex.poll() is not None or time.monotonic() > deadline:
                    return None, None
                time.sleep(0.005)
            with open(stamp) as f:
                first = int(f.read().strip()) / 1000.0 - started
            pid = child_pid(sorvex, bool(args.wrap))
            rss_first = rss_kib(pid)
            if minutes:
                end = started + minutes * 60
                next_sample = started
                while time.monotonic() < end and sorvex.poll() is None:
                    now = time.monotonic()
                    if now >= next_sample:
                        samples.append((now - started, rss_kib(pid)))
                        print("  %7.1f s  %8.1f MiB" % (samples[-1][0], samples[-1][1] / 1024.0), flush=True)
                        next_sample += args.interval
                    time.sleep(max(0.0, min(next_sample, end) - time.monotonic()))
                if sorvex.poll() is not None:
                    print("sorvex-startup: Sorvex ended during the run (code %d)" % sorvex.returncode)
                    return None, None
            return first, rss_first
        finally:
            stop(sorvex)
            stop(sim)


def growth(samples, lo, hi):
    inside = [s for s in samples if lo <= s[0] <= hi]
    if len(inside) < 2:
        return None
    (t0, r0), (t1, r1) = inside[0], inside[-1]
    return (r1 - r0) / 1024.0 / (t1 - t0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--minutes", type=float, default=0.0, help="the last run plots this long, RSS sampled")
    parser.add_argument("--interval", type=float, default=10.0, help="seconds between RSS samples")
    parser.add_argument("--csv", help="writes the RSS samples (seconds, KiB)")
    parser.add_argument("--wrap", default="", help="a command the program runs under (heaptrack, valgrind ...)")
    args = parser.parse_args()

    xvfb, display = start_display()
    firsts, samples = [], []
    try:
        for run in range(args.runs):
            minutes = args.minutes if run == args.runs - 1 else 0.0
            first, rss_first = one_run(args, display, minutes, samples)
            if first is None:
                print("sorvex-startup: run %d: no plot" % (run + 1))
                return 1
            firsts.append(first)
            print("run %d: first plot after %.3f s, RSS then %.1f MiB" % (run + 1, first, rss_first / 1024.0), flush=True)
    finally:
        stop(xvfb)
    print("start-up to first plot: min %.3f s, median %.3f s, max %.3f s (%d runs)" %
          (min(firsts), statistics.median(firsts), max(firsts), len(firsts)))
    if samples:
        if args.csv:
            with open(args.csv, "w") as out:
                out.write("seconds,rss_kib\n")
                for t, r in samples:
                    out.write("%.1f,%d\n" % (t, r))
        print("RSS: at start %.1f MiB, peak %.1f MiB, at end %.1f MiB" %
              (samples[0][1] / 1024.0, max(r for _, r in samples) / 1024.0, samples[-1][1] / 1024.0))
        bounds = [0, 60, 300, 600, 1200, 1800, 3600, 1e9]
        for lo, hi in zip(bounds, bounds[1:]):
            rate = growth(samples, lo, hi)
            if rate is not None:
                print("  growth %5d-%5s s: %+.4f MiB/s" % (lo, "end" if hi == 1e9 else str(hi), rate))
    return 0


if __name__ == "__main__":
    sys.exit(main())
