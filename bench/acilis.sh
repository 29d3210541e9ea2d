#!/usr/bin/env bash
# Start figures of the embedded window (bench/acilis_olcum.cpp) on a display of their own.
# Usage: bench/acilis.sh [Linux build folder]   (KAVLEN_BENCH_TUR rounds, default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
D=${1:-build/linux}
P=$D/$(sed -n 's/.*KAVLEN_AYAR_PROGRAM_ADI "\(.*\)".*/\1/p' "$D/uretilen/kavlen_ayar.hpp")
# Accessibility's bus is started by GTK on demand; neither contender needs it.
export NO_AT_BRIDGE=1 GTK_A11Y=none
exec sh tests/gtk/ekranda.sh "$D/bench/acilis_olcum" "$P" "$D/bench/webkit_gosterici" . 2>/dev/null
