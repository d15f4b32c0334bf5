#!/bin/sh
# Times the Windows build under Wine against the Linux build on one generated
# corpus, in collect and in rewrite mode. Builds nothing itself.
#
#   bench/wine_bench.sh build/xmltr build-win/xmltr.exe [other.exe...]
#
# Every further .exe is timed the same way (an older build, say), so builds
# can be compared within one run. Settings, from the environment (defaults in
# brackets): FILES [500], AVG_SIZE [20000], SENTENCES [20000], USED [5000],
# RUNS [3] (each figure is the best of RUNS runs), TMPDIR [/tmp],
# WINEPREFIX. Wine is not Windows: its file calls go through the Linux ones,
# and a flush is a Linux fsync.
#
# Exits with status 1 when a build's rewritten files are not those the
# generator expects; times are only printed.
set -eu

if [ $# -lt 2 ]; then
  echo "usage: $0 path/to/xmltr path/to/xmltr.exe [path/to/other.exe...]" >&2
  exit 2
fi
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
LINUX=$(absolute "$1")
shift
HERE=$(cd "$(dirname "$0")" && pwd)
FILES=${FILES:-500}
AVG_SIZE=${AVG_SIZE:-20000}
SENTENCES=${SENTENCES:-20000}
USED=${USED:-5000}
RUNS=${RUNS:-3}
export WINEDEBUG=-all

WORK=$(mktemp -d "${TMPDIR:-/tmp}/xmltr-wine-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM

now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -g | head -n 1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# timed <corpus> <command...>: the best wall time of RUNS runs, each in a
# fresh copy of the corpus that is on the disk before the clock starts.
timed() {
  corpus=$1
  shift
  times=""
  run=0
  while [ $run -lt "$RUNS" ]; do
    rm -rf "$WORK/run"
    cp -r "$corpus" "$WORK/run"
    sync
    start=$(now)
    (cd "$WORK/run" && "$@" >"$WORK/run.log")
    end=$(now)
    times="$times $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')"
    run=$((run + 1))
  done
  best $times
}

echo "Generating $FILES files of about $AVG_SIZE bytes in $WORK..."
generate() {
  python3 "$HERE/gen_corpus.py" -o "$WORK/$1" --files "$FILES" --avg-size "$AVG_SIZE" \
    --sentences "$SENTENCES" --used "$USED" --mode "$@" >/dev/null
}
generate collect
generate rewrite --expect "$WORK/rewrite-expect"
# Wine's session starts before the clock does, and stays up meanwhile.
wineserver -p 2>/dev/null || true
wine cmd /c exit >/dev/null 2>&1 || true

status=0
report() {
  name=$1
  shift
  t_collect=$(timed "$WORK/collect" "$@")
  t_rewrite=$(timed "$WORK/rewrite" "$@" rewrite)
  if diff -r -q -x tr.csv "$WORK/run" "$WORK/rewrite-expect" >/dev/null; then ok=yes; else ok=NO status=1; fi
  echo "  $name: collect $t_collect, rewrite $t_rewrite (files as expected: $ok)"
  last_collect=$t_collect last_rewrite=$t_rewrite
}

echo "Best of $RUNS runs, wall time in seconds:"
report "Linux build" "$LINUX"
linux_collect=$last_collect linux_rewrite=$last_rewrite
for exe in "$@"; do
  report "$exe under Wine" wine "$(absolute "$exe")"
  echo "    against the Linux build: collect $(ratio "$last_collect" "$linux_collect")," \
    "rewrite $(ratio "$last_rewrite" "$linux_rewrite")"
done
exit $status
