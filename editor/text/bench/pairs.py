#!/usr/bin/env python3
"""Times two whole programs side by side: ROUNDS pairs, the two in turn (which goes first
alternating), each pair's ratio of wall and of CPU time (user + system) taken, and the medians of
the ratios and of both programs' times printed with the machine's load before and after.

  pairs.py ROUNDS OURS... -- PEER...

  pairs.py 11 out-rel/bin/quilltext_files_bench --compare one.cpp two.cpp -- cmp one.cpp two.cpp
  pairs.py 11 out-rel/bin/quilltext_bench --open one.cpp -- sed -n '$=' one.cpp

Both programs' standard output goes to /dev/null; their exit status is not judged (cmp and the
compare answer 1 for files that differ).
"""
import os
import statistics
import sys
import time


def run(argv):
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        try:
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    _, status, use = os.wait4(pid, 0)
    wall = (time.monotonic() - start) * 1000.0
    if os.waitstatus_to_exitcode(status) == 127:
        sys.exit(f"cannot run {argv[0]}")
    return wall, (use.ru_utime + use.ru_stime) * 1000.0


def main():
    if len(sys.argv) < 5 or "--" not in sys.argv[2:]:
        sys.exit(__doc__)
    rounds = int(sys.argv[1])
    cut = sys.argv.index("--", 2)
    ours, peer = sys.argv[2:cut], sys.argv[cut + 1:]
    load = os.getloadavg()[0]
    run(ours), run(peer)  # the file cache warmed for both
    times = {"ours": [], "peer": []}
    for i in range(rounds):
        order = [("ours", ours), ("peer", peer)] if i % 2 == 0 else [("peer", peer), ("ours", ours)]
        for name, argv in order:
            times[name].append(run(argv))
    wall = [o[0] / p[0] for o, p in zip(times["ours"], times["peer"])]
    cpu = [o[1] / p[1] if p[1] > 0 else 0.0 for o, p in zip(times["ours"], times["peer"])]
    med = lambda values: statistics.median(values)
    print(f"{' '.join(ours)}  against  {' '.join(peer)}")
    print(f"  {rounds} pairs, load {load:.1f} before, {os.getloadavg()[0]:.1f} after")
    print(f"  ours: wall {med([t[0] for t in times['ours']]):.1f} ms, cpu {med([t[1] for t in times['ours']]):.1f} ms")
    print(f"  peer: wall {med([t[0] for t in times['peer']]):.1f} ms, cpu {med([t[1] for t in times['peer']]):.1f} ms")
    print(f"  median ratio: wall {med(wall):.2f}, cpu {med(cpu):.2f}  (wall ratios {min(wall):.2f}-{max(wall):.2f})")


if __name__ == "__main__":
    main()
