#!/usr/bin/env bash
# Sizes of what a user downloads, from `make paket`, against the goals and against the
# executable as the compiler leaves it (debug information inside), measured in the same run.
#   stripped MEROX.exe                    goal: at most 3 MB
#   installer without PHP and WebView2   goal: at most 4 MB (a minimal Tauri installer is about
#                                         2-3 MB, an Electron one 80-150 MB)
# Usage: bench/boyut.sh [windows build] [linux build] [package folder]
set -euo pipefail
cd "$(dirname "$0")/.."
W=${1:-build/windows}
L=${2:-build/linux}
P=${3:-build/paket}
. "$W/uretilen/paket.env"
mb() { awk -v b="$1" 'BEGIN { printf "%.2f MB", b / 1000000 }'; }
oran() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
boy() { stat -c %s "$1"; }

exe=$(boy "$W/$PROGRAM_ADI.exe")
# The executable with its debug information put back: what the build made before stripping.
tam=$(mktemp /tmp/kavlen-boyut.XXXXXX)
trap 'rm -f "$tam"' EXIT
x86_64-w64-mingw32-objcopy --remove-section=.gnu_debuglink "$W/$PROGRAM_ADI.exe" "$tam"
ham=$(( $(boy "$tam") + $(boy "$W/$PROGRAM_ADI.exe.debug") ))
kurulum=$(boy "$P/$PROGRAM_ADI-Kurulum-$SURUM.exe")
deb=$(boy "$P/${URUN_KOD}_${SURUM}_amd64.deb")
linux=$(boy "$L/$URUN_KOD")

echo "$PROGRAM_ADI.exe ayıklanmış: $(mb "$exe") (hedef <= 3 MB, hedefe oranı $(oran "$exe" 3000000)x)"
echo "$PROGRAM_ADI.exe hata ayıklama bilgisiyle: yaklaşık $(mb "$ham"); ayıklanmış olan bunun $(oran "$exe" "$ham")x'i"
echo "kurulum $PROGRAM_ADI-Kurulum-$SURUM.exe: $(mb "$kurulum") (hedef <= 4 MB, hedefe oranı $(oran "$kurulum" 4000000)x; Tauri ~2-3 MB, Electron 80-150 MB)"
echo "Debian paketi ${URUN_KOD}_${SURUM}_amd64.deb: $(mb "$deb"); Linux programı ayıklanmış $(mb "$linux")"
[ "$exe" -le 3000000 ] && [ "$kurulum" -le 4000000 ]
