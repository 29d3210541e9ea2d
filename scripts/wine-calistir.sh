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
exec wine "$prog" "$@"
