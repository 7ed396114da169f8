#!/usr/bin/env python3
"""Reads the hunks of `diff BEFORE AFTER` (normal format) and prints, for every line of BEFORE
(counted from 1), the line of AFTER it maps to, or '-' when the line was deleted or changed."""
import re
import subprocess
import sys

HUNK = re.compile(r'^(\d+)(?:,(\d+))?([acd])(\d+)(?:,(\d+))?$')


def main():
    before, after = sys.argv[1], sys.argv[2]
    with open(before, 'rb') as f:
        old_count = len(f.read().splitlines())
    run = subprocess.run(['diff', before, after], stdout=subprocess.PIPE, check=False)
    if run.returncode not in (0, 1):
        sys.exit('diff failed')
    mapping = {}
    old_at, new_at = 1, 1  # next unmapped line of each side
    for raw in run.stdout.decode('latin-1').splitlines():
        m = HUNK.match(raw)
        if not m:
            continue
        l1, l2, op, r1, r2 = m.groups()
        l1, r1 = int(l1), int(r1)
        l2 = int(l2) if l2 else l1
        r2 = int(r2) if r2 else r1
        # For 'a' the left number is the line after which lines were added; for 'd' the right
        # number is the line after which lines went away.
        first_old = l1 + 1 if op == 'a' else l1
        first_new = r1 + 1 if op == 'd' else r1
        while old_at < first_old:
            mapping[old_at] = new_at
            old_at += 1
            new_at += 1
        if op in 'cd':
            for line in range(l1, l2 + 1):
                mapping[line] = None
            old_at = l2 + 1
        if op in 'ac':
            new_at = r2 + 1
        else:
            new_at = first_new
    while old_at <= old_count:
        mapping[old_at] = new_at
        old_at += 1
        new_at += 1
    for line in range(1, old_count + 1):
        to = mapping.get(line)
        print('-' if to is None else to)


if __name__ == '__main__':
    main()
