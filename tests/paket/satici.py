#!/usr/bin/env python3
"""Stand-in vendor service on the loopback interface for the update tests.

  satici.py PORT_FILE LOG_FILE INSTALLER VERSION

Announces VERSION as a downloadable update of the installer file and serves that file with its
SHA-256 in X-Content-SHA256; accepts every service code. Every request goes to LOG_FILE as "<path> <json body>". Ends by
itself after two minutes.
"""
import hashlib
import http.server
import json
import os
import sys
import threading

port_dosyasi, kayit, kurulum, surum = sys.argv[1:5]
SURE = 120


class Isleyici(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a):
        pass

    def do_POST(self):
        n = int(self.headers.get("Content-Length") or 0)
        govde = self.rfile.read(n).decode("utf-8", "replace")
        with open(kayit, "a", encoding="utf-8") as f:
            f.write(f"{self.path} {govde}\n")
        with open(kurulum, "rb") as f:
            veri = f.read()
        ozet = hashlib.sha256(veri).hexdigest()
        if self.path == "/api/surum":
            self.json({"ok": True, "guncelleme": True, "surum": surum, "indirilebilir": True,
                       "baslik": "Test güncellemesi", "sha256": ozet})
        elif self.path == "/api/servis-dogrula":
            self.json({"ok": True, "mesaj": "Servis girişi açıldı."})
        elif self.path == "/api/surum-indir":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(veri)))
            self.send_header("X-Content-SHA256", ozet)
            self.end_headers()
            self.wfile.write(veri)
        else:
            self.json({"ok": False, "mesaj": "bilinmeyen uç"})

    def json(self, j):
        b = json.dumps(j).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(b)))
        self.end_headers()
        self.wfile.write(b)


sunucu = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Isleyici)
with open(port_dosyasi + ".yaziliyor", "w") as f:
    f.write(str(sunucu.server_address[1]))
os.replace(port_dosyasi + ".yaziliyor", port_dosyasi)
threading.Timer(SURE, sunucu.shutdown).start()
sunucu.serve_forever()
