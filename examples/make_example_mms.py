#!/usr/bin/env python3
"""Writes the tour's mobile-mapping scan (example-mms.csv): a scanner drives
a gentle bend and sweeps one profile across its path every half metre,
from the top of one bank over a kerb, the road and the other kerb to the
top of the other bank. The points come profile after profile in file
order, so Scanfield cuts the cloud into one scan plane per profile. The
road's centre is the middle point of every profile, painted white; the
road is grey asphalt, the kerbs light grey and the banks earth brown.
Comma-separated x,y,z,r,g,b: x the northing, y the easting, z up. The same
file on every run.

usage: make_example_mms.py OUTDIR
"""
import math
import os
import sys

PROFILES = 80
SPACING = 0.5        # metres driven between profiles
BEND = 80.0          # radius of the path, metres
ORIGIN = (300.0, 200.0)  # northing and easting where the path starts
POINTS_PER_SIDE = 20  # either side of the centre point
STEP = 0.3           # metres across between points
HALF_ROAD = 3.5
KERB = 0.15


def cross_section(u):
    """Height and colour of the ground at u metres across the road. The banks
    rise steeply: Scanfield lays a profile's plane through its first, middle
    and last points, which must not lie near one line."""
    a = abs(u)
    if a <= HALF_ROAD:
        h = -0.02 * a  # camber: the road drains to its kerbs
        colour = (235, 235, 235) if a < 0.1 else (90, 90, 95)
    elif a <= HALF_ROAD + 0.6:
        h = -0.02 * HALF_ROAD + KERB
        colour = (180, 180, 175)
    else:
        h = -0.02 * HALF_ROAD + KERB + 1.5 * (a - HALF_ROAD - 0.6)
        colour = (150, 115, 80)
    return h, colour


def head(k):
    """Where profile k crosses the path, and the path's direction there."""
    a = SPACING * k / BEND
    return ORIGIN[0] + BEND * math.sin(a), ORIGIN[1] + BEND * (1 - math.cos(a)), math.cos(a), math.sin(a)


def points():
    for k in range(PROFILES):
        x, y, dx, dy = head(k)
        across = (-dy, dx)
        # Swept from one bank to the other.
        for j in range(POINTS_PER_SIDE, -POINTS_PER_SIDE - 1, -1):
            u = STEP * j
            h, colour = cross_section(u)
            yield x + across[0] * u, y + across[1] * u, h, colour


def main(folder):
    with open(os.path.join(folder, "example-mms.csv"), "w", newline="\n") as f:
        for x, y, z, (r, g, b) in points():
            f.write(f"{x:.4f},{y:.4f},{z:.4f},{r},{g},{b}\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
