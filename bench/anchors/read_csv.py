#!/usr/bin/env python3
"""pandas.read_csv of the sheet benchmark's CSV (GB18030, as the program writes it), every cell
as text as the program imports it. Usage: read_csv.py <sheet.csv> [runs]; prints one JSON line."""
import json
import sys
import time

import pandas as pd


def main():
    path = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    seconds = []
    for _ in range(runs):
        start = time.perf_counter()
        df = pd.read_csv(path, encoding="gb18030", header=None, dtype=str, keep_default_na=False)
        seconds.append(time.perf_counter() - start)
    print(json.dumps({"anchor": "pandas.read_csv", "rows": len(df), "seconds": seconds}))


if __name__ == "__main__":
    main()
