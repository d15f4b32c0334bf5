#!/bin/sh
# Times a built xmltr on generated corpora against the reference commands, and
# prints the ratios the speed targets are stated in. Builds nothing itself.
# When xmltr-check stands beside xmltr, it is timed and checked too.
#
#   bench/corpus_bench.sh build/xmltr
#
# Settings, from the environment (defaults in brackets): FILES [2000],
# AVG_SIZE [50000], SENTENCES [20000], BIG_SENTENCES [200000], USED [20000],
# RUNS [3] (each figure is the best of RUNS runs), TMPDIR [/tmp]. The corpora
# (about 100 MB each at the defaults) live in a temporary folder removed at the
# end. QUICK=1 makes the defaults small (20 files of 20 KB, one run: a few
# seconds), for checking that the benchmark still works. FLOOR_ONLY=1 runs
# only the comparison of collect mode with the writing of its own log lines
# (which needs bench/write_lines, built beside the tool: WRITE_LINES names it
# elsewhere).
#
# Exits with status 1 when the tool's results are wrong (rewritten files not
# those the generator expects, or another summary line); times are only
# printed.
set -eu

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 path/to/xmltr" >&2
  exit 2
fi
XMLTR=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
CHECK=$(dirname "$XMLTR")/xmltr-check
HERE=$(cd "$(dirname "$0")" && pwd)
WRITE_LINES=${WRITE_LINES:-$(dirname "$XMLTR")/bench/write_lines}
GEN_CORPUS=$HERE/gen_corpus.py
if [ "${QUICK:-0}" = 1 ]; then
  FILES=${FILES:-20} AVG_SIZE=${AVG_SIZE:-20000} SENTENCES=${SENTENCES:-2000}
  BIG_SENTENCES=${BIG_SENTENCES:-10000} USED=${USED:-2000} RUNS=${RUNS:-1}
fi
FILES=${FILES:-2000}
AVG_SIZE=${AVG_SIZE:-50000}
SENTENCES=${SENTENCES:-20000}
BIG_SENTENCES=${BIG_SENTENCES:-200000}
USED=${USED:-20000}
RUNS=${RUNS:-3}
for tool in python3 xgettext sed sync; do
  command -v $tool >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/xmltr-corpus-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM

# generate <name> <sentences> <mode> [options...]
generate() {
  name=$1 sentences=$2 mode=$3
  shift 3
  python3 "$GEN_CORPUS" -o "$WORK/$name" --files "$FILES" --avg-size "$AVG_SIZE" \
    --sentences "$sentences" --used "$USED" --mode "$mode" "$@" >"$WORK/$name.summary"
}

now() { date +%s.%N; }

# best <seconds>...: the smallest.
best() { printf '%s\n' "$@" | sort -g | head -n 1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# timed <folder> <fresh: 1 to start each run from a copy of the corpus> <command...>
# Runs the command in a copy (or the corpus itself) RUNS times; prints the best
# wall time in seconds. Copying and flushing the copy happen before the clock starts.
timed() {
  corpus=$1 fresh=$2
  shift 2
  times=""
  run=0
  while [ $run -lt "$RUNS" ]; do
    folder=$corpus
    if [ "$fresh" = 1 ]; then
      rm -rf "$WORK/run"
      cp -r "$corpus" "$WORK/run"
      folder=$WORK/run
    fi
    sync
    start=$(now)
    (cd "$folder" && "$@")
    end=$(now)
    times="$times $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')"
    run=$((run + 1))
  done
  best $times
}

# The commands, each run in the corpus folder.
collect() { "$XMLTR" >"$WORK/collect.log"; }
xgettext_ref() { xgettext -L Python --keyword=tr --from-code=UTF-8 -o "$WORK/ref.pot" ./*.xml 2>"$WORK/xgettext.err"; }
rewrite() { "$XMLTR" rewrite >"$WORK/rewrite.log"; }
# A handful of replacements of quoted Russian literals: left to the system to
# flush whenever it likes (the tool puts every file on the disk before it
# replaces its target, and flushes the folder after), then with one fsync per
# written file, then with one sync of the whole system at the end.
SED_SCRIPT="s/'Открыть'/'Open'/g; s/\"Открыть\"/\"Open\"/g; s/'Сохранить'/'Save'/g; s/\"Закрыть\"/\"Close\"/g; s/'Найти'/'Find'/g"
check() { "$CHECK" >"$WORK/check.txt" 2>"$WORK/check.err" || [ $? -eq 1 ]; }
check_rewrite() { "$CHECK" --rewrite --format=json >"$WORK/check-rewrite.json" 2>/dev/null; }
# max_rss <command...>: the peak resident size in KB of a run in the collect
# corpus.
max_rss() {
  (cd "$WORK/collect" && /usr/bin/time -f '%M' -o "$WORK/rss" "$@" >/dev/null 2>&1) || true
  tail -n 1 "$WORK/rss"
}
sed_plain() { sed -i "$SED_SCRIPT" ./*.xml; }
sed_fsync() { sed -i "$SED_SCRIPT" ./*.xml && sync ./*.xml; }
sed_sync() { sed -i "$SED_SCRIPT" ./*.xml && sync; }

# measured <output> <command...>: runs the command with its standard output
# going to <output>; prints its wall and processor (user + system) seconds.
measured() {
  python3 -c '
import os, sys, time
out = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
start = time.monotonic()
pid = os.fork()
if pid == 0:
    os.dup2(out, 1)
    os.execvp(sys.argv[2], sys.argv[2:])
_, status, usage = os.wait4(pid, 0)
print("%.3f %.3f" % (time.monotonic() - start, usage.ru_utime + usage.ru_stime))
sys.exit(0 if status == 0 else 1)
' "$@"
}

# least <"wall cpu" lines>: the smallest wall and the smallest processor time.
least() {
  printf '%s\n' "$1" | awk 'NF == 2 { if (n++ == 0 || $1 < w) w = $1; if (n == 1 || $2 < c) c = $2 }
    END { printf "%.3f %.3f", w, c }'
}

# Collect mode against the floor its log sets: the same lines written one
# write each (bench/write_lines, its writing alone timed), to a file and to
# /dev/null, run in turn RUNS times.
floor_bench() {
  if [ ! -x "$WRITE_LINES" ]; then
    echo "No $WRITE_LINES: collect mode's floor not measured"
    return
  fi
  (cd "$WORK/collect" && "$XMLTR" >"$WORK/captured.log")
  lines=$(wc -l <"$WORK/captured.log")
  c_file="" f_file="" c_null="" f_null=""
  run=0
  # Each run starts with nothing left to write back: collect mode flushes
  # tr.tr.csv to the disk, which would otherwise wait for the last log too.
  while [ $run -lt "$RUNS" ]; do
    rm -f "$WORK/out.log"
    sync
    c_file="$c_file$(cd "$WORK/collect" && measured "$WORK/out.log" "$XMLTR")
"
    rm -f "$WORK/out.log"
    sync
    f_file="$f_file$("$WRITE_LINES" "$WORK/captured.log" 2>&1 >"$WORK/out.log")
"
    sync
    c_null="$c_null$(cd "$WORK/collect" && measured /dev/null "$XMLTR")
"
    f_null="$f_null$("$WRITE_LINES" "$WORK/captured.log" 2>&1 >/dev/null)
"
    run=$((run + 1))
  done
  c_file=$(least "$c_file") f_file=$(least "$f_file")
  c_null=$(least "$c_null") f_null=$(least "$f_null")
  echo "Collect mode against writing its $lines log lines one write each (best of $RUNS;"
  echo "seconds of wall time, then of processor time):"
  echo "  to a file:  collect $c_file, lines alone $f_file"
  echo "  to /dev/null: collect $c_null, lines alone $f_null"
  echo "  ratios, wall and processor (target at most 1.3):"
  echo "    to a file:    $(ratio "${c_file% *}" "${f_file% *}")  $(ratio "${c_file#* }" "${f_file#* }")"
  echo "    to /dev/null: $(ratio "${c_null% *}" "${f_null% *}")  $(ratio "${c_null#* }" "${f_null#* }")"
}

if [ "${FLOOR_ONLY:-0}" = 1 ]; then
  echo "Generating a corpus in $WORK ($FILES files of about $AVG_SIZE bytes)..."
  generate collect "$SENTENCES" collect
  floor_bench
  exit 0
fi

echo "Generating corpora in $WORK ($FILES files of about $AVG_SIZE bytes)..."
generate collect "$SENTENCES" collect
generate collect-big "$BIG_SENTENCES" collect
generate rewrite "$SENTENCES" rewrite --expect "$WORK/rewrite-expect"
generate rewrite-big "$BIG_SENTENCES" rewrite
grep -E '^(xml_bytes|tr_calls|ru_literals)=' "$WORK/rewrite.summary" | tr '\n' ' '
echo

# summary_ok <summary file> <log>: the run's last line says what the generator
# expects.
summary_ok() {
  total=$(sed -n 's/^expect_total=//p' "$1")
  added=$(sed -n 's/^expect_added=//p' "$1")
  if tail -n 1 "$2" | grep -q "Total $total sentences ($added added)\$"; then echo yes; else echo NO; fi
}

# Collect mode writes tr.tr.csv beside the files; every run overwrites it.
t_collect=$(timed "$WORK/collect" 0 collect)
t_collect_big=$(timed "$WORK/collect-big" 0 collect)
t_xgettext=$(timed "$WORK/collect" 0 xgettext_ref)
calls=$(grep -c 'New message' "$WORK/collect.log" || true)
collect_ok=$(summary_ok "$WORK/collect-big.summary" "$WORK/collect.log")
t_rewrite=$(timed "$WORK/rewrite" 1 rewrite)
if diff -r -q -x tr.csv "$WORK/run" "$WORK/rewrite-expect" >/dev/null; then
  rewrite_ok=$(summary_ok "$WORK/rewrite.summary" "$WORK/rewrite.log")
else
  rewrite_ok=NO
fi
t_rewrite_big=$(timed "$WORK/rewrite-big" 1 rewrite)
t_sed_plain=$(timed "$WORK/rewrite" 1 sed_plain)
t_sed_fsync=$(timed "$WORK/rewrite" 1 sed_fsync)
t_sed_sync=$(timed "$WORK/rewrite" 1 sed_sync)

if [ -x "$CHECK" ]; then
  t_check=$(timed "$WORK/collect" 0 check)
  # The untranslated findings are collect mode's error lines, one for one.
  (cd "$WORK/collect" && "$XMLTR" >"$WORK/collect.log")
  not_tr=$(sed -n 's/.*\] has \([0-9]*\) not tr$/\1/p' "$WORK/collect.log")
  untranslated=$(grep -c ': untranslated: ' "$WORK/check.txt" || true)
  if [ "${not_tr:-0}" = "$untranslated" ]; then check_ok=yes; else check_ok=NO; fi
  t_check_rewrite=$(timed "$WORK/rewrite" 0 check_rewrite)
  # The listing applied to the corpus gives the files rewrite mode writes.
  rm -rf "$WORK/applied"
  cp -r "$WORK/rewrite" "$WORK/applied"
  python3 - "$WORK/check-rewrite.json" "$WORK/applied" <<'PY'
import json, os, sys
places = json.load(open(sys.argv[1], encoding="utf-8"))
by_file = {}
for p in places:
    by_file.setdefault(p["file"], []).append(p)
for name, ps in by_file.items():
    path = os.path.join(sys.argv[2], name)
    data = open(path, "rb").read()
    starts = [0]
    for i, b in enumerate(data):
        if b == 10:
            starts.append(i + 1)
    out, done = [], 0
    for p in ps:
        at, column = starts[p["line"] - 1], 1
        while column < p["column"]:
            at += 1
            if data[at] & 0xC0 != 0x80:
                column += 1
        old, new = p["text"].encode("utf-8"), p["replacement"].encode("utf-8")
        assert data[at:at + len(old)] == old, (name, p)
        out.append(data[done:at] + new)
        done = at + len(old)
    out.append(data[done:])
    open(path, "wb").write(b"".join(out))
PY
  if diff -r -q -x tr.csv "$WORK/applied" "$WORK/rewrite-expect" >/dev/null; then
    listing_ok=yes
  else
    listing_ok=NO
  fi
  rss_collect=$(max_rss "$XMLTR")
  rss_check=$(max_rss "$CHECK")
fi

echo "Best of $RUNS runs, wall time in seconds:"
echo "  collect, $SENTENCES rows:        $t_collect  ($calls tr() calls logged)"
echo "  collect, $BIG_SENTENCES rows:       $t_collect_big  (summary as expected: $collect_ok)"
echo "  xgettext -L Python:             $t_xgettext"
echo "  rewrite, $SENTENCES rows:        $t_rewrite  (files as expected: $rewrite_ok)"
echo "  rewrite, $BIG_SENTENCES rows:       $t_rewrite_big"
echo "  sed -i, no flush:                $t_sed_plain"
echo "  sed -i, then fsync of each file: $t_sed_fsync"
echo "  sed -i, then one sync:           $t_sed_sync"
echo "Ratios (targets):"
echo "  collect / xgettext:              $(ratio "$t_collect" "$t_xgettext")  (at most 0.75)"
echo "  rewrite / sed without flush:     $(ratio "$t_rewrite" "$t_sed_plain")  (at most 1)"
echo "  rewrite / sed with fsync:        $(ratio "$t_rewrite" "$t_sed_fsync")  (at most 1.5)"
echo "  rewrite / sed with one sync:     $(ratio "$t_rewrite" "$t_sed_sync")"
echo "  collect, big / small table:      $(ratio "$t_collect_big" "$t_collect")  (at most 3)"
echo "  rewrite, big / small table:      $(ratio "$t_rewrite_big" "$t_rewrite")  (at most 3)"
if [ -x "$CHECK" ]; then
  echo "xmltr-check:"
  echo "  check, $SENTENCES rows:          $t_check  ($untranslated untranslated, as collect mode: $check_ok)"
  echo "  check --rewrite, JSON:           $t_check_rewrite  (applied gives rewrite's files: $listing_ok)"
  echo "  check / collect:                 $(ratio "$t_check" "$t_collect")  (at most 0.4)"
  echo "  peak memory, check / collect:    ${rss_check} / ${rss_collect} KB"
fi
floor_bench
[ "$collect_ok" = yes ] && [ "$rewrite_ok" = yes ] && [ "${check_ok:-yes}" = yes ] \
  && [ "${listing_ok:-yes}" = yes ]
