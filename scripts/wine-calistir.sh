#!/usr/bin/env bash
# Runs a Windows program under Wine with one prefix per build folder and no network
# installs (no Mono, no Gecko). Used as CMake's cross-compiling emulator.
set -u
prog="$1"; shift
kok=$(cd "$(dirname "$prog")" && pwd)
while [ "$kok" != "/" ] && [ ! -f "$kok/CMakeCache.txt" ]; do kok=$(dirname "$kok"); done
[ -f "$kok/CMakeCache.txt" ] || kok=$(cd "$(dirname "$prog")" && pwd)
export WINEPREFIX="${WINEPREFIX:-$kok/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  ( flock 9; [ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1; wineserver -w; } ) 9>"$kok/.wine.kilit"
fi
# A crashing test program must end, not wait in an attached debugger. Xvfb runs no window
# manager: a window left to one makes Wine wait up to two seconds for it at every hide, so
# Wine manages the windows itself.
if [ ! -f "$WINEPREFIX/.ayarlar-tamam" ]; then
  ( flock 9
    if [ ! -f "$WINEPREFIX/.ayarlar-tamam" ]; then
      wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
      touch "$WINEPREFIX/.ayarlar-tamam"
    fi ) 9>"$kok/.wine.kilit"
fi
if [ -z "${DISPLAY:-}" ] && [ -S /tmp/.X11-unix/X99 ]; then export DISPLAY=:99; fi
# A program Wine did not start at all (not one line of output, a failure within two seconds: seen
# about once in a few hundred starts on a loaded machine) is started once more. The output goes
# to a file, never a pipe: Wine's background programs inherit it and would hold a pipe open
# after the test ended. tail shows it as it comes, so a program that hangs still shows what it
# printed.
cikti=$(mktemp)
trap 'rm -f "$cikti"' EXIT
calistir() {
  : >"$cikti"
  wine "$prog" "$@" >"$cikti" 2>&1 </dev/null &
  local pid=$!
  tail -s 0.05 --pid="$pid" -f "$cikti"
  wait "$pid"
}
bas=$(date +%s%N)
calistir "$@"
kod=$?
if [ "$kod" -ne 0 ] && [ ! -s "$cikti" ] && [ $(( ($(date +%s%N) - bas) / 1000000 )) -lt 2000 ]; then
  echo "wine-calistir.sh: $prog did not start (exit $kod); starting it once more" >&2
  calistir "$@"
  kod=$?
fi
exit "$kod"
