#!/usr/bin/env bash
# Cold start of the program to its main window on a virtual X display, each run in a fresh data
# folder, beside two anchors: a process that shows a bare Qt main window, and one that shows the start
# window's widgets and captions as plain Qt widgets with nothing of the program. A start is timed from the launch to the
# X server's map of the process's window (map_watch listens for the server's event: nothing polls
# the display or starts processes while the program starts); then the process is ended.
#   bench/shell/cold_start.sh <build folder> [runs]
set -euo pipefail
source "$(dirname "$0")/../../tests/wait_for.sh"
build=${1:?build folder}
runs=${2:-7}
# A missing tool ends the run with 77, which ctest shows as skipped.
command -v Xvfb >/dev/null || { echo "skipped: Xvfb is not installed (scripts/install-deps --bench)"; exit 77; }
watch="$build/bench/shell/map_watch"
[ -x "$watch" ] || { echo "skipped: $watch is not built (it needs libxcb1-dev)"; exit 77; }
program="$build/src/app/fenwick"
anchor="$build/bench/shell/start_anchor_window"
widgets="$build/bench/shell/start_anchor_widgets"
scratch=$(mktemp -d)
# Xvfb picks a free display itself and writes its number once it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$scratch"' EXIT
wait_for "$start_limit" test -s "$scratch/display" || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$scratch/display")" QT_QPA_PLATFORM=xcb

# Milliseconds from launch to the window of the launched process mapped.
start_ms() { "$watch" "$@"; }

stats() { sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "min %d ms, median %d ms", a[1], m}'; }

ours=() bare=() same=()
for i in $(seq "$runs"); do
  home="$scratch/home$i"
  mkdir -p "$home"
  ours+=("$(FENWICK_HOME=$home start_ms "$program")") || exit 1
  bare+=("$(start_ms "$anchor")") || exit 1
  same+=("$(start_ms "$widgets")") || exit 1
done
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2}'; }
om=$(printf '%s\n' "${ours[@]}" | median)
bm=$(printf '%s\n' "${bare[@]}" | median)
sm=$(printf '%s\n' "${same[@]}" | median)
echo "program, fresh folder: $(printf '%s\n' "${ours[@]}" | stats) (runs: ${ours[*]})"
echo "bare main window:      $(printf '%s\n' "${bare[@]}" | stats) (runs: ${bare[*]})"
echo "same widgets, plain:   $(printf '%s\n' "${same[@]}" | stats) (runs: ${same[*]})"
awk -v o="$om" -v b="$bm" -v s="$sm" 'BEGIN {printf "median ratio: %.2fx the bare window, %.2fx the same widgets\n", o / b, o / s}'
