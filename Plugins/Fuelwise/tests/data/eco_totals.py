#!/usr/bin/env python3
"""Fuel and CO2 of an eco-drive step log, computed apart from the plug-in.

Prints one line per data row (fuel rate cc/s, CO2 rate kg/s, fuel total cc,
CO2 total kg) and a last line with the last time, the last distance and the
two totals, each number with 17 significant digits.
Usage: eco_totals.py LOG P1 P2 P3 KC
"""
import csv
import sys


def main():
    path, p1, p2, p3, kc = sys.argv[1], *map(float, sys.argv[2:6])
    with open(path, newline="") as f:
        rows = list(csv.reader(f))[1:]
    fuel_total = co2_total = 0.0
    prev = None
    time = dist = 0.0
    for row in rows:
        time, dist, speed = float(row[0]), float(row[3]), float(row[4]) / 3.6
        fuel_rate = co2_rate = 0.0
        if prev is not None:
            dt, dd = time - prev[0], dist - prev[1]
            d = speed * speed - prev[2] * prev[2] if speed > prev[2] else 0.0
            fuel = p1 * dt + p2 * dd + p3 * d
            fuel_total += fuel
            co2_total += kc * fuel
            if dt != 0:
                fuel_rate, co2_rate = fuel / dt, kc * fuel / dt
        prev = (time, dist, speed)
        print(" ".join("%.17g" % v for v in (fuel_rate, co2_rate, fuel_total, co2_total)))
    print(" ".join("%.17g" % v for v in (time, dist, fuel_total, co2_total)))


if __name__ == "__main__":
    main()
