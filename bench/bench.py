#!/usr/bin/env python3
"""What a screen costs: runs the real program on a scripted session (1000
additions, browsing all 1000, 200 searches, 200 deletions) and prints keys
read, screens drawn, wall and CPU time per screen, peak resident memory, write
system calls per key read, the cost of starting a process beside the cost of a
screen, and the CPU used while waiting for a key.

Usage: bench/bench.py [path/to/rubrica]   (default: build/release/rubrica)
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
program = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "release", "rubrica")


def surname(n):
    letters = ""
    while True:
        letters += chr(ord("a") + n % 26)
        n //= 26
        if n == 0:
            return "c" + letters


def session():
    """The keys, as bytes, and how many keys they are."""
    keys = []

    def press(text):
        keys.extend(text)

    for n in range(1000):
        press("a" + surname(n) + "\r" + "nome" + "\r" + str(3330000000 + n) + "\r" + " ")
    press("v" + " " * 1000)
    rng = random.Random(7)
    for _ in range(200):
        press("c" + surname(rng.randrange(1000)) + "\r" + "  ")  # one match, then the count
    for n in rng.sample(range(1000), 200):
        press("d" + surname(n) + "\r" + "s" + " ")
    return "".join(keys).encode(), len(keys)


def run_timed(script):
    """Wall seconds, CPU seconds, peak RSS in kB, and the output."""
    with tempfile.NamedTemporaryFile() as stats:
        start = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-v", "-o", stats.name, program],
                              input=script, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        text = open(stats.name).read()
    user = float(re.search(r"User time \(seconds\): ([\d.]+)", text).group(1))
    system = float(re.search(r"System time \(seconds\): ([\d.]+)", text).group(1))
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))
    return wall, user + system, rss, done.stdout


def count_syscalls(script):
    if not shutil.which("strace"):
        return None
    with tempfile.NamedTemporaryFile() as trace:
        subprocess.run(["strace", "-c", "-o", trace.name, "-e", "trace=write,read", program],
                       input=script, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        text = open(trace.name).read()
    calls = {}
    for line in text.splitlines():
        fields = line.split()
        if fields and fields[-1] in ("write", "read"):
            calls[fields[-1]] = int(fields[3])
    return calls


def process_start_cost(command, runs=300):
    start = time.perf_counter()
    for _ in range(runs):
        subprocess.run(command, stdout=subprocess.DEVNULL)
    return (time.perf_counter() - start) / runs


def cpu_while_waiting(seconds=2.0):
    """Ticks of CPU the program uses while it waits, on an open pipe, for a key."""
    reader, writer = os.pipe()
    child = subprocess.Popen([program], stdin=reader, stdout=subprocess.DEVNULL)
    os.close(reader)
    time.sleep(0.3)
    def ticks():
        fields = open(f"/proc/{child.pid}/stat").read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    before = ticks()
    time.sleep(seconds)
    after = ticks()
    os.close(writer)
    child.wait()
    return after - before, os.sysconf("SC_CLK_TCK")


def main():
    script, keys = session()
    wall, cpu, rss, output = run_timed(script)
    screens = output.count(b"\f")
    print(f"program            {program}")
    print(f"keys read          {keys}")
    print(f"screens drawn      {screens}")
    print(f"bytes written      {len(output)}")
    print(f"wall time          {wall:.3f} s   ({wall / screens * 1e6:.1f} us per screen)")
    print(f"CPU time           {cpu:.3f} s   ({cpu / screens * 1e6:.1f} us per screen)")
    print(f"peak resident      {rss} kB")
    calls = count_syscalls(script)
    if calls is None:
        print("write calls        (strace not installed)")
    else:
        print(f"write calls        {calls.get('write', 0)}   ({calls.get('write', 0) / keys:.3f} per key read)")
        print(f"read calls         {calls.get('read', 0)}")
    per_screen = wall / screens
    for command in (["true"], ["sh", "-c", "true"]):
        cost = process_start_cost(command)
        print(f"start '{' '.join(command)}'{' ' * (12 - len(' '.join(command)))}{cost * 1e6:.1f} us"
              f"   ({cost / per_screen:.0f} times a screen)")
    used, hz = cpu_while_waiting()
    print(f"CPU while waiting  {used} ticks in 2 s (1 tick = {1000 // hz} ms)")


if __name__ == "__main__":
    main()
