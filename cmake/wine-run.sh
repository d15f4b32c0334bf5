#!/bin/sh
# Runs a Windows program under Wine, for ctest: CMAKE_CROSSCOMPILING_EMULATOR
# of the mingw-w64 toolchain file. $1 is a lock file, the rest the program and
# its arguments.
#
# The first program of a Wine session starts Wine's own background programs,
# which inherit its standard output and hold it open after it ends, so ctest
# would wait for them. The session therefore starts here (the prefix set up
# first if need be), with their output elsewhere, and stays up for a minute
# after its last program. The lock keeps programs started side by side from
# starting it twice.
#
# Once in a long CI run Wine has ended a program with a failure before it
# printed anything (a test program always prints its first line at once), so
# such a start is tried once more, saying so.
lock=$1
shift
export WINEDEBUG=-all
{
  flock 9
  if [ ! -d "${WINEPREFIX:-$HOME/.wine}" ]; then
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i </dev/null >/dev/null 2>&1 9>&-
    wineserver -w  # Its session ends, to make way for a lasting one.
  fi
  # What starts here must not hold the lock (9) once this block ends.
  if wineserver -p60 2>/dev/null 9>&-; then
    wine cmd /c exit </dev/null >/dev/null 2>&1 9>&-
  fi
} 9>"$lock"
out=$(mktemp) && err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT
status=0
wine "$@" >"$out" 2>"$err" || status=$?
if [ "$status" -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  echo "wine-run: $1 ended with status $status before printing anything; started once more" >&2
  status=0
  wine "$@" >"$out" 2>"$err" || status=$?
fi
cat "$out"
cat "$err" >&2
exit "$status"
