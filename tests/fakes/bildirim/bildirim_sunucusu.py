#!/usr/bin/python3
"""Stand-ins of the desktop's session services for the Linux window tests.

  bildirim_sunucusu.py sunucu KAYIT [--izleyici]
      Owns org.freedesktop.Notifications (and with --izleyici also org.kde.StatusNotifierWatcher,
      the panel side of the tray) on the session bus. Every Notify call is appended to KAYIT as
      one JSON line {"tur": "bildirim", ...}; every registered status icon as {"tur": "simge", ...}.
      Prints "HAZIR" once the names are owned.
  bildirim_sunucusu.py ozellik SERVIS YOL OZELLIK
      Prints one property of a status icon (org.kde.StatusNotifierItem) as JSON.
  bildirim_sunucusu.py tikla SERVIS YOL ETIKET
      Clicks the item labelled ETIKET in the icon's menu, as a panel does (com.canonical.dbusmenu).
  bildirim_sunucusu.py eylem KIMLIK
      Emits ActionInvoked(KIMLIK, "default") from the notification service, as a click on it.
"""
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

BILDIRIM = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="Eylem"><arg type="u" direction="in"/></method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>"""

IZLEYICI = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>"""


def sunucu(kayit, izleyici):
    dongu = GLib.MainLoop()
    sayac = [0]
    ogeler = []

    def yaz(satir):
        with open(kayit, "a", encoding="utf-8") as f:
            f.write(json.dumps(satir, ensure_ascii=False) + "\n")

    def bildirim_cagri(baglanti, gonderen, yol, arayuz, yontem, par, cagri):
        if yontem == "Notify":
            uyg, yerine, ikon, baslik, govde, eylemler, ipuclari, sure = par.unpack()
            sayac[0] += 1
            yaz({"tur": "bildirim", "kimlik": sayac[0], "uygulama": uyg, "ikon": ikon, "baslik": baslik,
                 "govde": govde, "eylemler": eylemler})
            cagri.return_value(GLib.Variant("(u)", (sayac[0],)))
        elif yontem == "GetCapabilities":
            cagri.return_value(GLib.Variant("(as)", (["body", "actions"],)))
        elif yontem == "GetServerInformation":
            cagri.return_value(GLib.Variant("(ssss)", ("sahte", "kavlen", "1", "1.2")))
        elif yontem == "Eylem":
            (kimlik,) = par.unpack()
            baglanti.emit_signal(None, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                 "ActionInvoked", GLib.Variant("(us)", (kimlik, "default")))
            cagri.return_value(None)
        else:
            cagri.return_value(None)

    def izleyici_cagri(baglanti, gonderen, yol, arayuz, yontem, par, cagri):
        if yontem == "RegisterStatusNotifierItem":
            (hedef,) = par.unpack()
            servis, nesne = (gonderen, hedef) if hedef.startswith("/") else (hedef, "/StatusNotifierItem")
            ogeler.append(servis + nesne)
            yaz({"tur": "simge", "servis": servis, "yol": nesne})
            baglanti.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                 "StatusNotifierItemRegistered", GLib.Variant("(s)", (servis + nesne,)))
        cagri.return_value(None)

    def izleyici_ozellik(baglanti, gonderen, yol, arayuz, ad):
        if ad == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", ogeler)
        if ad == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    gerekli = [1 + (1 if izleyici else 0)]

    def alindi(baglanti, ad):
        gerekli[0] -= 1
        if gerekli[0] == 0:
            print("HAZIR", flush=True)

    def kaybedildi(baglanti, ad):
        print("AD ALINAMADI " + ad, flush=True)
        dongu.quit()

    def veri_yolu(baglanti, ad):
        bilgi = Gio.DBusNodeInfo.new_for_xml(BILDIRIM)
        baglanti.register_object("/org/freedesktop/Notifications", bilgi.interfaces[0], bildirim_cagri)
        if izleyici:
            ib = Gio.DBusNodeInfo.new_for_xml(IZLEYICI)
            baglanti.register_object("/StatusNotifierWatcher", ib.interfaces[0], izleyici_cagri, izleyici_ozellik)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                     veri_yolu, alindi, kaybedildi)
    if izleyici:
        Gio.bus_own_name(Gio.BusType.SESSION, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE,
                         None, alindi, kaybedildi)
    dongu.run()


def veri_yolu():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def ozellik(servis, yol, ad):
    v = veri_yolu().call_sync(servis, yol, "org.freedesktop.DBus.Properties", "Get",
                              GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", ad)), None,
                              Gio.DBusCallFlags.NONE, 5000, None)
    print(json.dumps(v.unpack()[0], ensure_ascii=False))


def tikla(servis, yol, etiket):
    b = veri_yolu()
    menu = b.call_sync(servis, yol, "org.freedesktop.DBus.Properties", "Get",
                       GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), None,
                       Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    _, duzen = b.call_sync(servis, menu, "com.canonical.dbusmenu", "GetLayout",
                           GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE, 5000, None).unpack()

    def bul(d):
        kimlik, ozellikler, cocuklar = d
        if ozellikler.get("label") == etiket:
            return kimlik
        for c in cocuklar:
            k = bul(c)
            if k is not None:
                return k
        return None

    kimlik = bul(duzen)
    if kimlik is None:
        print("YOK", flush=True)
        sys.exit(1)
    try:
        b.call_sync(servis, menu, "com.canonical.dbusmenu", "Event",
                    GLib.Variant("(isvu)", (kimlik, "clicked", GLib.Variant("i", 0), 0)), None,
                    Gio.DBusCallFlags.NONE, 5000, None)
    except GLib.Error as e:
        # An item that ends the program may end it before the reply is sent: the click was
        # taken all the same (the caller then sees the program end).
        if not Gio.DBusError.is_remote_error(e) or \
                Gio.DBusError.get_remote_error(e) != "org.freedesktop.DBus.Error.NoReply":
            raise
    print("TAMAM", flush=True)


def eylem(kimlik):
    veri_yolu().call_sync("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                          "org.freedesktop.Notifications", "Eylem", GLib.Variant("(u)", (int(kimlik),)), None,
                          Gio.DBusCallFlags.NONE, 5000, None)


if __name__ == "__main__":
    a = sys.argv[1:]
    if a and a[0] == "sunucu":
        sunucu(a[1], "--izleyici" in a)
    elif a and a[0] == "ozellik":
        ozellik(a[1], a[2], a[3])
    elif a and a[0] == "tikla":
        tikla(a[1], a[2], a[3])
    elif a and a[0] == "eylem":
        eylem(a[1])
    else:
        print(__doc__)
        sys.exit(2)
