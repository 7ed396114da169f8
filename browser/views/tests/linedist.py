#!/usr/bin/env python3
"""Reads lines "x1 y1 x2 y2 px py" and prints for each the hit-testing distance of the graph's
base links, computed step by step in Python's unbounded integers, and the exact squared
perpendicular distance as a fraction "num/den" (or "none" when the point projects outside)."""
import sys

NONE = 0xFFFFFFFF


def steps(x1, y1, x2, y2, px, py):
    dx, dy = x2 - x1, y2 - y1
    vx, vy = px - x1, py - y1
    len2 = dx * dx + dy * dy
    dot = dx * vx + dy * vy
    if dot < 0 or dot > len2:
        return NONE
    cross = dy * vx - dx * vy
    while (cross > 45056 or cross < -45056) and len2 != 0:
        cross >>= 1          # arithmetic shift, as Python's >> on negative numbers
        len2 >>= 2
    if len2 == 0:
        return NONE
    if 36 * len2 < cross * cross:
        return NONE
    return cross * cross // len2


def exact(x1, y1, x2, y2, px, py):
    dx, dy = x2 - x1, y2 - y1
    vx, vy = px - x1, py - y1
    len2 = dx * dx + dy * dy
    dot = dx * vx + dy * vy
    if len2 == 0 or dot < 0 or dot > len2:
        return "none"
    cross = dy * vx - dx * vy
    return "%d/%d" % (cross * cross, len2)


for line in sys.stdin:
    words = line.split()
    if len(words) != 6:
        continue
    v = [int(w) for w in words]
    print(steps(*v), exact(*v))
