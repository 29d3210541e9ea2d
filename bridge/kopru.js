// Desktop bridge: runs at the creation of every document of the host's window.
(function () {
  "use strict";
  // A second injection into the same document must leave the first one alone.
  if (window.__kavlen) return;

  var SURE = 15000;           // reply limit of one request, ms
  // A print answers when the spooler has the job, after the ones queued before it: a page
  // of a long list takes longer than any other request.
  var YAZDIRMA_SURESI = 120000;
  var IZIN_ANAHTARI = "kavlenSeriPort";
  var GORUNUM_GECIKMESI = 120; // the host's "tamekran" event lands before this, ms

  var urun = window.__kavlenUrun || {};
  var sira = 0;
  var bekleyen = new Map();
  var acik = new Map();
  var nesne = new Map();
  var sonSayi = -1;
  var tamEkr = false;
  var kiosk = false;

  // The host's message channel, the one place that knows the web view: WebView2 takes the
  // object itself; on WebKitGTK the text goes as a DOM event to the host's relay, which runs in
  // a script world of its own so that the page's frames cannot reach the host directly.
  var belge = document;
  var Olay = window.CustomEvent;
  function gonder(m) {
    var w = window;
    if (w.chrome && w.chrome.webview && typeof w.chrome.webview.postMessage === "function") {
      w.chrome.webview.postMessage(m);
    } else {
      belge.dispatchEvent(new Olay("kavlen:ileti", { detail: JSON.stringify(m) }));
    }
  }

  function gonderSessiz(m) {
    try { gonder(m); } catch (e) { /* no transport: lost */ }
  }

  function hostHatasi(metin) {
    var t = typeof metin === "string" && metin !== "" ? metin : "Hata";
    return new DOMException(t, t.indexOf("InvalidState") >= 0 ? "InvalidStateError" : "NetworkError");
  }

  function cagir(t, v) {
    return new Promise(function (coz, red) {
      var n = ++sira;
      // The limit's timer goes with the reply: thousands of spent timers slowed every later call.
      var zaman = setTimeout(function () {
        if (!bekleyen.has(n)) return;
        bekleyen.delete(n);
        red(new DOMException("Yanıt alınamadı", "NetworkError"));
      }, t === "yazdir" || t === "yazici.ham" ? YAZDIRMA_SURESI : SURE);
      bekleyen.set(n, { coz: coz, red: red, zaman: zaman });
      var m = { t: t, n: n };
      if (v) Object.keys(v).forEach(function (a) { m[a] = v[a]; });
      gonderSessiz(m);
    });
  }

  // ---- serial ports --------------------------------------------------------------------

  function izinler() {
    try {
      var l = JSON.parse(localStorage.getItem(IZIN_ANAHTARI) || "[]");
      return Array.isArray(l) ? l : [];
    } catch (e) {
      return [];
    }
  }

  function izinEkle(ad) {
    try {
      var l = izinler();
      if (l.indexOf(ad) < 0) {
        l.push(ad);
        localStorage.setItem(IZIN_ANAHTARI, JSON.stringify(l));
      }
    } catch (e) { /* storage refused: the choice is not remembered */ }
  }

  function baytlar(parca) {
    return parca instanceof Uint8Array ? parca : new Uint8Array(parca);
  }

  class SeriPort extends EventTarget {
    constructor(ad) {
      super();
      this._ad = ad;
      this._k = 0;
      this._ctl = null;
      this.readable = null;
      this.writable = null;
    }

    getInfo() {
      return { kavlenPort: this._ad };
    }

    async open(o) {
      if (this._k) throw new DOMException("The port is already open.", "InvalidStateError");
      o = o || {};
      var k = await cagir("seri.ac", {
        port: this._ad,
        baud: o.baudRate || 9600,
        veri: o.dataBits || 8,
        parite: o.parity || "none",
        dur: o.stopBits || 1
      });
      var p = this;
      p._k = k;
      acik.set(k, p);
      p.readable = new ReadableStream({
        start: function (ctl) { p._ctl = ctl; }
      });
      p.writable = new WritableStream({
        write: function (parca) {
          var b = baytlar(parca);
          var s = "";
          for (var i = 0; i < b.length; i++) s += String.fromCharCode(b[i]);
          return cagir("seri.yaz", { k: k, b64: btoa(s) });
        }
      });
    }

    _sifirla() {
      acik.delete(this._k);
      this._k = 0;
      this._ctl = null;
      this.readable = null;
      this.writable = null;
    }

    async close() {
      if (!this._k) return;
      var k = this._k;
      try { if (this._ctl) this._ctl.close(); } catch (e) { /* already closed or errored */ }
      this._sifirla();
      try { await cagir("seri.kapat", { k: k }); } catch (e) { /* the host forgets it anyway */ }
    }
  }

  function portAl(ad) {
    var p = nesne.get(ad);
    if (!p) {
      p = new SeriPort(ad);
      nesne.set(ad, p);
    }
    return p;
  }

  async function liste() {
    var l = await cagir("seri.liste");
    return Array.isArray(l) ? l : [];
  }

  function dugme(metin) {
    var b = document.createElement("button");
    b.type = "button";
    b.textContent = metin;
    return b;
  }

  // Port chooser overlay; resolves with the chosen name, or undefined when cancelled.
  function secici(l) {
    return new Promise(function (coz) {
      var ort = document.createElement("div");
      ort.id = "kavlen-secici";
      ort.style.cssText = "position:fixed;inset:0;background:rgba(15,23,42,.55);z-index:2147483647;" +
        "display:flex;align-items:center;justify-content:center;font:15px system-ui,'Segoe UI',sans-serif";
      var kart = document.createElement("div");
      kart.style.cssText = "background:#fff;color:#0f172a;border-radius:14px;padding:20px;min-width:340px;" +
        "max-width:90vw;box-shadow:0 20px 60px rgba(0,0,0,.3)";
      var baslik = document.createElement("div");
      baslik.style.cssText = "font-weight:bold;font-size:17px";
      baslik.textContent = "Terazi / seri cihaz seçin";
      var acikla = document.createElement("div");
      acikla.style.cssText = "color:#64748b;margin:6px 0 10px";
      acikla.textContent = "Cihazın bağlı olduğu portu seçin. Seçim hatırlanır.";
      kart.appendChild(baslik);
      kart.appendChild(acikla);
      function bitir(sonuc) {
        if (ort.parentNode) ort.parentNode.removeChild(ort);
        coz(sonuc);
      }
      l.forEach(function (b) {
        var d = document.createElement("button");
        d.type = "button";
        d.setAttribute("data-port", String(b.ad));
        d.style.cssText = "display:block;width:100%;text-align:left;padding:12px 14px;margin:6px 0;" +
          "border:1px solid #e2e8f0;border-radius:10px;background:#f8fafc;cursor:pointer;font:inherit;color:inherit";
        var ad = document.createElement("b");
        ad.textContent = String(b.ad);
        d.appendChild(ad);
        if (b.aciklama) {
          var ac = document.createElement("div");
          ac.style.cssText = "font-size:13px;color:#64748b";
          ac.textContent = String(b.aciklama);
          d.appendChild(ac);
        }
        d.addEventListener("click", function () { bitir(b.ad); });
        kart.appendChild(d);
      });
      var vaz = dugme("Vazgeç");
      vaz.setAttribute("data-e", "vazgec");
      vaz.style.cssText = "border:0;background:none;color:#64748b;margin-top:8px;cursor:pointer;font:inherit";
      vaz.addEventListener("click", function () { bitir(undefined); });
      kart.appendChild(vaz);
      ort.appendChild(kart);
      (document.body || document.documentElement).appendChild(ort);
    });
  }

  var seri = new EventTarget();
  seri.getPorts = async function () {
    var l = await liste();
    var izin = izinler();
    return l.filter(function (b) { return izin.indexOf(b.ad) >= 0; })
      .map(function (b) { return portAl(b.ad); });
  };
  seri.requestPort = async function () {
    var l = await liste();
    if (l.length === 0) {
      throw new DOMException("No port selected by the user. Bağlı seri cihaz bulunamadı.", "NotFoundError");
    }
    var ad = l.length === 1 ? l[0].ad : await secici(l);
    if (ad === undefined) throw new DOMException("No port selected by the user.", "NotFoundError");
    izinEkle(ad);
    return portAl(ad);
  };

  try {
    Object.defineProperty(Navigator.prototype, "serial", {
      configurable: true,
      get: function () { return seri; }
    });
  } catch (e) { /* the page keeps working without serial ports */ }

  // ---- mail links ----------------------------------------------------------------------

  document.addEventListener("click", function (e) {
    var a = e.target && e.target.closest ? e.target.closest('a[href^="mailto:"]') : null;
    if (!a) return;
    var href = a.getAttribute("href");
    e.preventDefault();
    gonderSessiz({ t: "dis", url: href });
  }, true);

  // ---- notifications -------------------------------------------------------------------

  class Bildirim extends EventTarget {
    constructor(baslik, o) {
      super();
      o = o || {};
      this.title = baslik === undefined ? "" : String(baslik);
      this.body = o.body === undefined ? "" : String(o.body);
      this.tag = o.tag === undefined ? "" : String(o.tag);
      this.onclick = null;
      this.onclose = null;
      this.onshow = null;
      this.onerror = null;
      gonderSessiz({ t: "bildirim", baslik: this.title, govde: this.body });
      var b = this;
      setTimeout(function () {
        try { if (typeof b.onshow === "function") b.onshow(new Event("show")); } catch (e) { /* page handler */ }
      }, 0);
    }
    close() { /* the system notification closes by itself */ }
    static get permission() { return "granted"; }
    static requestPermission(cb) {
      if (typeof cb === "function") cb("granted");
      return Promise.resolve("granted");
    }
  }

  try {
    window.Notification = Bildirim;
  } catch (e) { /* keep the page's own */ }

  // ---- unread count from the title -----------------------------------------------------

  function baslikIzle() {
    var m = /^\((\d+)\)/.exec(document.title || "");
    var sayi = m ? parseInt(m[1], 10) : 0;
    if (sayi === sonSayi) return;
    sonSayi = sayi;
    gonderSessiz({ t: "okunmamis", n: sayi });
  }

  // ---- app mode: public site pages lead to the application -----------------------------

  try {
    if (window.top === window && urun.kok && urun.baslangic) {
      var K = new URL(urun.kok);
      var yol = location.pathname;
      if (location.host === K.host &&
          (yol === "/" || yol === "/index.php" || yol === "/site" || yol.indexOf("/site/") === 0)) {
        location.replace(K.origin + "/" + urun.baslangic);
      }
    }
  } catch (e) { /* an unparsable root leaves the page as it is */ }

  // ---- style, top bar, settings dialog -------------------------------------------------

  var STIL = [
    "#kavlen-ust{position:fixed;top:0;left:50%;transform:translate(-50%,-110%);transition:transform .18s ease;",
    "z-index:2147483646;background:#111827;color:#fff;font:13px system-ui,'Segoe UI',sans-serif;",
    "border-radius:0 0 10px 10px;box-shadow:0 6px 24px rgba(0,0,0,.35);display:flex;gap:4px;padding:6px}",
    "#kavlen-ust.acik{transform:translate(-50%,0)}",
    "#kavlen-ust button,.kavlen-ayar button{white-space:nowrap;border:0;border-radius:7px;padding:8px 12px;",
    "background:#1f2937;color:#fff;font:inherit;cursor:pointer}",
    "#kavlen-ust button:hover{background:#374151}",
    "#kavlen-ayar-ort{position:fixed;inset:0;z-index:2147483647;background:rgba(15,23,42,.45);display:flex;",
    "align-items:center;justify-content:center;font:14px/1.4 system-ui,'Segoe UI',sans-serif}",
    ".kavlen-ayar{background:#fff;color:#111827;width:min(440px,92vw);border-radius:14px;",
    "box-shadow:0 24px 64px rgba(0,0,0,.35);overflow:hidden}",
    ".kavlen-ayar h2{margin:0;padding:16px 20px;font-size:16px;border-bottom:1px solid #e5e7eb}",
    ".kavlen-ayar h2 small{display:block;font-size:12px;font-weight:normal;color:#6b7280}",
    ".kavlen-ayar .s{display:flex;align-items:center;justify-content:space-between;gap:12px;padding:14px 20px;",
    "border-bottom:1px solid #f3f4f6}",
    ".kavlen-ayar .s small{display:block;font-size:12px;color:#6b7280}",
    ".kavlen-ayar .alt{text-align:right;background:#f9fafb;padding:12px 20px}",
    ".kavlen-ayar button.ana{background:#e21e26}",
    ".kavlen-ayar button.ikincil{background:#e5e7eb;color:#111827}",
    ".kavlen-ayar button:disabled{opacity:.6;cursor:default}",
    ".kavlen-ayar input[type=checkbox]{appearance:none;-webkit-appearance:none;position:relative;flex:none;",
    "width:42px;height:24px;border-radius:12px;background:#d1d5db;transition:background .15s;cursor:pointer;margin:0}",
    ".kavlen-ayar input[type=checkbox]::after{content:'';position:absolute;top:3px;left:3px;width:18px;height:18px;",
    "border-radius:50%;background:#fff;transition:left .15s}",
    ".kavlen-ayar input[type=checkbox]:checked{background:#16a34a}",
    ".kavlen-ayar input[type=checkbox]:checked::after{left:21px}",
    "#kavlen-uyari{position:fixed;top:0;left:0;right:0;z-index:2147483647;display:flex;align-items:center;gap:12px;",
    "padding:10px 16px;background:#b91c1c;color:#fff;font:14px/1.4 system-ui,'Segoe UI',sans-serif;",
    "box-shadow:0 4px 16px rgba(0,0,0,.3)}",
    "#kavlen-uyari span{flex:1;white-space:pre-line}",
    "#kavlen-uyari button{flex:none;border:1px solid rgba(255,255,255,.6);border-radius:7px;padding:6px 12px;",
    "background:transparent;color:#fff;font:inherit;cursor:pointer}"
  ].join("");

  function stil() {
    if (document.getElementById("kavlen-uyg-stil")) return;
    var s = document.createElement("style");
    s.id = "kavlen-uyg-stil";
    s.textContent = STIL;
    var yer = document.head || document.documentElement;
    if (yer) yer.appendChild(s);
  }

  function ustCubuk() {
    var bar = document.getElementById("kavlen-ust");
    if (!tamEkr || kiosk) {
      if (bar && bar.parentNode) bar.parentNode.removeChild(bar);
      return;
    }
    if (bar || !document.body) return;
    stil();
    bar = document.createElement("div");
    bar.id = "kavlen-ust";
    var ayar = dugme("⚙ Ayarlar");
    ayar.setAttribute("data-e", "ayar");
    var cik = dugme("⤢ Tam ekrandan çık (F11)");
    cik.setAttribute("data-e", "cik");
    bar.appendChild(ayar);
    bar.appendChild(cik);
    bar.addEventListener("click", function (e) {
      var d = e.target && e.target.closest ? e.target.closest("button") : null;
      if (!d) return;
      if (d.getAttribute("data-e") === "cik") cagir("pencere.tamekran").catch(function () {});
      else ayarAc();
    });
    bar.addEventListener("mouseleave", function () { bar.classList.remove("acik"); });
    document.body.appendChild(bar);
  }

  document.addEventListener("mousemove", function (e) {
    if (e.clientY > 2) return;
    var bar = document.getElementById("kavlen-ust");
    if (bar) bar.classList.add("acik");
  }, { passive: true });

  function gorunumYazisi() {
    if (kiosk) return "Kasa kipi (kilitli)";
    return tamEkr ? "Pencereye dön" : "Şimdi tam ekran";
  }

  async function ayarAc() {
    if (document.getElementById("kavlen-ayar-ort") || !document.body) return;
    var a;
    try {
      a = await cagir("ayar.oku");
    } catch (e) {
      a = {};
    }
    a = a && typeof a === "object" ? a : {};
    // A second call may have finished its request first.
    if (document.getElementById("kavlen-ayar-ort") || !document.body) return;
    stil();

    var ort = document.createElement("div");
    ort.id = "kavlen-ayar-ort";
    var d = document.createElement("div");
    d.className = "kavlen-ayar";
    d.setAttribute("role", "dialog");
    d.setAttribute("aria-modal", "true");

    var h = document.createElement("h2");
    h.appendChild(document.createTextNode("Uygulama ayarları"));
    var kucuk = document.createElement("small");
    kucuk.textContent = (a.ad || urun.ad || "Kavlen") + " " + (a.surum || urun.surum || "");
    h.appendChild(kucuk);
    d.appendChild(h);

    function satir(baslik, aciklama, denetim) {
      var s = document.createElement("div");
      s.className = "s";
      var sol = document.createElement("div");
      sol.appendChild(document.createTextNode(baslik));
      var k = document.createElement("small");
      k.textContent = aciklama;
      sol.appendChild(k);
      s.appendChild(sol);
      s.appendChild(denetim);
      d.appendChild(s);
    }

    var anahtar = document.createElement("input");
    anahtar.type = "checkbox";
    anahtar.setAttribute("data-a", "baslat");
    anahtar.checked = a.tamEkranBaslat === true;
    anahtar.addEventListener("change", function () {
      cagir("ayar.yaz", { tamEkranBaslat: anahtar.checked }).catch(function () {});
    });
    satir("Tam ekranda başlat",
      "Program açılırken tüm ekranı kaplar. Kapalıyken büyütülmüş pencerede açılır.", anahtar);

    var gec = dugme(gorunumYazisi());
    gec.setAttribute("data-e", "gec");
    gec.className = "ikincil";
    gec.disabled = kiosk;
    gec.addEventListener("click", async function () {
      try { await cagir("pencere.tamekran"); } catch (e) { /* the text is set again all the same */ }
      setTimeout(function () {
        gec.textContent = gorunumYazisi();
        gec.disabled = kiosk;
      }, GORUNUM_GECIKMESI);
    });
    satir("Görünüm", "F11 ile de geçebilirsiniz. Bu geçiş kaydedilmez.", gec);

    var alt = document.createElement("div");
    alt.className = "alt";
    var kapat = dugme("Kapat");
    kapat.setAttribute("data-e", "kapat");
    kapat.className = "ana";
    alt.appendChild(kapat);
    d.appendChild(alt);
    ort.appendChild(d);

    function kapa() {
      if (ort.parentNode) ort.parentNode.removeChild(ort);
      document.removeEventListener("keydown", tus, true);
    }
    function tus(e) {
      if (e.key !== "Escape") return;
      e.preventDefault();
      kapa();
    }
    kapat.addEventListener("click", kapa);
    ort.addEventListener("click", function (e) { if (e.target === ort) kapa(); });
    document.addEventListener("keydown", tus, true);
    document.body.appendChild(ort);
    anahtar.focus();
  }

  document.addEventListener("keydown", function (e) {
    if (e.ctrlKey && !e.altKey && (e.key === "," || e.code === "Comma")) {
      e.preventDefault();
      ayarAc();
    }
  }, true);

  // ---- receiving from the host ---------------------------------------------------------

  window.__kavlenAl = function (m) {
    if (!m || typeof m !== "object") return;
    if (m.olay === "seri.veri") {
      var p = acik.get(m.k);
      if (!p || !p._ctl) return;
      var bayt;
      try {
        var s = atob(m.b64 || "");
        bayt = new Uint8Array(s.length);
        for (var i = 0; i < s.length; i++) bayt[i] = s.charCodeAt(i);
      } catch (e) {
        return;
      }
      try { p._ctl.enqueue(bayt); } catch (e) { /* no reader */ }
      return;
    }
    if (m.olay === "seri.kopma") {
      var q = acik.get(m.k);
      if (!q) return;
      try { if (q._ctl) q._ctl.error(new DOMException("The device has been lost.", "NetworkError")); } catch (e) { /* closed */ }
      q._sifirla();
      q.dispatchEvent(new Event("disconnect"));
      return;
    }
    var b = bekleyen.get(m.n);
    if (!b) return;
    bekleyen.delete(m.n);
    clearTimeout(b.zaman);
    if (m.ok === true) b.coz(m.veri);
    else b.red(hostHatasi(m.hata));
  };

  var icKatman = window.__kavlenAl;
  window.__kavlenAl = function (m) {
    if (m && m.olay === "tamekran") {
      tamEkr = !!m.v;
      kiosk = !!m.kiosk;
      ustCubuk();
      return;
    }
    if (m && m.olay === "ayarlar") {
      ayarAc();
      return;
    }
    if (m && m.olay === "uyari") {
      uyariGoster(String(m.metin || ""));
      return;
    }
    icKatman(m);
  };

  // A warning of the host (the data folder takes no writes, the address changed) over the page,
  // until closed; a new one replaces the text. Shown as text, never as markup. A numbered one
  // waits at the host for every page until closed, so closing tells the host.
  function uyariGoster(metin, no) {
    if (!document.body) return;
    stil();
    var u = document.getElementById("kavlen-uyari");
    if (!u) {
      u = document.createElement("div");
      u.id = "kavlen-uyari";
      u.setAttribute("role", "alert");
      u.appendChild(document.createElement("span"));
      var kapat = dugme("Kapat");
      kapat.addEventListener("click", function () {
        if (u.parentNode) u.parentNode.removeChild(u);
        if (u.kavlenNo) gonderSessiz({ t: "uyari.kapat", no: u.kavlenNo });
      });
      u.appendChild(kapat);
      document.body.appendChild(u);
    }
    u.kavlenNo = typeof no === "number" ? no : 0;
    u.firstChild.textContent = metin;
  }

  // ---- printing ------------------------------------------------------------------------

  // Raw bytes for a receipt printer: a Uint8Array, an ArrayBuffer, an array of byte values, or
  // a string of one character per byte (as ESC/POS commands are often written).
  function hamBayt(veri) {
    if (typeof veri === "string") {
      for (var i = 0; i < veri.length; i++) {
        if (veri.charCodeAt(i) > 255) throw new TypeError("Ham veride 255'ten büyük karakter var");
      }
      return veri;
    }
    var b = veri instanceof Uint8Array ? veri : new Uint8Array(veri);
    var s = "";
    for (var j = 0; j < b.length; j += 0x8000) s += String.fromCharCode.apply(null, b.subarray(j, j + 0x8000));
    return s;
  }

  function yazdir(secenek) { return cagir("yazdir", secenek || {}); }

  function hamYazdir(yazici, veri) {
    return new Promise(function (coz, red) {
      var s = hamBayt(veri);
      var v = { b64: btoa(s) };
      if (yazici) v.yazici = yazici;
      cagir("yazici.ham", v).then(coz, red);
    });
  }

  // ---- document start ------------------------------------------------------------------

  function belgeHazir() {
    baslikIzle();
    var t = document.querySelector("title");
    if (t) new MutationObserver(baslikIzle).observe(t, { childList: true, characterData: true, subtree: true });
    cagir("ayar.oku").then(function (a) {
      a = a || {};
      tamEkr = !!a.tamEkran;
      kiosk = !!a.kiosk;
      ustCubuk();
      if (a.uyari && typeof a.uyari.metin === "string") uyariGoster(a.uyari.metin, a.uyari.no);
    }, function () {});
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", belgeHazir);
  else belgeHazir();

  window.__kavlen = {
    masaustu: true,
    cagir: cagir,
    tamEkran: function () { return cagir("pencere.tamekran"); },
    ayarlar: function () { ayarAc(); },
    kapat: function () { gonderSessiz({ t: "pencere.kapat" }); },
    yazicilar: function () { return cagir("yazici.liste"); },
    yazdir: yazdir,
    hamYazdir: hamYazdir
  };
  function kokSinifi() {
    if (document.documentElement) document.documentElement.classList.add("kavlen-masaustu");
  }
  if (document.documentElement) kokSinifi();
  else document.addEventListener("DOMContentLoaded", kokSinifi);
})();
