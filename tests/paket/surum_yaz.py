#!/usr/bin/env python3
"""surum_yaz.py IN OUT OLD NEW: the program with its version text OLD replaced by NEW (the
same length), so a package test can install a genuinely newer build of the same code."""
import sys

giris, cikis, eski, yeni = sys.argv[1:5]
d = open(giris, "rb").read()
if len(eski) != len(yeni) or d.count(eski.encode()) != 1:
    sys.exit(f"{giris}: the version text {eski!r} is not there exactly once, or {yeni!r} differs in length")
for k in ("ascii", "utf-16-le"):
    d = d.replace(eski.encode(k), yeni.encode(k))
open(cikis, "wb").write(d)
