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


def entry_stats(df, key, subjects, fulls):
    """Every statistic of the engine for each entry (group of rows by key), vectorized."""
    sc = df[subjects]
    g = sc.groupby(key, sort=False)
    res = {}
    count = g.count()
    res["count"], res["sum"], res["max"], res["min"] = count, g.sum(), g.max(), g.min()
    mean = g.transform("mean")
    std = g.transform("std")
    d = sc - mean
    res["mean"], res["std"], res["var"] = g.mean(), g.std(), g.var()
    res["avgdev"] = d.abs().groupby(key, sort=False).mean()
    res["skew"] = g.skew()
    m2 = (d ** 2).groupby(key, sort=False).mean()
    m4 = (d ** 4).groupby(key, sort=False).mean()
    res["kurt"] = m4 / m2 ** 2 - 3
    res["median"] = g.median()
    q1, q3 = g.quantile(0.25), g.quantile(0.75)
    res["qd"] = (q3 - q1) / 2
    ranks = g.rank(ascending=False, method="min")
    res["pr"] = 100 - (100 * ranks - 50) / g.transform("count")
    z = d / std
    zg = z.groupby(key, sort=False)
    res["zmin"], res["zmax"] = zg.min(), zg.max()
    full = pd.Series(fulls, index=subjects)
    res["low"] = (sc < full * LOW).groupby(key, sort=False).sum()
    res["pass"] = (sc >= full * PASS).groupby(key, sort=False).sum()
    res["excellent"] = (sc >= full * EXCELLENT).groupby(key, sort=False).sum()
    res["composite"] = (res["pass"] / count * 100 + res["mean"]) * 0.4 + res["excellent"] / count * 100 * 0.2
    res["cv"] = res["std"] / res["mean"]
    res["difficulty"] = res["mean"] / full
    for s, f in zip(subjects, fulls):
        col = sc[s]
        present = col.notna()
        bins = pd.cut(col[present], sections_of(f), right=False, include_lowest=True)
        res["sections " + s] = bins.groupby([key[present], bins], sort=False, observed=True).size()
        whole = np.floor(col[present] + 0.5).astype(int)
        res["stems " + s] = whole.groupby([key[present], whole // 10, whole % 10], sort=False).size()
        counts = col[present].groupby([key[present], col[present]], sort=False).size()
        res["mode " + s] = counts[counts == counts.groupby(level=0).transform("max")]
    total = sc.sum(axis=1, min_count=0)
    tg = total.groupby(key, sort=False)
    res["total rank"] = tg.rank(ascending=False, method="min")
    res["total pr"] = 100 - (100 * res["total rank"] - 50) / tg.transform("count")
    res["zsum"] = z.sum(axis=1)
    res["average"] = total / sc.count(axis=1).replace(0, np.nan)
    res["order"] = pd.DataFrame({"k": key, "t": total}).sort_values(["k", "t"], ascending=[True, False], kind="stable")
    return res


def compute(df, subjects, fulls, cls):
    grade = entry_stats(df, pd.Series(0, index=df.index), subjects, fulls)
    classes = entry_stats(df, df[cls], subjects, fulls)
    rank_section = (grade["total rank"] - 1) // SECTION
    shares = rank_section.groupby([rank_section, df[cls]]).size()
    class_ranks = classes["mean"].rank(ascending=False, method="min")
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
