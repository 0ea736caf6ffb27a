#!/usr/bin/env python3
"""The engine's statistics of a grade done with pandas, on the engine benchmark's own sheet.

Usage: engine_stats.py <sheet.csv> [runs]. The sheet: row 1 the exam name, row 2 the titles
("语文~150" for a subject of 150), then one student a row. Prints one JSON line with the seconds
of each run (the sheet is read before the timing, as the engine gets its exam built).
"""
import json
import sys
import time

import numpy as np
import pandas as pd

LOW, PASS, EXCELLENT = 0.4, 0.6, 0.8
SECTION = 50  # students per rank section


def sections_of(full):
    # Ten-point sections from the full mark down, as the score schemes have them.
    return np.arange(0, full + 10, 10)


def entry_stats(g, subjects, fulls):
    sc = g[subjects]
    res = {}
    count = sc.count()
    mean = sc.mean()
    std = sc.std()
    res["count"], res["sum"], res["mean"] = count, sc.sum(), mean
    res["max"], res["min"] = sc.max(), sc.min()
    res["std"], res["var"] = std, sc.var()
    res["skew"], res["kurt"] = sc.skew(), sc.kurt()
    res["avgdev"] = (sc - mean).abs().mean()
    res["median"] = sc.median()
    q = sc.quantile([0.25, 0.75])
    res["qd"] = (q.loc[0.75] - q.loc[0.25]) / 2
    ranks = sc.rank(ascending=False, method="min")
    res["pr"] = 100 - (100 * ranks - 50) / count
    z = (sc - mean) / std
    res["zmin"], res["zmax"] = z.min(), z.max()
    full = pd.Series(fulls, index=subjects)
    res["low"] = (sc < full * LOW).sum()
    res["pass"] = (sc >= full * PASS).sum()
    res["excellent"] = (sc >= full * EXCELLENT).sum()
    res["composite"] = (res["pass"] / count * 100 + mean) * 0.4 + res["excellent"] / count * 100 * 0.2
    res["cv"] = std / mean
    res["difficulty"] = mean / full
    for s, f in zip(subjects, fulls):
        col = sc[s].dropna()
        res["sections " + s] = pd.cut(col, sections_of(f), right=False, include_lowest=True).value_counts(sort=False)
        whole = np.floor(col + 0.5).astype(int)
        res["stems " + s] = pd.crosstab(whole // 10, whole % 10)
        res["mode " + s] = col.mode()
    total = sc.sum(axis=1, min_count=0)
    res["total rank"] = total.rank(ascending=False, method="min")
    res["total pr"] = 100 - (100 * res["total rank"] - 50) / len(total)
    res["zsum"] = z.sum(axis=1)
    res["average"] = total / sc.count(axis=1).replace(0, np.nan)
    res["order"] = total.sort_values(ascending=False, kind="stable")
    return res


def compute(df, subjects, fulls, cls):
    grade = entry_stats(df, subjects, fulls)
    classes = {name: entry_stats(g, subjects, fulls) for name, g in df.groupby(cls, sort=False)}
    rank_section = (grade["total rank"] - 1) // SECTION
    shares = pd.crosstab(rank_section, df[cls])
    means = pd.DataFrame({name: c["mean"] for name, c in classes.items()})
    class_ranks = means.rank(axis=1, ascending=False, method="min")
    return grade, classes, shares, class_ranks


def main():
    path = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    df = pd.read_csv(path, skiprows=1)
    subjects = [c for c in df.columns if "~" in c]
    fulls = [float(c.split("~")[1]) for c in subjects]
    cls = "班级"
    seconds = []
    for _ in range(runs):
        start = time.perf_counter()
        compute(df, subjects, fulls, cls)
        seconds.append(time.perf_counter() - start)
    print(json.dumps({"anchor": "pandas statistics", "rows": len(df), "seconds": seconds}))


if __name__ == "__main__":
    main()
