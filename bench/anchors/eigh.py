#!/usr/bin/env python3
"""numpy.linalg.eigh of the factor analysis benchmark's correlation matrix (CSV, one row a line).

Usage: eigh.py <correlation.csv> [runs]. Prints one JSON line with the seconds of each run (the
matrix is read before the timing, as the engine gets its correlation matrix computed).
"""
import json
import sys
import time

import numpy as np


def main():
    path = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    r = np.loadtxt(path, delimiter=",")
    seconds = []
    for _ in range(runs):
        start = time.perf_counter()
        values, vectors = np.linalg.eigh(r)
        seconds.append(time.perf_counter() - start)
    print(json.dumps({"anchor": "numpy.linalg.eigh", "items": len(r), "seconds": seconds}))


if __name__ == "__main__":
    main()
