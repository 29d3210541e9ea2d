#!/usr/bin/env bash
# Pictures of the installer's welcome and finish pages as a person sees them, for a look at the
# texts and the product's picture: the installer run under Wine in a prefix of its own on a
# display of its own (xvfb-run), Enter on the welcome page, the finish page after the copy.
#   tests/paket/kurulum_ekrani.sh <installer.exe> <output folder>
# Not part of make test: it only makes pictures, and fails when a page does not appear.
set -uo pipefail
kurulum=$(realpath "$1")
cikti=$(realpath -m "$2")
mkdir -p "$cikti"
is=$(mktemp -d)
trap 'WINEPREFIX="$is/p" wineserver -k 2>/dev/null; rm -rf "$is"' EXIT
cat >"$is/cek.sh" <<SON
export WINEPREFIX="$is/p" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1; wineserver -w
wine "$kurulum" >/dev/null 2>&1 &
for i in \$(seq 1 120); do xdotool search --name "Kurulumu" >/dev/null 2>&1 && break; sleep 0.5; done
id=\$(xdotool search --name "Kurulumu" | head -1)
[ -n "\$id" ] || { echo "kurulum penceresi açılmadı" >&2; exit 1; }
sleep 3
import -window root "$cikti/kurulum-karsilama.png"
xdotool windowfocus --sync "\$id" 2>/dev/null; xdotool key Return
sleep 12
import -window root "$cikti/kurulum-bitis.png"
SON
xvfb-run -a -s "-screen 0 1024x768x24" bash "$is/cek.sh" || exit 1
echo "$cikti/kurulum-karsilama.png $cikti/kurulum-bitis.png"
