#!/usr/bin/env bash
# Runs a command (a Windows test program under Wine) beside a CUPS daemon of its own: loopback
# port, configuration and spool in a temporary folder, one raw default queue "Fis" whose device
# is a listener keeping each job as <folder>/Fis-<n>. Wine's printing reaches it through
# CUPS_SERVER; the folder is given as KAVLEN_TEST_IS_KLASORU. No system daemon is touched.
#   cups_wine.sh COMMAND [ARGUMENTS...]
set -euo pipefail
k=$(mktemp -d /tmp/kavlen-cups-wine.XXXXXX)
chmod 755 "$k"
mkdir -p "$k/etc/ppd" "$k/spool" "$k/cache" "$k/state" "$k/log" "$k/isler"
cupsd_pid=
dinleyici_pid=
bitir() {
  [ -n "$cupsd_pid" ] && kill -9 "$cupsd_pid" 2>/dev/null || true
  [ -n "$dinleyici_pid" ] && kill "$dinleyici_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$k"
}
trap bitir EXIT

bos_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# The device: each connection is one job, written whole before it is named.
python3 - "$k/isler" "$k/dinleyici.port" <<'PY' &
import os, socket, sys
klasor, port_dosyasi = sys.argv[1], sys.argv[2]
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(16)
with open(port_dosyasi + ".tmp", "w") as f:
    f.write(str(s.getsockname()[1]))
os.rename(port_dosyasi + ".tmp", port_dosyasi)
n = 0
while True:
    c, _ = s.accept()
    veri = b""
    while True:
        b = c.recv(65536)
        if not b:
            break
        veri += b
    c.close()
    n += 1
    ad = os.path.join(klasor, "Fis-%d" % n)
    with open(ad + ".tmp", "wb") as f:
        f.write(veri)
    os.rename(ad + ".tmp", ad)
PY
dinleyici_pid=$!
for _ in $(seq 200); do [ -s "$k/dinleyici.port" ] && break; sleep 0.02; done
[ -s "$k/dinleyici.port" ] || { echo "dinleyici başlamadı" >&2; exit 1; }

port=$(bos_port)
cat >"$k/etc/cups-files.conf" <<EOC
ServerRoot $k/etc
RequestRoot $k/spool
CacheDir $k/cache
StateDir $k/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
ErrorLog $k/log/error_log
AccessLog $k/log/access_log
PageLog $k/log/page_log
FileDevice No
EOC
cat >"$k/etc/cupsd.conf" <<EOC
Listen 127.0.0.1:$port
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOC
cat >"$k/etc/printers.conf" <<EOC
<DefaultPrinter Fis>
DeviceURI socket://127.0.0.1:$(cat "$k/dinleyici.port")/?snmp=false
State Idle
Accepting Yes
Shared No
ErrorPolicy abort-job
</DefaultPrinter>
EOC
/usr/sbin/cupsd -f -c "$k/etc/cupsd.conf" -s "$k/etc/cups-files.conf" &
cupsd_pid=$!
for _ in $(seq 500); do (echo >/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break; sleep 0.02; done

export CUPS_SERVER=127.0.0.1:$port
export CUPS_SERVERROOT=$k/etc
export KAVLEN_TEST_IS_KLASORU=$k/isler
unset LPDEST PRINTER
set +e
"$@"
durum=$?
set -e
[ $durum -eq 0 ] || cat "$k/log/error_log" >&2 2>/dev/null || true
exit $durum
