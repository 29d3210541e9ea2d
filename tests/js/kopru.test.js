// The bridge script in a real browser page, with a stand-in for the web view's channel.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { mkdirSync } from "node:fs";
import path from "node:path";

import { bekle, derlemeKlasoru, giden, kopruBetigi, kopruluSayfa, sayfalariYonlendir, tarayiciAc } from "./yardimci.js";

const ekranKlasoru = path.join(derlemeKlasoru, "ekran");

const SAYFA = "http://uygulama.test/";
const BASLIKLI = (baslik) => `<!doctype html><html><head><title>${baslik}</title></head><body><p>x</p></body></html>`;

let browser;
before(async () => { browser = await tarayiciAc(); });
after(async () => { await browser?.close(); });

async function ac(secenek = {}, adres = SAYFA) {
  const s = await kopruluSayfa(browser, secenek);
  await s.page.goto(adres);
  return s;
}

describe("kurulum", () => {
  test("ikinci yükleme ilkini bozmaz, yalnızca ürün nesnesi yenilenir", async () => {
    const ikinci = kopruBetigi({ urun: { ad: "İkinci" } });
    const { context, page } = await ac({ tasiyici: {}, sayfalar: { "/": BASLIKLI("(2) Gelen") } });
    const once = await page.evaluate(() => { window.__ilk = window.__kavlen; return window.__kavlenUrun.ad; });
    await page.evaluate(ikinci);
    const sonra = await page.evaluate(() => ({
      ayni: window.__ilk === window.__kavlen,
      ad: window.__kavlenUrun.ad,
      kok: document.documentElement.classList.contains("kavlen-masaustu"),
      masaustu: window.__kavlen.masaustu,
    }));
    assert.notEqual(once, "İkinci");
    assert.deepEqual(sonra, { ayni: true, ad: "İkinci", kok: true, masaustu: true });
    // Only the first installation watches the title and reads the settings.
    await page.evaluate(() => { document.title = "(5) Gelen"; });
    await bekle(async () => (await giden(page, "okunmamis")).length >= 2);
    assert.deepEqual((await giden(page, "okunmamis")).map((m) => m.n), [2, 5]);
    assert.equal((await giden(page, "ayar.oku")).length, 1);
    await context.close();
  });

  test("istek numaraları birden başlar, istek alanları iletiye eklenir", async () => {
    const { context, page } = await ac();
    const sonuc = await page.evaluate(async () => {
      const v = await window.__kavlen.cagir("surum", { a: 1, b: "iki" });
      return { v, son: window.__giden.at(-1) };
    });
    assert.deepEqual(await giden(page, "ayar.oku"), [{ t: "ayar.oku", n: 1 }]);
    assert.deepEqual(sonuc, { v: true, son: { t: "surum", n: 2, a: 1, b: "iki" } });
    await context.close();
  });

  test("yanıt 15 saniye içinde gelmezse istek düşer, geç gelen yanıt yok sayılır", async () => {
    const { context, page } = await ac({ saat: true, tasiyici: { sessiz: ["surum"] } });
    await page.evaluate(() => {
      window.__sonuc = [];
      window.__kavlen.cagir("surum").then(
        (v) => window.__sonuc.push(["çözüldü", v]),
        (e) => window.__sonuc.push([e.name, e.message]));
    });
    const n = (await giden(page, "surum"))[0].n;
    await page.clock.runFor(14000);
    assert.deepEqual(await page.evaluate(() => window.__sonuc), []);
    await page.clock.runFor(1001);
    assert.deepEqual(await page.evaluate(() => window.__sonuc), [["NetworkError", "Yanıt alınamadı"]]);
    // The late answer finds nothing pending and changes nothing.
    await page.evaluate((n) => window.__kavlenAl({ n, ok: true, veri: "geç" }), n);
    await page.clock.runFor(100);
    assert.deepEqual(await page.evaluate(() => window.__sonuc), [["NetworkError", "Yanıt alınamadı"]]);
    await context.close();
  });

  test("WebKit iletisi aktarıcıya metin olarak gider; aktarıcı yoksa istek süre dolunca düşer", async () => {
    const context = await browser.newContext();
    await sayfalariYonlendir(context);
    // The host's relay listens in a script world of its own; here it stands in the page's. A
    // handler object in the page's own world is not a way to the host.
    await context.addInitScript(() => {
      window.__metinler = [];
      window.__dogrudan = [];
      window.webkit = { messageHandlers: { kavlen: { postMessage: (s) => window.__dogrudan.push(s) } } };
      if (location.pathname === "/webkit") {
        document.addEventListener("kavlen:ileti", (e) => window.__metinler.push(e.detail), true);
      }
    });
    await context.addInitScript(kopruBetigi());
    const page = await context.newPage();
    await page.clock.install();
    await page.goto(SAYFA + "webkit");
    await page.evaluate(() => { window.__kavlen.cagir("surum", { x: "ş" }); window.__kavlen.kapat(); });
    const metinler = await page.evaluate(() => window.__metinler);
    assert.ok(metinler.every((m) => typeof m === "string"));
    assert.deepEqual(metinler.map((m) => JSON.parse(m)).filter((m) => m.t !== "okunmamis" && m.t !== "ayar.oku"),
      [{ t: "surum", n: 2, x: "ş" }, { t: "pencere.kapat" }]);
    assert.deepEqual(await page.evaluate(() => window.__dogrudan), []);

    await page.goto(SAYFA + "yok");
    await page.evaluate(() => {
      window.__sonuc = null;
      window.__kavlen.kapat();
      window.__kavlen.cagir("surum").catch((e) => { window.__sonuc = [e.name, e.message]; });
    });
    await page.clock.runFor(15001);
    assert.deepEqual(await page.evaluate(() => window.__sonuc), ["NetworkError", "Yanıt alınamadı"]);
    await context.close();
  });

  test("host hataları DOMException olur", async () => {
    const { context, page } = await ac();
    const sonuc = await page.evaluate(async () => {
      const o = [];
      for (const h of ["InvalidStateError: port kapalı", "Failed to open serial port: x", "", undefined]) {
        const p = window.__kavlen.cagir("surum");
        const n = window.__giden.at(-1).n;
        window.__kavlenAl({ n, ok: false, hata: h });
        try { await p; o.push("çözüldü"); } catch (e) { o.push([e instanceof DOMException, e.name, e.message]); }
      }
      return o;
    });
    assert.deepEqual(sonuc, [
      [true, "InvalidStateError", "InvalidStateError: port kapalı"],
      [true, "NetworkError", "Failed to open serial port: x"],
      [true, "NetworkError", "Hata"],
      [true, "NetworkError", "Hata"],
    ]);
    await context.close();
  });
});

describe("seri portlar", () => {
  test("tek port sorulmadan seçilir, izin listesine girer; açılış varsayılanları", async () => {
    const { context, page } = await ac({ tasiyici: { liste: [{ ad: "COM3", aciklama: "USB" }], ilkAnahtar: 7 } });
    const sonuc = await page.evaluate(async () => {
      const p = await navigator.serial.requestPort({ filters: [] });
      await p.open({ baudRate: 0, dataBits: 0 });
      return {
        bilgi: p.getInfo(),
        k: p._k,
        akis: p.readable instanceof ReadableStream && p.writable instanceof WritableStream,
        izin: JSON.parse(localStorage.getItem("kavlenSeriPort")),
        secici: !!document.getElementById("kavlen-secici"),
      };
    });
    assert.deepEqual(sonuc, { bilgi: { kavlenPort: "COM3" }, k: 7, akis: true, izin: ["COM3"], secici: false });
    assert.deepEqual(await giden(page, "seri.ac"), [
      { t: "seri.ac", n: 3, port: "COM3", baud: 9600, veri: 8, parite: "none", dur: 1 },
    ]);
    const secenekli = await page.evaluate(async () => {
      const p = (await navigator.serial.getPorts())[0];
      await p.close();
      await p.open({ baudRate: 19200, dataBits: 7, parity: "even", stopBits: 2, flowControl: "hardware" });
      return window.__giden.at(-1);
    });
    assert.deepEqual(secenekli, { t: "seri.ac", n: 6, port: "COM3", baud: 19200, veri: 7, parite: "even", dur: 2 });
    await context.close();
  });

  test("port yoksa uzun iletili NotFoundError; null liste boş sayılır", async () => {
    for (const liste of [[], null]) {
      const { context, page } = await ac({ tasiyici: { liste } });
      const e = await page.evaluate(() => navigator.serial.requestPort().then(() => null, (e) => [e.name, e.message]));
      assert.deepEqual(e, ["NotFoundError", "No port selected by the user. Bağlı seri cihaz bulunamadı."]);
      assert.deepEqual(await page.evaluate(() => navigator.serial.getPorts()), []);
      await context.close();
    }
  });

  test("getPorts izinli ve listelenenleri host sırasıyla, aynı nesneyle verir", async () => {
    const liste = [{ ad: "COM2", aciklama: "" }, { ad: "COM1", aciklama: "" }, { ad: "COM4", aciklama: "" }];
    const { context, page } = await ac({ tasiyici: { liste } });
    const sonuc = await page.evaluate(async () => {
      localStorage.setItem("kavlenSeriPort", JSON.stringify(["COM9", "COM1", "COM2"]));
      const a = await navigator.serial.getPorts();
      const b = await navigator.serial.getPorts();
      return { adlar: a.map((p) => p.getInfo().kavlenPort), ayni: a[0] === b[0] && a[1] === b[1] };
    });
    assert.deepEqual(sonuc, { adlar: ["COM2", "COM1"], ayni: true });

    // The chooser: a click picks the port, which then is the same object getPorts gives.
    await page.evaluate(() => { window.__secilen = navigator.serial.requestPort(); });
    await page.locator('#kavlen-secici button[data-port="COM4"]').click();
    const secim = await page.evaluate(async () => {
      const p = await window.__secilen;
      const l = await navigator.serial.getPorts();
      return {
        ad: p.getInfo().kavlenPort,
        ayni: l.find((x) => x.getInfo().kavlenPort === "COM4") === p,
        izin: JSON.parse(localStorage.getItem("kavlenSeriPort")),
        secici: !!document.getElementById("kavlen-secici"),
      };
    });
    assert.deepEqual(secim, { ad: "COM4", ayni: true, izin: ["COM9", "COM1", "COM2", "COM4"], secici: false });

    // Cancelling throws the short message and stores nothing.
    await page.evaluate(() => {
      window.__vazgec = navigator.serial.requestPort().then(() => null, (e) => [e.name, e.message]);
    });
    await page.locator('#kavlen-secici [data-e="vazgec"]').click();
    assert.deepEqual(await page.evaluate(() => window.__vazgec), ["NotFoundError", "No port selected by the user."]);
    await context.close();
  });

  test("bozuk izin listesi boş sayılır", async () => {
    const { context, page } = await ac({ tasiyici: { liste: [{ ad: "COM1" }] } });
    const sonuc = await page.evaluate(async () => {
      const o = [];
      for (const v of ["{bozuk", '{"COM1":1}', '"COM1"']) {
        localStorage.setItem("kavlenSeriPort", v);
        o.push((await navigator.serial.getPorts()).length);
      }
      await navigator.serial.requestPort();
      o.push(localStorage.getItem("kavlenSeriPort"));
      return o;
    });
    assert.deepEqual(sonuc, [0, 0, 0, '["COM1"]']);
    await context.close();
  });

  test("seçicide işaretleme gibi görünen port adı düz metin olarak çıkar", async () => {
    const kotu = '<img src=x onerror="window.__kotu=1">';
    const liste = [{ ad: kotu, aciklama: "<b>kalın</b>" }, { ad: "COM1", aciklama: "" }];
    const { context, page } = await ac({ tasiyici: { liste } });
    await page.evaluate(() => { window.__secilen = navigator.serial.requestPort(); });
    const dugme = page.locator("#kavlen-secici button[data-port]").first();
    await dugme.waitFor();
    const durum = await page.evaluate(() => ({
      img: document.querySelectorAll("#kavlen-secici img").length,
      kalin: [...document.querySelectorAll("#kavlen-secici *")].some((e) => e.textContent === "kalın"),
      metin: document.querySelector("#kavlen-secici button[data-port]").textContent,
      baslik: document.querySelector("#kavlen-secici").textContent.includes("Terazi / seri cihaz seçin"),
    }));
    assert.deepEqual(durum, { img: 0, kalin: false, metin: kotu + "<b>kalın</b>", baslik: true });
    await dugme.click();
    const ad = await page.evaluate(async () => (await window.__secilen).getInfo().kavlenPort);
    assert.equal(ad, kotu);
    assert.equal(await page.evaluate(() => window.__kotu), undefined);
    await context.close();
  });

  test("açık portu yeniden açmak hostu sormadan InvalidStateError verir; açılamayan port kapalı kalır", async () => {
    const { context, page } = await ac({ tasiyici: { liste: [{ ad: "COM1" }] } });
    const sonuc = await page.evaluate(async () => {
      const p = await navigator.serial.requestPort();
      await p.open({});
      const once = window.__giden.length;
      const e = await p.open({}).then(() => null, (e) => [e.name, e.message]);
      return { e, yeni: window.__giden.slice(once) };
    });
    assert.deepEqual(sonuc, { e: ["InvalidStateError", "The port is already open."], yeni: [] });
    await context.close();

    const h = await ac({ tasiyici: { liste: [{ ad: "COM1" }], acmaHatasi: "Failed to open serial port: meşgul" } });
    const r = await h.page.evaluate(async () => {
      const p = await navigator.serial.requestPort();
      const e = await p.open({}).then(() => null, (e) => [e.name, e.message]);
      return { e, k: p._k, readable: p.readable };
    });
    assert.deepEqual(r, { e: ["NetworkError", "Failed to open serial port: meşgul"], k: 0, readable: null });
    await h.context.close();
  });

  test("akış verisi, yazma, kapatma ve kopma", async () => {
    const { context, page } = await ac({ tasiyici: { liste: [{ ad: "COM1" }], ilkAnahtar: 4 } });
    const sonuc = await page.evaluate(async () => {
      const p = await navigator.serial.requestPort();
      await p.open({ baudRate: 9600 });
      const okuyucu = p.readable.getReader();
      window.__kavlenAl({ olay: "seri.veri", k: 4, b64: btoa("\x00\xffAB") });
      window.__kavlenAl({ olay: "seri.veri", k: 99, b64: btoa("baska") });
      const ilk = await okuyucu.read();
      const yazici = p.writable.getWriter();
      await yazici.write(new Uint8Array([0, 255, 10]));
      await yazici.write([65, 66]);
      const yazilan = window.__giden.filter((m) => m.t === "seri.yaz").map((m) => [m.k, m.b64]);
      let olay = 0;
      p.addEventListener("disconnect", () => olay++);
      window.__kavlenAl({ olay: "seri.kopma", k: 4 });
      const hata = await okuyucu.read().then(() => null, (e) => [e.name, e.message]);
      window.__kavlenAl({ olay: "seri.kopma", k: 4 });
      const kapali = { k: p._k, readable: p.readable, writable: p.writable };
      // A lost port opens again under a new key.
      await p.open({});
      return { ilk: Array.from(ilk.value), yazilan, olay, hata, kapali, yeniK: p._k };
    });
    assert.deepEqual(sonuc, {
      ilk: [0, 255, 65, 66],
      yazilan: [[4, "AP8K"], [4, "QUI="]],
      olay: 1,
      hata: ["NetworkError", "The device has been lost."],
      kapali: { k: 0, readable: null, writable: null },
      yeniK: 5,
    });
    await context.close();
  });

  test("close okumayı bitirir ve hosta kapatma gönderir; kapalı porta veri düşer", async () => {
    const { context, page } = await ac({ tasiyici: { liste: [{ ad: "COM1" }], ilkAnahtar: 2 } });
    const sonuc = await page.evaluate(async () => {
      const p = await navigator.serial.requestPort();
      await p.open({});
      const okuyucu = p.readable.getReader();
      const bekleyen = okuyucu.read();
      await p.close();
      const son = await bekleyen;
      window.__kavlenAl({ olay: "seri.veri", k: 2, b64: "QQ==" });
      await p.close();
      return { done: son.done, k: p._k, kapat: window.__giden.filter((m) => m.t === "seri.kapat").map((m) => m.k) };
    });
    assert.deepEqual(sonuc, { done: true, k: 0, kapat: [2] });
    await context.close();
  });
});

describe("sayfa olanakları", () => {
  test("başlıktaki okunmamış sayısı", async () => {
    const sayfalar = { "/": BASLIKLI("(3) Gelen kutusu"), "/son": BASLIKLI("Gelen kutusu (3)"), "/yok": "<p>başlıksız</p>" };
    const { context, page } = await ac({ sayfalar });
    assert.deepEqual((await giden(page, "okunmamis")).map((m) => m.n), [3]);
    await page.evaluate(() => { document.title = "(3) Başka klasör"; });
    await page.evaluate(() => { document.querySelector("title").firstChild.data = "(12) Gelen kutusu"; });
    await page.evaluate(() => { document.title = "(12)Gelen"; });
    await page.evaluate(() => { document.title = "Gelen (4)"; });
    await bekle(async () => (await giden(page, "okunmamis")).length >= 3);
    await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
    assert.deepEqual((await giden(page, "okunmamis")).map((m) => m.n), [3, 12, 0]);
    assert.ok((await giden(page, "okunmamis")).every((m) => Object.keys(m).join() === "t,n"));

    for (const [yol, sayi] of [["/son", 0], ["/yok", 0]]) {
      await page.goto("http://uygulama.test" + yol);
      assert.deepEqual((await giden(page, "okunmamis")).map((m) => m.n), [sayi], yol);
    }
    await context.close();
  });

  // kok is the root of host H; baslangic "giris".
  const yonlendirme = [
    ["http://h.test/index.php?x=1", "http://h.test/giris"],
    ["http://h.test/", "http://h.test/giris"],
    ["http://h.test/site", "http://h.test/giris"],
    ["http://h.test/site/hakkinda", "http://h.test/giris"],
    ["http://h.test/site2", "http://h.test/site2"],
    ["http://h.test/index.php/x", "http://h.test/index.php/x"],
    ["http://h.test:8080/index.php", "http://h.test:8080/index.php"],
    ["http://baska.test/index.php", "http://baska.test/index.php"],
  ];
  test("uygulama kipinde site sayfaları başlangıca gider", async () => {
    const betik = kopruBetigi({ urun: { kok: "http://H.test/", baslangic: "giris" } });
    const { context, page } = await kopruluSayfa(browser, { betik });
    for (const [adres, beklenen] of yonlendirme) {
      await page.goto(adres);
      await page.waitForLoadState("domcontentloaded");
      if (beklenen !== adres) await page.waitForURL(beklenen);
      else await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
      assert.equal(page.url(), beklenen, adres);
    }
    // Not inside a frame, and not without a start page.
    await page.goto("http://baska.test/");
    await page.evaluate(() => new Promise((r) => {
      const f = document.createElement("iframe");
      f.src = "http://h.test/index.php";
      f.onload = r;
      document.body.appendChild(f);
    }));
    await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
    assert.deepEqual(page.frames().map((f) => f.url()), ["http://baska.test/", "http://h.test/index.php"]);
    await context.close();

    const bos = await kopruluSayfa(browser, { betik: kopruBetigi({ urun: { kok: "http://h.test/", baslangic: "" } }) });
    await bos.page.goto("http://h.test/index.php");
    assert.equal(bos.page.url(), "http://h.test/index.php");
    await bos.context.close();
    // An unparsable root is ignored and the rest of the script still runs.
    const bozuk = await kopruluSayfa(browser, { betik: kopruBetigi({ urun: { kok: "::yok::", baslangic: "giris" } }) });
    await bozuk.page.goto("http://h.test/index.php");
    assert.equal(bozuk.page.url(), "http://h.test/index.php");
    assert.equal(await bozuk.page.evaluate(() => window.__kavlen.masaustu), true);
    await bozuk.context.close();
  });

  test("KAVLEN_BULUT_ADRES kökü betikten yönlendirmeye taşınır", async () => {
    const betik = kopruBetigi({ ortam: { KAVLEN_BULUT_ADRES: "http://deneme.test:8443/yol/x?y=1" }, urun: { baslangic: "panel" } });
    const { context, page } = await kopruluSayfa(browser, { betik });
    await page.goto("http://deneme.test:8443/index.php");
    await page.waitForURL("http://deneme.test:8443/panel");
    await context.close();
  });

  test("üst çubuk tam ekranda görünür, kasa kipinde hiç görünmez", async () => {
    const { context, page } = await ac();
    const cubuk = () => page.evaluate(() => !!document.getElementById("kavlen-ust"));
    assert.equal(await cubuk(), false);
    await page.evaluate(() => window.__kavlenAl({ olay: "tamekran", v: true, kiosk: false }));
    assert.equal(await cubuk(), true);
    assert.equal(await page.evaluate(() => !!document.getElementById("kavlen-uyg-stil")), true);
    // The bar slides in near the top edge only.
    await page.mouse.move(300, 200);
    assert.equal(await page.evaluate(() => document.getElementById("kavlen-ust").classList.contains("acik")), false);
    await page.mouse.move(300, 1);
    assert.equal(await page.evaluate(() => document.getElementById("kavlen-ust").classList.contains("acik")), true);
    await page.locator('#kavlen-ust [data-e="cik"]').click();
    assert.equal((await giden(page, "pencere.tamekran")).length, 1);

    await page.evaluate(() => window.__kavlenAl({ olay: "tamekran", v: true, kiosk: true }));
    assert.equal(await cubuk(), false);
    await page.evaluate(() => window.__kavlen.ayarlar());
    const gec = page.locator('#kavlen-ayar-ort [data-e="gec"]');
    await gec.waitFor();
    assert.equal(await gec.isDisabled(), true);
    assert.equal(await gec.textContent(), "Kasa kipi (kilitli)");
    await page.evaluate(() => window.__kavlenAl({ olay: "tamekran", v: false, kiosk: false }));
    assert.equal(await cubuk(), false);
    await context.close();
  });

  test("kayıt uyarısı sayfanın üstünde çıkar, yenisi metni değiştirir, Kapat kaldırır", async () => {
    const { context, page } = await ac({ sayfalar: { "/": BASLIKLI("Satış") } });
    const uyari = () => page.evaluate(() => {
      const u = document.getElementById("kavlen-uyari");
      if (!u) return null;
      const r = u.getBoundingClientRect();
      return { metin: u.querySelector("span").textContent, ust: r.top, genislik: r.width, rol: u.getAttribute("role"),
               isaret: !!u.querySelector("b") };
    });
    assert.equal(await uyari(), null);
    await page.evaluate(() => window.__kavlenAl({ olay: "uyari", metin: "Veriler kaydedilemiyor: <b>diskte</b> yer kalmadı." }));
    const ilk = await uyari();
    assert.deepEqual(ilk, { metin: "Veriler kaydedilemiyor: <b>diskte</b> yer kalmadı.", ust: 0,
                            genislik: await page.evaluate(() => window.innerWidth), rol: "alert", isaret: false });
    mkdirSync(ekranKlasoru, { recursive: true });
    await page.screenshot({ path: path.join(ekranKlasoru, "kayit-uyarisi.png") });
    // The same failure told again replaces the text; there is still one bar.
    await page.evaluate(() => window.__kavlenAl({ olay: "uyari", metin: "İkinci kez" }));
    assert.equal((await uyari()).metin, "İkinci kez");
    assert.equal(await page.evaluate(() => document.querySelectorAll("#kavlen-uyari").length), 1);
    await page.locator("#kavlen-uyari button").click();
    assert.equal(await uyari(), null);
    // Once closed, a later telling shows it again.
    await page.evaluate(() => window.__kavlenAl({ olay: "uyari", metin: "Üçüncü" }));
    assert.equal((await uyari()).metin, "Üçüncü");
    await context.close();
  });

  test("açılışta değişen adresin uyarısı belge başında çıkar, Kapat programa bildirir", async () => {
    const metin = "Programın adresi değişti: her zamanki adresini (127.0.0.1:47812) başka bir program kullandığı için " +
      "program bu kez 127.0.0.1:41015 adresinden açıldı ve bundan sonra bu adresi kullanacak. Sayfanın bu bilgisayarda " +
      "sakladığı ayarlar (örneğin kasa ayarları) bu yüzden eksik olabilir: eksik olanları yeniden girin ya da teknik " +
      "servise haber verin.";
    const { context, page } = await ac({
      tasiyici: { ayar: { tamEkran: false, kiosk: false, uyari: { no: 3, metin } } },
      sayfalar: { "/": BASLIKLI("Satış") },
    });
    await bekle(() => page.evaluate(() => !!document.getElementById("kavlen-uyari")));
    assert.equal(await page.evaluate(() => document.querySelector("#kavlen-uyari span").textContent), metin);
    mkdirSync(ekranKlasoru, { recursive: true });
    await page.screenshot({ path: path.join(ekranKlasoru, "adres-degisti-sayfa.png") });
    await page.locator("#kavlen-uyari button").click();
    assert.equal(await page.evaluate(() => !!document.getElementById("kavlen-uyari")), false);
    assert.deepEqual(await giden(page, "uyari.kapat"), [{ t: "uyari.kapat", no: 3 }]);
    // A telling that waits nowhere (the write warning) closes without a word to the host.
    await page.evaluate(() => window.__kavlenAl({ olay: "uyari", metin: "Veriler kaydedilemiyor" }));
    await page.locator("#kavlen-uyari button").click();
    assert.equal((await giden(page, "uyari.kapat")).length, 1);
    await context.close();
  });

  test("belge başında ayar.oku tam ekran durumunu verir", async () => {
    const { context, page } = await ac({ tasiyici: { ayar: { tamEkran: true, kiosk: false } } });
    await bekle(() => page.evaluate(() => !!document.getElementById("kavlen-ust")));
    await context.close();
  });

  test("ayarlar penceresi: Ctrl+virgül açar, Ctrl+Alt+virgül açmaz, Escape kapatır", async () => {
    const ayar = { tamEkranBaslat: true, tamEkran: false, kiosk: false, ad: "MEROX Masaüstü", surum: "6.2.0" };
    const { context, page } = await ac({ tasiyici: { ayar } });
    const acikMi = () => page.evaluate(() => !!document.getElementById("kavlen-ayar-ort"));
    await page.keyboard.press("Control+Alt+Comma");
    await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
    assert.equal(await acikMi(), false);
    await page.keyboard.press("Control+Comma");
    await bekle(acikMi);
    const d = await page.evaluate(() => {
      const k = document.querySelector('#kavlen-ayar-ort [data-a="baslat"]');
      return {
        rol: document.querySelector(".kavlen-ayar").getAttribute("role"),
        baslik: document.querySelector(".kavlen-ayar h2").textContent,
        secili: k.checked,
        odak: document.activeElement === k,
        gec: document.querySelector('[data-e="gec"]').textContent,
      };
    });
    assert.deepEqual(d, { rol: "dialog", baslik: "Uygulama ayarlarıMEROX Masaüstü 6.2.0", secili: true, odak: true, gec: "Şimdi tam ekran" });
    await page.locator('[data-a="baslat"]').click();
    assert.deepEqual((await giden(page, "ayar.yaz")).map((m) => m.tamEkranBaslat), [false]);
    // Opening again while open does not stack a second dialog.
    await page.evaluate(() => window.__kavlenAl({ olay: "ayarlar" }));
    await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
    assert.equal(await page.evaluate(() => document.querySelectorAll("#kavlen-ayar-ort").length), 1);
    await page.keyboard.press("Escape");
    assert.equal(await acikMi(), false);

    // The host's menu opens it too; the backdrop and "Kapat" close it.
    await page.evaluate(() => window.__kavlenAl({ olay: "ayarlar" }));
    await bekle(acikMi);
    await page.mouse.click(3, 3);
    assert.equal(await acikMi(), false);
    await page.evaluate(() => window.__kavlenAl({ olay: "ayarlar" }));
    await bekle(acikMi);
    await page.locator('#kavlen-ayar-ort [data-e="kapat"]').click();
    assert.equal(await acikMi(), false);
    await context.close();
  });

  test("görünüm düğmesi tam ekran ister ve yazısını günceller", async () => {
    const { context, page } = await ac();
    await page.evaluate(() => window.__kavlen.ayarlar());
    const gec = page.locator('#kavlen-ayar-ort [data-e="gec"]');
    await gec.waitFor();
    assert.equal(await gec.textContent(), "Şimdi tam ekran");
    await gec.click();
    await page.evaluate(() => window.__kavlenAl({ olay: "tamekran", v: true, kiosk: false }));
    await bekle(async () => (await gec.textContent()) === "Pencereye dön");
    assert.equal((await giden(page, "pencere.tamekran")).length, 1);
    await context.close();
  });

  test("mailto bağlantıları hosta gider, sayfa yerinde kalır", async () => {
    const sayfalar = { "/": '<!doctype html><body><a id="m" href="mailto:satis@ornek.test?subject=Teklif"><span id="ic">yaz</span></a><a id="w" href="/baska">w</a></body>' };
    const { context, page } = await ac({ sayfalar });
    await page.locator("#ic").click();
    assert.deepEqual(await giden(page, "dis"), [{ t: "dis", url: "mailto:satis@ornek.test?subject=Teklif" }]);
    assert.equal(page.url(), SAYFA);
    await page.locator("#w").click();
    await page.waitForURL("http://uygulama.test/baska");
    await context.close();
  });

  test("bildirim taklidi", async () => {
    const { context, page } = await ac();
    const sonuc = await page.evaluate(async () => {
      const izin = [Notification.permission, await Notification.requestPermission((v) => { window.__cb = v; })];
      const b = new Notification("Yeni ileti", { body: "Ayşe: merhaba", tag: "x" });
      await new Promise((r) => { b.onshow = (e) => { window.__show = e.type; r(); }; });
      new Notification(5);
      b.close();
      return { izin, cb: window.__cb, show: window.__show, alanlar: [b.title, b.body, b.tag, b.onclick] };
    });
    assert.deepEqual(sonuc, { izin: ["granted", "granted"], cb: "granted", show: "show", alanlar: ["Yeni ileti", "Ayşe: merhaba", "x", null] });
    assert.deepEqual(await giden(page, "bildirim"), [
      { t: "bildirim", baslik: "Yeni ileti", govde: "Ayşe: merhaba" },
      { t: "bildirim", baslik: "5", govde: "" },
    ]);
    await context.close();
  });

  test("kapat ve tamEkran", async () => {
    const { context, page } = await ac();
    await page.evaluate(() => { window.__kavlen.kapat(); return window.__kavlen.tamEkran(); });
    assert.deepEqual(await giden(page, "pencere.kapat"), [{ t: "pencere.kapat" }]);
    assert.equal((await giden(page, "pencere.tamekran"))[0].n > 0, true);
    await context.close();
  });
});

describe("yazdırma", () => {
  test("ham veri her biçimde aynı baytlarla gider, yazıcı adı yalnızca verilince", async () => {
    const { context, page } = await ac();
    const sonuc = await page.evaluate(async () => {
      const cekmece = [0x1b, 0x70, 0x00, 0x19, 0xfa];
      const hepsi = new Uint8Array(256).map((_, i) => i);
      await window.__kavlen.hamYazdir("Mutfak_Yazıcısı", new Uint8Array(cekmece));
      await window.__kavlen.hamYazdir("", cekmece);
      await window.__kavlen.hamYazdir(null, hepsi.buffer);
      await window.__kavlen.hamYazdir(undefined, "\x1bp\x00\x19\xfa");
      let hata;
      try { await window.__kavlen.hamYazdir("Fis", "Fiş ₺"); } catch (e) { hata = e.name; }
      return { hata, hepsi: btoa(String.fromCharCode(...hepsi)) };
    });
    const gidenler = await giden(page, "yazici.ham");
    assert.deepEqual(gidenler.map((m) => [m.yazici, m.b64]), [
      ["Mutfak_Yazıcısı", "G3AAGfo="],
      [undefined, "G3AAGfo="],
      [undefined, sonuc.hepsi],
      [undefined, "G3AAGfo="],
    ]);
    // A character that is not one byte is refused in the page, nothing is sent.
    assert.equal(sonuc.hata, "TypeError");
    await context.close();
  });

  test("yazdırma istekleri sayfanın sıradan süresiyle düşmez, iki dakikada düşer", async () => {
    const { context, page } = await ac({ saat: true, tasiyici: { sessiz: ["yazdir", "yazici.ham", "yazici.liste"] } });
    await page.evaluate(() => {
      window.__sonuc = [];
      const kaydet = (ad) => (e) => window.__sonuc.push([ad, e.name, e.message]);
      window.__kavlen.yazdir({ genislikMm: 80 }).catch(kaydet("yazdir"));
      window.__kavlen.hamYazdir("Fis", [1]).catch(kaydet("ham"));
      window.__kavlen.yazicilar().catch(kaydet("liste"));
    });
    assert.deepEqual((await giden(page, "yazdir")).map((m) => m.genislikMm), [80]);
    await page.clock.runFor(15001);
    assert.deepEqual(await page.evaluate(() => window.__sonuc), [["liste", "NetworkError", "Yanıt alınamadı"]]);
    await page.clock.runFor(120000 - 15001);
    assert.deepEqual((await page.evaluate(() => window.__sonuc)).map((s) => s[0]).sort(), ["ham", "liste", "yazdir"]);
    await context.close();
  });
});
