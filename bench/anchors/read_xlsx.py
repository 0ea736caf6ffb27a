#!/usr/bin/env python3
"""openpyxl in read-only mode reading every value of the sheet benchmark's .xlsx.
Usage: read_xlsx.py <sheet.xlsx> [runs]; prints one JSON line."""
import json
import sys
import time

import openpyxl


def main():
    path = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    seconds = []
    rows = 0
    for _ in range(runs):
        start = time.perf_counter()
        book = openpyxl.load_workbook(path, read_only=True, data_only=True)
        rows = sum(1 for _ in book.worksheets[0].iter_rows(values_only=True))
        book.close()
        seconds.append(time.perf_counter() - start)
    print(json.dumps({"anchor": "openpyxl read-only", "rows": rows, "seconds": seconds}))


if __name__ == "__main__":
    main()
