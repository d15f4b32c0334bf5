#!/bin/sh
# Peak memory and time of a built xmltr-check on files whose findings hold far
# more bytes than the files: nested tr('( calls, each of which is a new
# sentence that holds all the calls inside it, so the findings of a file of N
# bytes hold about N*N/16 bytes. Builds nothing itself.
#
#   bench/check_memory_bench.sh build/xmltr-check
#
# Settings, from the environment (defaults in brackets): SIZES [115000], the
# file sizes in bytes (458000 takes some minutes); FORMATS [text json sarif];
# LIMIT_MB [100], the peak that no run may pass. Needs python3 and
# /usr/bin/time (GNU time).
#
# Prints one line per size and format: seconds, peak memory, bytes written.
# Exits with status 1 when a run passes LIMIT_MB, ends other than with status
# 1 (findings), or reports another number of findings than the file holds.
set -eu

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 path/to/xmltr-check" >&2
  exit 2
fi
CHECK=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
SIZES=${SIZES:-115000}
FORMATS=${FORMATS:-text json sarif}
LIMIT_MB=${LIMIT_MB:-100}
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/xmltr-check-memory.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM

failed=0
printf '%-8s %-6s %8s %10s %14s\n' bytes format seconds peak_MB output_bytes
for size in $SIZES; do
  # tr('( eight bytes a level with its closing )'): each call closes.
  calls=$((size / 8))
  python3 -c "
import sys
calls = int(sys.argv[1])
open(sys.argv[2], 'w').write(\"tr('(\" * calls + \")')\" * calls)
" "$calls" "$WORK/nested.xml"
  printf 'origin,en,ru\n,English,Russian\n' >"$WORK/tr.csv"
  for format in $FORMATS; do
    /usr/bin/time -f '%e %M' -o "$WORK/time" "$CHECK" --format="$format" "$WORK" \
      2>"$WORK/errors" | wc -c >"$WORK/bytes"
    # GNU time puts "Command exited with non-zero status N" first.
    read -r seconds peak_kb <<EOT
$(tail -n 1 "$WORK/time")
EOT
    peak_mb=$((peak_kb / 1024))
    printf '%-8s %-6s %8s %10s %14s\n' "$size" "$format" "$seconds" "$peak_mb" "$(cat "$WORK/bytes")"
    if [ "$peak_mb" -ge "$LIMIT_MB" ]; then
      echo "  peak over ${LIMIT_MB} MB" >&2
      failed=1
    fi
    if ! grep -q "non-zero status 1$" "$WORK/time"; then
      echo "  not exit status 1: $(head -n 1 "$WORK/time")" >&2
      failed=1
    fi
    if ! grep -q "^0 untranslated, $calls new sentences in 1 file$" "$WORK/errors"; then
      echo "  unexpected summary: $(cat "$WORK/errors")" >&2
      failed=1
    fi
  done
done
exit $failed
