#!/usr/bin/env bash
# The install as a school's administrator makes it: into a temporary prefix (one with a blank in
# its name), then made read-only. The installed programs hold no path of the source or build
# folder. The installed program, started by an account that did not install it (as root: the
# account "nobody") with a fresh data folder on a virtual X display, shows its main window, copies
# the shipped files into its data folder and serves the pages; with the shipped files nowhere, it
# says so once and still starts.
#   tests/app/install_check.sh <build folder>
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
# A missing tool ends the run with 77, which ctest shows as skipped.
for tool in Xvfb xwininfo xprop curl iconv objcopy strings ss; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/install-deps --test)"; exit 77; }
done

scratch=$(mktemp -d)
chmod 755 "$scratch"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  chmod -R u+w "$scratch" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix="$scratch/the prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || { cat "$scratch/install.log"; fail "cmake --install"; }
for f in bin/fenwick libexec/fenwick/fenwick-xls libexec/fenwick/fenwick-plugin-check \
         share/fenwick/使用手册.docx share/fenwick/Data/Template/UnitTestReport.docx \
         share/fenwick/Data/Template/TermTestReport.docx share/fenwick/Data/Template/StudentTestReport.docx \
         share/fenwick/Web/Template/Default/Logo.gif share/icons/hicolor/64x64/apps/fenwick.png; do
  [ -s "$prefix/$f" ] || fail "not installed: $f"
done
for f in bin/fenwick libexec/fenwick/fenwick-xls libexec/fenwick/fenwick-plugin-check; do
  [ -x "$prefix/$f" ] || fail "not executable: $f"
done
desktop="$prefix/share/applications/fenwick.desktop"
for line in "Name=Fenwick成绩统计" "Categories=Education;" "Exec=\"$prefix/bin/fenwick\"" "Icon=fenwick" "Type=Application"; do
  grep -qxF "$line" "$desktop" || fail "the desktop entry lacks $line"
done
# What the programs can read at run time (their debug information aside), as bytes or as UTF-16
# (QStringLiteral), names no folder of the source or the build: an installed program looks only
# where it was installed. The one name of the source allowed is a source file's own (an
# assertion's message in a build without NDEBUG).
for f in bin/fenwick libexec/fenwick/fenwick-xls libexec/fenwick/fenwick-plugin-check; do
  objcopy --strip-debug "$prefix/$f" "$scratch/stripped"
  { strings -a "$scratch/stripped"; strings -a -e l "$scratch/stripped"; } |
    S=$source B=$build awk '{ s = ENVIRON["S"]; b = ENVIRON["B"] }
      index($0, b) || (index($0, s) && !(index($0, s "/src/") == 1 && /\.(cpp|h)$/))' >"$scratch/paths"
  [ ! -s "$scratch/paths" ] || fail "$f holds $(head -3 "$scratch/paths")"
done
rm -f "$scratch/stripped"
chmod -R a-w "$prefix"

# Another account: as root, "nobody" (root passes over the read-only modes); else this account,
# for which the install is read-only too.
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "skipped: setpriv is not installed"; exit 77; }
  run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
owner() { if [ "$(id -u)" -eq 0 ]; then chown 65534:65534 "$@"; fi; }

# until seconds command...: true once command succeeds, false when it has not within the seconds
# (limits fit for a loaded two-core machine).
until_within() {
  local end=$((SECONDS + $1))
  shift
  while ! "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# Xvfb picks a free display itself and writes its number once it accepts connections.
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
pids+=($!)
until_within 60 test -s "$scratch/display" || fail "Xvfb did not start"
display=":$(tr -d '[:space:]' <"$scratch/display")"

# A port below the range the system hands out to outgoing connections (a port one of those holds
# is not seen by connecting to it, and cannot be listened on), on which no socket is now.
free_port() {
  local low high port base=10000
  read -r low high </proc/sys/net/ipv4/ip_local_port_range
  [ "$low" -gt $((base + 1000)) ] || base=1024
  for _ in $(seq 100); do
    port=$((base + RANDOM % (low - base)))
    [ -z "$(ss -Htan "( sport = :$port )")" ] && { echo "$port"; return; }
  done
  fail "no free port"
}

# Starts the installed program for the account with a fresh data folder: only a settings file that
# starts the web service on a free port is there beforehand. Sets home, port and pid.
start() {
  home="$scratch/$1"
  shift
  mkdir -p "$home/data"
  chmod 700 "$home/data"
  port=$(free_port)
  printf '[Global]\nPort=%s\nActiveServer=1\n' "$port" >"$home/data/Config.ini"
  owner -R "$home"
  env -i PATH=/usr/bin:/bin HOME="$home" FENWICK_HOME="$home/data" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
      LANG=C.UTF-8 TZ=Asia/Shanghai "$@" "${run_as[@]}" "$prefix/bin/fenwick" >"$home/stdout" 2>"$home/stderr" &
  pid=$!
  pids+=("$pid")
}

# True when the started process has ended (gone, or a zombie not yet waited for).
ended() {
  local stat
  stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 0
  [ "$(echo "${stat##*) }" | cut -d' ' -f1)" = Z ]
}
# True when the started process (its _NET_WM_PID) shows a mapped top-level window of the main
# window's title; fails the run when the process has ended.
main_window_shown() {
  if ended; then
    local code=0
    wait "$pid" || code=$?
    cat "$home/stderr"
    fail "the program ended with $code"
  fi
  local w
  for w in $(DISPLAY=$display xwininfo -root -children 2>/dev/null |
             grep -F '"Fenwick成绩统计 v8.0 - 常规统计项与图表"' | awk '{print $1}'); do
    [ "$(DISPLAY=$display xprop -id "$w" _NET_WM_PID 2>/dev/null)" = "_NET_WM_PID(CARDINAL) = $pid" ] || continue
    DISPLAY=$display xwininfo -id "$w" 2>/dev/null | grep -qxF '  Map State: IsViewable' && return 0
  done
  return 1
}
# The named top-level windows: id, name, process and map state, one a line.
windows() {
  local w
  for w in $(DISPLAY=$display xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ && $2 != "(has" {print $1}'); do
    echo "$(DISPLAY=$display xwininfo -id "$w" 2>/dev/null | grep -E 'xwininfo:|Map State' | tr -s ' \n' ' ')" \
         "$(DISPLAY=$display xprop -id "$w" _NET_WM_PID 2>/dev/null)"
  done
}
wait_for_window() {
  until_within 180 main_window_shown ||
    fail "no main window of process $pid within 180 s; windows:"$'\n'"$(windows)"$'\n'"its errors: $(cat "$home/stderr")"
}
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
# Ends the started program and waits until it has ended.
stop() {
  kill "$pid" 2>/dev/null || true
  until_within 60 ended || fail "process $pid did not end within 60 s"
  wait "$pid" 2>/dev/null || true
}

# A page of the service as GBK bytes; its status must be 200.
fetch() { curl -s -o "$home/page" -w '%{http_code}' --max-time 60 "http://127.0.0.1:$port/$1"; }

start installed
wait_for_window
until_within 60 listening || fail "the service does not listen on port $port"
[ "$(fetch 'GetTable.htm?TestID=0&TableIndex=2&ClassIndex=1')" = 200 ] || fail "the class page"
iconv -f GB18030 -t UTF-8 <"$home/page" | grep -q 'Fenwick成绩统计' || fail "the class page's text"
[ "$(fetch 'home.htm')" = 200 ] || fail "the home page"
iconv -f GB18030 -t UTF-8 <"$home/page" | grep -q '暂无统计数据' || fail "the home page's text"
[ "$(fetch 'Logo.gif')" = 200 ] || fail "a shipped web file"
cmp -s "$home/page" "$prefix/share/fenwick/Web/Template/Default/Logo.gif" || fail "the served file differs from the shipped one"
# The first start copied the shipped files into the account's data folder, which it owns.
for f in 使用手册.docx Data/Template/UnitTestReport.docx Web/Template/Default/Logo.gif; do
  cmp -s "$home/data/$f" "$prefix/share/fenwick/$f" || fail "not copied into the data folder: $f"
done
[ "$(stat -c %u "$home/data/Data/Database/TestData.db")" = "$(stat -c %u "$home")" ] || fail "the databases' owner"
warning='fenwick: 找不到程序自带的文件，网页服务、试卷分析报告或使用手册可能无法使用。'
! grep -qxF "$warning" "$home/stderr" || fail "a warning about the shipped files: $(cat "$home/stderr")"
stop

# The shipped files nowhere ($FENWICK_SHARE is the one folder looked in, the install's is not):
# one message naming the folder and what is missing; the main window shows all the same.
start bare FENWICK_SHARE="$scratch/nowhere"
wait_for_window
said() { grep -qxF "$scratch/nowhere" "$home/stderr"; }
until_within 60 said || fail "no word about the missing shipped files: $(cat "$home/stderr")"
{
  echo "$warning"
  echo "缺少：Web/Template/Default/Logo.gif、Web/Public/Images/Other/lineBg.gif、Data/Template/UnitTestReport.docx、Data/Template/TermTestReport.docx、Data/Template/StudentTestReport.docx、使用手册.docx"
  echo "查找过的文件夹："
  echo "$scratch/nowhere"
} >"$scratch/expected"
grep -A3 -xF "$warning" "$home/stderr" >"$scratch/said" || true
cmp -s "$scratch/expected" "$scratch/said" || fail "the message about the shipped files: $(cat "$home/stderr")"
stop
echo "installed into $prefix, started as uid $(stat -c %u "$home"): window shown, pages served"
