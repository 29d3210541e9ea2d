#!/usr/bin/env bash
# Figures of the loopback servers against their peers, measured in one run and printed as ratios:
#   start to application window (config present, system php, stand-in browser)
#       vs a bare `php -S` accepting its first connection                   goal: at most 1.5x
#       and, for a like-for-like window, vs that php -S plus the same stand-in browser
#       started at its first connection
#   PHP killed -> serving again                                             goal: at most 0.3 s, every time
#   wizard "bilgi", 1 connection, p50 latency vs nginx `return 200`         goal: at most 1.5x
#   wizard "bilgi", 16 and 64 connections, throughput vs nginx, one worker  goal: at least 1.0x, not falling
#   2000 connections that send a POST header and never the body: threads and memory of the
#   wizard's process before, during and after, and when the last of them is ended
# nginx and wrk come from Debian (scripts/kur.sh); both are started and stopped here.
# Usage: bench/sunucu.sh [Linux build folder]
#   KAVLEN_BENCH_YALNIZ=sihirbaz  only the wizard's figures (its server against nginx, and the flood)
#   KAVLEN_BENCH_YALNIZ=baslangic,oldur,bilgi,sel  only the figures named (sihirbaz = bilgi,sel)
set -euo pipefail
cd "$(dirname "$0")/.."
D=${1:-build/linux}
O=$D/bench/sunucu_olcum
P=$D/$(sed -n 's/.*KAVLEN_AYAR_PROGRAM_ADI "\(.*\)".*/\1/p' "$D/uretilen/kavlen_ayar.hpp")
TUR=${KAVLEN_BENCH_TUR:-5}
SURE=${KAVLEN_BENCH_SURE:-5}
is=$(mktemp -d /tmp/kavlen-sunucu-bench.XXXXXX)
nginxPid=
sunPid=
temizle() {
  [ -n "$nginxPid" ] && kill "$nginxPid" 2>/dev/null || true
  exec 3>&- || true
  [ -n "$sunPid" ] && wait "$sunPid" 2>/dev/null || true
  rm -rf "$is"
}
trap temizle EXIT

oran() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
bosPort() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# wrk's figures: the p50 latency in µs, or the requests per second.
p50() { awk '$1 == "50%" { v = $2; if (v ~ /us$/) { sub(/us$/, "", v); print v } else if (v ~ /ms$/) { sub(/ms$/, "", v); print v * 1000 } else { sub(/s$/, "", v); print v * 1000000 } }'; }
hiz() { awk '$1 == "Requests/sec:" { print $2 }'; }
secili() {
  local y=",${KAVLEN_BENCH_YALNIZ:-},"
  y=${y//,sihirbaz,/,bilgi,sel,}
  [ -z "${KAVLEN_BENCH_YALNIZ:-}" ] || [[ "$y" == *",$1,"* ]]
}

# ---- start and restart of the local run
if secili baslangic; then
  read -r biz php phpPencere < <("$O" baslangic "$P" "$TUR")
  ms() { awk -v a="$1" 'BEGIN { printf "%.1f", a * 1000 }'; }
  echo "başlangıç → uygulama penceresi: kavlen $(ms "$biz") ms, yalın php -S ilk bağlantı $(ms "$php") ms, oran $(oran "$biz" "$php")x (hedef <= 1.5)"
  echo "  aynı pencereyle: yalın php -S + ilk bağlantıda açılan sahte tarayıcı $(ms "$phpPencere") ms, oran $(oran "$biz" "$phpPencere")x"
fi
if secili oldur; then
  read -r orta enaz encok < <("$O" oldur "$P" "$TUR")
  echo "PHP öldürüldü → yeniden sunuyor ($TUR kez): ortanca ${orta}s, en kısa ${enaz}s, en uzun ${encok}s (hedef her seferinde <= 0.3 s)"
fi
secili bilgi || secili sel || exit 0

# ---- the wizard's server and nginx, side by side
mkfifo "$is/girdi"
"$O" sun <"$is/girdi" >"$is/sun.txt" &
sunPid=$!
exec 3>"$is/girdi"
for _ in $(seq 100); do [ -s "$is/sun.txt" ] && break; sleep 0.1; done
read -r sport jeton <"$is/sun.txt"
govde=$(curl -s -X POST -H "X-Jeton: $jeton" -H 'Content-Type: application/json' -d '{}' "http://127.0.0.1:$sport/bilgi")
case "$govde" in *'"ok":true'*) ;; *) echo "sihirbaz bilgi vermedi: $govde"; exit 1 ;; esac

if secili bilgi; then
nport=$(bosPort)
mkdir -p "$is/nginx"
cat >"$is/nginx.conf" <<NGINX
worker_processes 1;
daemon off;
master_process off;
pid $is/nginx.pid;
error_log $is/nginx-hata.log;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $is/nginx/govde;
  proxy_temp_path $is/nginx/vekil;
  fastcgi_temp_path $is/nginx/fcgi;
  uwsgi_temp_path $is/nginx/uwsgi;
  scgi_temp_path $is/nginx/scgi;
  keepalive_requests 10000000;
  server {
    listen 127.0.0.1:$nport;
    location / { default_type application/json; return 200 '$govde'; }
  }
}
NGINX
nginx -p "$is/nginx" -c "$is/nginx.conf" &
nginxPid=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$nport/" && break; sleep 0.1; done

cat >"$is/bilgi.lua" <<LUA
wrk.method = "POST"
wrk.body = "{}"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["X-Jeton"] = "$jeton"
LUA
olc() { wrk "$@" -d"${SURE}s" --latency -s "$is/bilgi.lua"; }
bizP50=$(olc -t1 -c1 "http://127.0.0.1:$sport/bilgi" | p50)
esP50=$(olc -t1 -c1 "http://127.0.0.1:$nport/bilgi" | p50)
echo "sihirbaz bilgi, 1 bağlantı, p50: kavlen ${bizP50} µs, nginx ${esP50} µs, oran $(oran "$bizP50" "$esP50")x (hedef <= 1.5)"
for c in 16 64; do
  t=$((c < 4 ? 1 : 4))
  biz=$(olc -t"$t" -c"$c" "http://127.0.0.1:$sport/bilgi" | hiz)
  es=$(olc -t"$t" -c"$c" "http://127.0.0.1:$nport/bilgi" | hiz)
  echo "sihirbaz bilgi, $c bağlantı: kavlen ${biz}/s, nginx tek işçi ${es}/s, oran $(oran "$biz" "$es")x (hedef >= 1.0, bağlantı arttıkça düşmeden)"
done
kill "$nginxPid" 2>/dev/null || true
wait "$nginxPid" 2>/dev/null || true
nginxPid=
fi

# ---- a flood of headers without their body
secili sel || exit 0
read -r gonderilen tutulan is0 is1 b0 b1 bitis is2 b2 b3 < <("$O" sel "$sunPid" "$sport" 2000)
echo "2000 gövdesiz POST başlığı ($gonderilen bağlandı): 1 s sonra açık tutulan $tutulan; iş parçacığı $is0 → $is1 → $is2; bellek $((b0 / 1024)) → $((b1 / 1024)) → $((b2 / 1024)) MiB; sonuncusu ${bitis} s içinde kesildi"
code=$(curl -s -o /dev/null -w '%{http_code}' -X POST -H "X-Jeton: $jeton" -d '{}' "http://127.0.0.1:$sport/bilgi")
echo "selden sonra bilgi: HTTP $code"
