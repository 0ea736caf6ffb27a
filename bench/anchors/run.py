#!/usr/bin/env python3
"""Runs the benchmarks that have an anchor beside their anchors, in one run, and prints each
figure with its anchor and the ratio (anchor time / our time: how many times faster we are; for the start, our time / the bare
window's: how many times slower).

The start is the program's process started on a virtual X display in a fresh data folder, timed to
its main window mapped by the X server, beside two processes: one that shows a bare Qt main window,
and one that shows the start window's widgets and captions as plain Qt widgets with nothing of the
program (bench/shell/cold_start.sh; it needs Xvfb and the build's map_watch).

Usage: run.py <build folder> [runs]. The C++ benchmarks write their own sheets into a scratch
folder (FW_BENCH_SHEETS); the Python anchors (python3-pandas, python3-openpyxl, python3-numpy) read
the same files. Min and median of the runs are shown for both sides.
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# (work, benchmark program, benchmark name, anchor script, anchor input).
CASES = [
    ("engine, 3,000 students", "statistics/bench_engine", "BM_ComputeGrade/3000", "engine_stats.py", "engine_3000.csv"),
    ("engine, 300,000 students", "statistics/bench_engine", "BM_ComputeGrade/300000", "engine_stats.py", "engine_300000.csv"),
    ("CSV import, 3,000 x 15", "sheet/bench_sheet", "BM_ImportCsv", "read_csv.py", "scores.csv"),
    (".xlsx import, 3,000 x 15", "sheet/bench_sheet", "BM_ImportXlsx", "read_xlsx.py", "scores.xlsx"),
    ("eigen, 100 items", "psychometrics/bench_factor_analysis", "BM_Jacobi/100", "eigh.py", "correlation_100.csv"),
    ("eigen, 200 items", "psychometrics/bench_factor_analysis", "BM_Jacobi/200", "eigh.py", "correlation_200.csv"),
    ("eigen, 400 items", "psychometrics/bench_factor_analysis", "BM_Jacobi/400", "eigh.py", "correlation_400.csv"),
]
START = "start to the main window"
START_SAME = "start, vs the same widgets"


def run_benchmark(program, names, runs, env):
    pattern = "^(" + "|".join(names) + ")(/|$)"
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        subprocess.run([program, "--benchmark_filter=" + pattern, "--benchmark_out=" + report.name,
                        "--benchmark_out_format=json", "--benchmark_repetitions=%d" % runs],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        with open(report.name, encoding="utf-8") as f:
            results = json.load(f)
    times = {}
    for b in results["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name = b["run_name"].split("/iterations:")[0]
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        times.setdefault(name, []).append(b["real_time"] * scale)
    return times


def run_anchor(script, path, runs):
    out = subprocess.run([sys.executable, os.path.join(HERE, script), path, str(runs)],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out.strip().splitlines()[-1])["seconds"]


def run_cold_start(build, runs):
    """The start times (seconds) of the program, the bare window and the same widgets, each run in turn."""
    out = subprocess.run(["bash", os.path.join(HERE, "..", "shell", "cold_start.sh"), build, str(runs)],
                         capture_output=True, text=True, check=True).stdout
    found = dict(re.findall(r"^(program|bare|same)[^(]*\(runs: ([0-9 ]+)\)$", out, re.M))
    return [[int(v) / 1e3 for v in found[k].split()] for k in ("program", "bare", "same")]


def ms(values):
    return "%8.1f %8.1f" % (min(values) * 1e3, statistics.median(values) * 1e3)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory() as sheets:
        env = dict(os.environ, FW_BENCH_SHEETS=sheets)
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
        by_program = {}
        for work, program, name, script, extra in CASES:
            by_program.setdefault(program, []).append(name)
        figures = {}
        broken = {}
        for program, names in by_program.items():
            path = os.path.join(build, "bench", program)
            if os.access(path, os.X_OK):
                try:
                    figures.update(run_benchmark(path, names, runs, env))
                except subprocess.CalledProcessError as e:
                    broken[program] = "failed: %s" % e
        failed = []   # the rows without a figure: make bench fails when there is one
        print("%-28s %17s %17s %8s" % ("work (ms: min median)", "ours", "anchor", "ratio"))
        for work, program, name, script, extra in CASES:
            ours = figures.get(name)
            if not ours:
                print("%-28s %17s" % (work, broken.get(program, "not built")))
                failed.append(work)
                continue
            try:
                anchor = run_anchor(script, os.path.join(sheets, extra), runs)
            except (subprocess.CalledProcessError, FileNotFoundError) as e:
                print("%-28s %s %17s" % (work, ms(ours), "anchor failed: %s" % e))
                failed.append(work)
                continue
            ratio = statistics.median(anchor) / statistics.median(ours)
            print("%-28s %s %s %7.1fx" % (work, ms(ours), ms(anchor), ratio))
        if not (shutil.which("Xvfb") and os.access(os.path.join(build, "bench", "shell", "map_watch"), os.X_OK)):
            print("%-28s %17s" % (START, "needs Xvfb and map_watch (libxcb1-dev)"))
            return report(failed + [START])
        try:
            ours, bare, same = run_cold_start(build, max(runs, 9))
        except (subprocess.CalledProcessError, KeyError) as e:
            print("%-28s %17s" % (START, "failed: %s" % e))
            return report(failed + [START])
        for work, anchor in ((START, bare), (START_SAME, same)):
            ratio = statistics.median(ours) / statistics.median(anchor)
            print("%-28s %s %s %7.2fx slower" % (work, ms(ours), ms(anchor), ratio))
        return report(failed)


def report(failed):
    """The exit status: 1 when a row has no figure, named on standard error."""
    if failed:
        print("rows without a figure: " + "; ".join(failed), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
