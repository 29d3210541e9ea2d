#!/usr/bin/env bash
# Runs the benchmarks against the peer tools in one run and prints ratios.
#   download + verify of 100 MiB vs `curl | tee | openssl dgst -sha256`   (goal: at least 0.9x)
#   unpacking a PHP-shaped archive vs `bsdtar -xf`                        (goal: at most 1.0x)
#   resident memory growth of a download, 20 MiB and 100 MiB              (goal: under 2 MiB)
# Usage: bench/calistir.sh [kavlen_bench program]
set -euo pipefail
cd "$(dirname "$0")/.."
B=${1:-build/bench/kavlen_bench}
TUR=${KAVLEN_BENCH_TUR:-5}
is=$(mktemp -d /tmp/kavlen-bench.XXXXXX)
sunucuPid=
temizle() {
  [ -n "$sunucuPid" ] && kill "$sunucuPid" 2>/dev/null || true
  rm -rf "$is"
}
trap temizle EXIT

simdi() { date +%s.%N; }
enIyi() { sort -g | head -1; }
oran() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# ---- download + verify
head -c $((100 * 1024 * 1024)) /dev/urandom >"$is/veri100"
head -c $((20 * 1024 * 1024)) "$is/veri100" >"$is/veri20"
ozet100=$(openssl dgst -sha256 -r "$is/veri100" | cut -d' ' -f1)
ozet20=$(openssl dgst -sha256 -r "$is/veri20" | cut -d' ' -f1)
exec 3> >("$B" sunucu "$is/veri100" >"$is/port100")
sunucuPid=$!
for _ in $(seq 100); do [ -s "$is/port100" ] && break; sleep 0.1; done
adres="http://127.0.0.1:$(cat "$is/port100")/veri"

esler=(); bizler=()
for _ in $(seq "$TUR"); do
  b=$(simdi)
  curl -s "$adres" | tee "$is/es.bin" | openssl dgst -sha256 >/dev/null
  esler+=("$(awk -v a="$b" -v c="$(simdi)" 'BEGIN { print c - a }')")
  read -r t _ < <("$B" indir "$adres" "$is/biz.bin" "$ozet100")
  bizler+=("$t")
done
es=$(printf '%s\n' "${esler[@]}" | enIyi)
biz=$(printf '%s\n' "${bizler[@]}" | enIyi)
echo "indirme+doğrulama 100 MiB: curl|tee|openssl ${es}s, kavlen ${biz}s, hız oranı $(oran "$es" "$biz")x (hedef >= 0.9)"

read -r _ bellek100 < <("$B" indir "$adres" "$is/biz.bin" "$ozet100")
exec 3>&-
wait "$sunucuPid" 2>/dev/null || true
exec 3> >("$B" sunucu "$is/veri20" >"$is/port20")
sunucuPid=$!
for _ in $(seq 100); do [ -s "$is/port20" ] && break; sleep 0.1; done
read -r _ bellek20 < <("$B" indir "http://127.0.0.1:$(cat "$is/port20")/veri" "$is/biz20.bin" "$ozet20")
exec 3>&-
wait "$sunucuPid" 2>/dev/null || true
sunucuPid=
echo "indirme bellek artışı: 20 MiB için $((bellek20 / 1024)) KiB, 100 MiB için $((bellek100 / 1024)) KiB (hedef < 2048 KiB)"
rm -f "$is"/veri* "$is"/*.bin

# ---- unpacking
read -r adet boy < <("$B" paket "$is/php-8.3.0-nts-Win32-vs16-x64.zip")
esler=(); bizler=()
for _ in $(seq "$TUR"); do
  rm -rf "$is/es" "$is/biz"; mkdir "$is/es"
  b=$(simdi)
  bsdtar -xf "$is/php-8.3.0-nts-Win32-vs16-x64.zip" -C "$is/es"
  esler+=("$(awk -v a="$b" -v c="$(simdi)" 'BEGIN { print c - a }')")
  bizler+=("$("$B" ac "$is/php-8.3.0-nts-Win32-vs16-x64.zip" "$is/biz")")
done
diff -r "$is/es" "$is/biz" >/dev/null || { echo "açılan içerik bsdtar ile aynı değil"; exit 1; }
es=$(printf '%s\n' "${esler[@]}" | enIyi)
biz=$(printf '%s\n' "${bizler[@]}" | enIyi)
echo "açma ($adet girdi, $((boy / 1048576)) MiB): bsdtar ${es}s, kavlen ${biz}s, süre oranı $(oran "$biz" "$es")x (hedef <= 1.0)"
