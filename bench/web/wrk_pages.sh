#!/usr/bin/env bash
# Load on the page server with wrk: the home page, a class score page of the 3,000-student exam, a
# static file and the phone app's student reply, each with 50 and 200 kept-alive connections.
# Prints requests/s and the 99th percentile of the latency.
#   bench/web/wrk_pages.sh <build folder> [seconds]
set -euo pipefail
build=${1:?build folder}
seconds=${2:-10}
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here/tests/wait_for.sh"
# A missing tool ends the run with 77, which ctest shows as skipped.
command -v wrk >/dev/null || { echo "skipped: wrk is not installed (scripts/install-deps --test)"; exit 77; }

data=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$data"' EXIT
cp -r "$here/resources/web/Web" "$data/"
port=$(( 20000 + RANDOM % 10000 ))
"$build/bench/web/bench_score_page" --serve "$port" "$data" > "$data/server.log" 2>&1 &
server=$!
started() { grep -q "listening" "$data/server.log" 2>/dev/null || ! kill -0 "$server" 2>/dev/null; }
wait_for "$start_limit" started || true
port=$(sed -n 's/listening on //p' "$data/server.log")
[ -n "$port" ] || { echo "the page server did not start:"; cat "$data/server.log"; exit 1; }

printf '%-14s %5s %12s %10s\n' page conns requests/s p99
for page in "home:/" "class:/gettable.htm?TableIndex=2&ClassIndex=1" "static:/style.css" \
            "app:/App_GetStudentStats?Keyword1=2026000&Keyword2=xs"; do
  name=${page%%:*}
  path=${page#*:}
  for c in 50 200; do
    out=$(wrk -t4 -c"$c" -d"${seconds}s" --latency "http://127.0.0.1:$port$path")
    rps=$(awk '/^Requests\/sec/ {print $2}' <<<"$out")
    p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
    errors=$(grep -E "Socket errors|Non-2xx" <<<"$out" | tr -s ' ' | tr '\n' ';' || true)
    printf '%-14s %5s %12s %10s %s\n' "$name" "$c" "$rps" "$p99" "$errors"
  done
done
