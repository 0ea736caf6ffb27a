#!/usr/bin/env bash
# The desktop entry of installs whose prefix holds what an Exec line must quote or escape: each
# entry passes desktop-file-validate without a word, and GLib's launcher starts the program of
# that prefix by it. The entry is installed by an account that cannot write the build folder (as
# root: "nobody"). CMake takes a backslash in a prefix for a folder separator and cannot install
# there; for such a prefix the entry is made by the same code and placed by hand.
#   tests/app/desktop_entry_check.sh <build folder> <source folder>
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
source=$(cd "${2:?source folder}" && pwd)
for tool in desktop-file-validate gio; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/install-deps --test)"; exit 77; }
done
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "skipped: setpriv is not installed"; exit 77; }
  run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  # A checkout in a private folder (a CI clone under /root, mktemp -d) is out of that account's
  # reach: the entry is then installed by this account, its quoting checked all the same.
  if ! "${run_as[@]}" test -r "$build/src/app/cmake_install.cmake" -a -r "$source/cmake/DesktopEntry.cmake"; then
    echo "note: \"nobody\" cannot read $build; the entries are installed as $(id -un)"
    run_as=()
  fi
fi

scratch=$(mktemp -d)
chmod 755 "$scratch"
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL [$row]: $*"; failed=1; }

cat >"$scratch/entry.cmake" <<EOF
include("$source/cmake/DesktopEntry.cmake")
fw_desktop_entry("$source/resources/shell/fenwick.desktop.in" "\${FW_PROGRAM}" "$scratch/entry.desktop")
EOF

rows=(
  'plain'
  'a blank'
  'per%cent'
  'field %f %u %%'
  'a "quote"'
  'back\slash'
  'two\\back\\\slashes'
  'dollar $HOME and `id`'
  "other #~<>|&*?()'!{}[]"
  $'a line\nbreak and\ta tab'
  '汉字 目录'
)
for row in "${rows[@]}"; do
  prefix="$scratch/$row"
  mkdir -p "$prefix/bin" "$prefix/share/applications"
  desktop="$prefix/share/applications/fenwick.desktop"
  if [[ $row == *\\* ]]; then
    cmake -DFW_PROGRAM="$prefix/bin/fenwick" -P "$scratch/entry.cmake" >"$scratch/log" 2>&1 || { cat "$scratch/log"; fail "the entry"; continue; }
    mv "$scratch/entry.desktop" "$desktop"
  else
    if [ "$(id -u)" -eq 0 ]; then chown -R 65534:65534 "$prefix"; fi
    "${run_as[@]}" cmake -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_COMPONENT=desktop \
        -P "$build/src/app/cmake_install.cmake" >"$scratch/log" 2>&1 || { cat "$scratch/log"; fail "the install"; continue; }
  fi
  [ -s "$desktop" ] || { fail "no desktop entry"; continue; }
  for line in "Name=Fenwick成绩统计" "Categories=Education;" "Icon=fenwick" "Type=Application"; do
    grep -qxF "$line" "$desktop" || fail "the entry lacks $line"
  done
  report=$(desktop-file-validate "$desktop" 2>&1) || true
  [ -z "$report" ] || fail "desktop-file-validate: $report"
  # The program stands in for fenwick: it writes the path it was started by.
  printf '#!/bin/sh\nprintf "%%s" "$0" >"%s/started.tmp" && mv "%s/started.tmp" "%s/started"\n' \
      "$scratch" "$scratch" "$scratch" >"$prefix/bin/fenwick"
  chmod 755 "$prefix/bin/fenwick"
  rm -f "$scratch/started"
  env -i PATH=/usr/bin:/bin HOME="$scratch" gio launch "$desktop" >"$scratch/log" 2>&1 || { cat "$scratch/log"; fail "gio launch"; continue; }
  for _ in $(seq 600); do [ -e "$scratch/started" ] && break; sleep 0.1; done
  [ -e "$scratch/started" ] || { fail "the program did not start within 60 s: $(grep '^Exec' "$desktop")"; continue; }
  printf '%s' "$prefix/bin/fenwick" >"$scratch/expected"
  cmp -s "$scratch/started" "$scratch/expected" || fail "started $(cat "$scratch/started"), not $prefix/bin/fenwick"
done
[ "$failed" = 0 ] || exit 1
echo "${#rows[@]} prefixes: each entry valid and started its own program"
