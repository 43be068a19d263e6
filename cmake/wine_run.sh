#!/bin/sh
# Runs a cross-built Windows program under wine, headless, in a prefix inside the build tree.
# The first run makes the prefix; a lock keeps parallel ctest jobs from making it twice.
prog=$1
shift
build=$(cd "$(dirname "$prog")/.." && pwd)
[ -f "$build/CMakeCache.txt" ] || build=$(pwd)
export WINEPREFIX="${WINEPREFIX_OVERRIDE:-$build/wineprefix}"
export WINEDEBUG=-all
unset DISPLAY
if ! command -v wine >/dev/null 2>&1; then
  echo "wine is not installed: install wine64 (and wine32:i386 for 32-bit programs)" >&2
  exit 1
fi
(
  flock 9
  if [ ! -f "$WINEPREFIX/.ready" ]; then
    wine wineboot -i >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.ready"
  fi
) 9>"$build/.wineprefix.lock"
exec wine "$prog" "$@"
