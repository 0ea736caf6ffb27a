#!/usr/bin/env bash
# The install as a school's administrator makes it: into a temporary prefix, then made read-only.
# The installed program, started by an account that did not install it (as root: the account
# "nobody") with a fresh data folder on a virtual X display, shows its main window, copies the
# shipped files into its data folder and serves the pages; with the shipped files nowhere, it says
# so once and still starts.
#   tests/app/install_check.sh <build folder>
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
# A missing tool ends the run with 77, which ctest shows as skipped.
for tool in Xvfb xwininfo curl iconv; do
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

prefix="$scratch/prefix"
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
for line in "Name=Fenwick成绩统计" "Categories=Education;Office;" "Exec=\"$prefix/bin/fenwick\"" "Icon=fenwick" "Type=Application"; do
  grep -qxF "$line" "$desktop" || fail "the desktop entry lacks $line"
done
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop" || fail "desktop-file-validate"; fi
chmod -R a-w "$prefix"

# Another account: as root, "nobody" (root passes over the read-only modes); else this account,
# for which the install is read-only too.
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "skipped: setpriv is not installed"; exit 77; }
  run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
owner() { if [ "$(id -u)" -eq 0 ]; then chown 65534:65534 "$@"; fi; }

# Xvfb picks a free display itself and writes its number once it accepts connections.
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -s "$scratch/display" ] && break; sleep 0.05; done
[ -s "$scratch/display" ] || fail "Xvfb did not start"
display=":$(tr -d '[:space:]' <"$scratch/display")"

free_port() {
  local port
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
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

# Waits until the process shows a mapped top-level window of the main window's title.
wait_for_window() {
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || { cat "$home/stderr"; fail "the program ended: $(wait "$pid"; echo "exit $?")"; }
    if DISPLAY=$display xwininfo -root -children 2>/dev/null | grep -F '"Fenwick成绩统计 v8.0 - 常规统计项与图表"' |
         awk '{print $1}' | while read -r w; do DISPLAY=$display xwininfo -id "$w"; done | grep -q 'Map State: IsViewable'; then
      return 0
    fi
    sleep 0.1
  done
  fail "no main window within 60 s"
}

# A page of the service as GBK bytes; its status must be 200.
fetch() { curl -s -o "$home/page" -w '%{http_code}' --max-time 20 "http://127.0.0.1:$port/$1"; }

start installed
wait_for_window
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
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
! grep -q '找不到程序自带的文件' "$home/stderr" || fail "a warning about the shipped files: $(cat "$home/stderr")"

# The shipped files nowhere: one message naming the folder looked in and what is missing; the
# main window shows all the same.
start bare FENWICK_SHARE="$scratch/nowhere"
wait_for_window
for _ in $(seq 100); do grep -q '找不到程序自带的文件' "$home/stderr" && break; sleep 0.1; done
grep -q "找不到程序自带的文件" "$home/stderr" || fail "no word about the missing shipped files: $(cat "$home/stderr")"
for part in "$scratch/nowhere" 使用手册.docx Data/Template/UnitTestReport.docx Web/Template/Default/Logo.gif; do
  grep -qF "$part" "$home/stderr" || fail "the message does not name $part: $(cat "$home/stderr")"
done
[ "$(grep -c '找不到程序自带的文件' "$home/stderr")" = 1 ] || fail "said more than once"
echo "installed into $prefix, started as uid $(stat -c %u "$home"): window shown, pages served"
