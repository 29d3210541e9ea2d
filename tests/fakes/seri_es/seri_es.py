#!/usr/bin/python3
"""Serial peer for the Windows serial tests under Wine.

Creates a pseudo-terminal, links its slave as the prefix's dosdevices/comN, and answers
line commands arriving on the master side:
  AYAR <tag>       write the line settings the port was given to <folder>/ayar-<tag>.json,
                   then answer "TAMAM <tag>\r\n"
  YANKI <text>     answer "<text>\r\n"
  SONRA <ms> <t>   send "<t>" after <ms> milliseconds (data arriving while the port is shut)
Ends when <folder>/bitir appears or the folder goes, on "BITIR", or after a minute and a
half; then it writes <folder>/bitti.
"""
import fcntl, json, os, select, signal, sys, termios, time, tty

BAGLANTI, KLASOR = sys.argv[1], sys.argv[2]
SURE = 90.0

ana, uc = os.openpty()
uc_yolu = os.ttyname(uc)
# Make the slave our own controlling terminal, so the Wine server, which opens it without
# O_NOCTTY, does not take it and get a hang-up when we close the master.
signal.signal(signal.SIGHUP, signal.SIG_IGN)
try:
    os.setsid()
    fcntl.ioctl(uc, termios.TIOCSCTTY, 0)
except OSError:
    pass
tty.setraw(uc)  # the slave stays open here, so the master never sees a hang-up between opens
try:
    os.unlink(BAGLANTI)
except FileNotFoundError:
    pass
os.symlink(uc_yolu, BAGLANTI)


def dosya_yaz(ad, metin):
    gecici = os.path.join(KLASOR, ad + ".yaziliyor")
    with open(gecici, "w") as f:
        f.write(metin)
    os.replace(gecici, os.path.join(KLASOR, ad))


HIZLAR = {getattr(termios, ad): int(ad[1:]) for ad in dir(termios) if ad.startswith("B") and ad[1:].isdigit()}


def ayar():
    iflag, oflag, cflag, lflag, ispeed, ospeed, cc = termios.tcgetattr(ana)
    return {
        "ispeed": HIZLAR.get(ispeed, -1), "ospeed": HIZLAR.get(ospeed, -1),
        "cstopb": bool(cflag & termios.CSTOPB), "parodd": bool(cflag & termios.PARODD),
        "crtscts": bool(cflag & termios.CRTSCTS), "cread": bool(cflag & termios.CREAD),
        "ixon": bool(iflag & termios.IXON), "ixoff": bool(iflag & termios.IXOFF),
        "icrnl": bool(iflag & termios.ICRNL), "istrip": bool(iflag & termios.ISTRIP),
        "icanon": bool(lflag & termios.ICANON), "echo": bool(lflag & termios.ECHO),
        "isig": bool(lflag & termios.ISIG), "opost": bool(oflag & termios.OPOST),
    }


dosya_yaz("hazir", uc_yolu)
bitis = time.monotonic() + SURE
tampon = b""
bekleyen = []  # (time, bytes)
try:
    while (time.monotonic() < bitis and os.path.isdir(KLASOR)
           and not os.path.exists(os.path.join(KLASOR, "bitir"))):
        simdi = time.monotonic()
        for z, v in [b for b in bekleyen if b[0] <= simdi]:
            os.write(ana, v)
        bekleyen = [b for b in bekleyen if b[0] > simdi]
        if not select.select([ana], [], [], 0.05)[0]:
            continue
        try:
            tampon += os.read(ana, 4096)
        except OSError:
            time.sleep(0.05)
            continue
        while b"\n" in tampon:
            satir, tampon = tampon.split(b"\n", 1)
            komut, _, arg = satir.decode("latin-1").rstrip("\r").partition(" ")
            if komut == "AYAR":
                dosya_yaz("ayar-" + arg + ".json", json.dumps(ayar()))
                os.write(ana, ("TAMAM " + arg + "\r\n").encode())
            elif komut == "YANKI":
                os.write(ana, arg.encode("latin-1") + b"\r\n")
            elif komut == "SONRA":
                ms, _, metin = arg.partition(" ")
                bekleyen.append((time.monotonic() + int(ms) / 1000.0, metin.encode("latin-1")))
            elif komut == "BITIR":
                bitis = 0
finally:
    # A later peer may own the link by now; remove only our own.
    try:
        if os.readlink(BAGLANTI) == uc_yolu:
            os.unlink(BAGLANTI)
    except OSError:
        pass
    try:
        dosya_yaz("bitti", "1")
    except OSError:
        pass
