#!/usr/bin/env python3
"""Draws resources/kavlen.ico, resources/ikon-512.png and resources/ikon-128.png from resources/ikon.svg.

The results are committed, so a build never needs this script; run it after changing
the drawing. Needs rsvg-convert (Debian librsvg2-bin, installed by scripts/kur.sh).

The icon holds 32-bit images of 16, 24, 32, 48, 64, 128 and 256 px: the small ones as
BGRA bitmaps (every Windows version and Wine read them), the 256 px one as PNG.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

BOYUTLAR = (16, 24, 32, 48, 64, 128, 256)
# From this size on an entry is stored as PNG; smaller ones as bitmaps.
PNG_ESIGI = 256
BUYUK = 512
# The Linux window's own icon: the window manager's lists and title bars need no more, and the
# window sends every pixel of it to the display when it is first shown.
PENCERE = 128

KOK = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
KAYNAK = os.path.join(KOK, "resources", "ikon.svg")
ICO = os.path.join(KOK, "resources", "kavlen.ico")
PNG512 = os.path.join(KOK, "resources", "ikon-512.png")
PNG128 = os.path.join(KOK, "resources", "ikon-128.png")


def ciz(boyut, hedef):
    subprocess.run(["rsvg-convert", "-w", str(boyut), "-h", str(boyut), "-f", "png", "-o", hedef, KAYNAK],
                   check=True)


def png_parcalari(veri):
    if veri[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("PNG değil")
    i = 8
    while i < len(veri):
        (uzunluk,) = struct.unpack(">I", veri[i:i + 4])
        tur = veri[i + 4:i + 8]
        yield tur, veri[i + 8:i + 8 + uzunluk]
        i += 12 + uzunluk


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def png_rgba(veri):
    """Rows of RGBA bytes, top row first, of an 8-bit RGBA non-interlaced PNG."""
    genislik = yukseklik = None
    sikisik = b""
    for tur, icerik in png_parcalari(veri):
        if tur == b"IHDR":
            genislik, yukseklik, derinlik, renk, _, _, gecisli = struct.unpack(">IIBBBBB", icerik)
            if derinlik != 8 or renk != 6 or gecisli:
                raise ValueError("yalnız 8 bit RGBA, geçişsiz PNG okunur")
        elif tur == b"IDAT":
            sikisik += icerik
    ham = zlib.decompress(sikisik)
    adim = genislik * 4
    satirlar = []
    onceki = bytearray(adim)
    i = 0
    for _ in range(yukseklik):
        filtre = ham[i]
        satir = bytearray(ham[i + 1:i + 1 + adim])
        i += 1 + adim
        for x in range(adim):
            a = satir[x - 4] if x >= 4 else 0
            b = onceki[x]
            c = onceki[x - 4] if x >= 4 else 0
            if filtre == 1:
                satir[x] = (satir[x] + a) & 0xFF
            elif filtre == 2:
                satir[x] = (satir[x] + b) & 0xFF
            elif filtre == 3:
                satir[x] = (satir[x] + ((a + b) >> 1)) & 0xFF
            elif filtre == 4:
                satir[x] = (satir[x] + paeth(a, b, c)) & 0xFF
            elif filtre != 0:
                raise ValueError("bilinmeyen PNG süzgeci")
        satirlar.append(bytes(satir))
        onceki = satir
    return genislik, yukseklik, satirlar


def bmp_girdisi(png):
    """An icon bitmap: BITMAPINFOHEADER (double height), BGRA rows bottom-up, then the AND mask."""
    g, y, satirlar = png_rgba(png)
    baslik = struct.pack("<IiiHHIIiiII", 40, g, 2 * y, 1, 32, 0, 0, 0, 0, 0, 0)
    renkler = bytearray()
    maske = bytearray()
    maske_adimi = ((g + 31) // 32) * 4
    for satir in reversed(satirlar):
        bitler = bytearray(maske_adimi)
        for x in range(g):
            r, gr, b, a = satir[4 * x:4 * x + 4]
            renkler += bytes((b, gr, r, a))
            if a == 0:
                bitler[x // 8] |= 0x80 >> (x % 8)
        maske += bitler
    return baslik + bytes(renkler) + bytes(maske)


def ico_yaz(girdiler, hedef):
    """girdiler: (size, bytes) pairs. ICONDIR, ICONDIRENTRY table, then the images."""
    bas = struct.pack("<HHH", 0, 1, len(girdiler))
    konum = 6 + 16 * len(girdiler)
    tablo = b""
    govde = b""
    for boyut, veri in girdiler:
        b = 0 if boyut >= 256 else boyut  # 256 is written as 0
        tablo += struct.pack("<BBBBHHII", b, b, 0, 0, 1, 32, len(veri), konum)
        govde += veri
        konum += len(veri)
    with open(hedef + ".yeni", "wb") as f:
        f.write(bas + tablo + govde)
    os.replace(hedef + ".yeni", hedef)


def main():
    girdiler = []
    with tempfile.TemporaryDirectory() as gecici:
        for boyut in BOYUTLAR:
            yol = os.path.join(gecici, f"{boyut}.png")
            ciz(boyut, yol)
            with open(yol, "rb") as f:
                png = f.read()
            girdiler.append((boyut, png if boyut >= PNG_ESIGI else bmp_girdisi(png)))
        ico_yaz(girdiler, ICO)
        for boyut, hedef in ((BUYUK, PNG512), (PENCERE, PNG128)):
            ciz(boyut, hedef + ".yeni")
            os.replace(hedef + ".yeni", hedef)
    print(f"{os.path.relpath(ICO, KOK)}: {', '.join(str(b) for b in BOYUTLAR)} px")
    for boyut, hedef in ((BUYUK, PNG512), (PENCERE, PNG128)):
        print(f"{os.path.relpath(hedef, KOK)}: {boyut} px")
    return 0


if __name__ == "__main__":
    sys.exit(main())
