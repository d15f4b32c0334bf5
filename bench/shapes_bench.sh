#!/usr/bin/env bash
# Rewrite mode on the shapes of gen_shapes.py against the plain algorithm
# (plain_rewrite, beside it in the build), both whole programs with their start,
# table reading and file I/O: wall and processor seconds, peak memory, and the
# ratio of processor time. Checks that both write the same files.
#
#   bench/shapes_bench.sh build/xmltr build/bench/plain_rewrite [SHAPE...]
set -euo pipefail
xmltr=$(realpath "$1")
plain=$(realpath "$2")
shift 2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/gen_shapes.py" "$work/src" "$@"
printf '%-18s %9s %9s %9s %9s %7s %9s %9s\n' shape xmltr_s xmltr_cpu plain_s plain_cpu ratio xmltr_MB plain_MB
for dir in "$work"/src/*/; do
  name=$(basename "$dir")
  best_x=""; best_p=""
  for run in 1 2 3; do
    for who in xmltr plain; do
      rm -rf "$work/$who" && cp -r "$dir" "$work/$who"
      if [ $who = xmltr ]; then
        (cd "$work/$who" && /usr/bin/time -f '%e %U %S %M' -o ../time.$who "$xmltr" x >/dev/null)
      else
        (cd "$work/$who" && /usr/bin/time -f '%e %U %S %M' -o ../time.$who "$plain" *.xml)
      fi
      read -r wall user sys peak < "$work/time.$who"
      cpu=$(echo "$user + $sys" | bc)
      line="$wall $cpu $peak"
      if [ $who = xmltr ]; then
        best_x=$(printf '%s\n%s\n' "$best_x" "$line" | sed '/^$/d' | sort -k2 -g | head -1)
      else
        best_p=$(printf '%s\n%s\n' "$best_p" "$line" | sed '/^$/d' | sort -k2 -g | head -1)
      fi
    done
    for f in "$work"/plain/*.xml; do
      cmp -s "$f" "$work/xmltr/$(basename "$f")" || { echo "$name: $(basename "$f") differs" >&2; exit 1; }
    done
  done
  read -r xw xc xm <<< "$best_x"
  read -r pw pc pm <<< "$best_p"
  ratio=$(echo "scale=2; $xc / ($pc + 0.005)" | bc)
  printf '%-18s %9s %9s %9s %9s %7s %9d %9d\n' "$name" "$xw" "$xc" "$pw" "$pc" "$ratio" $((xm / 1024)) $((pm / 1024))
done
