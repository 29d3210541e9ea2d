// The wizard page in a real browser against the real wizard server (with scripted preparation,
// login and application script): steps, progress, actions, the Enter rule and escaping.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import net from "node:net";
import { createInterface } from "node:readline";
import { after, before, describe, test } from "node:test";

import { bekle, derlemeKlasoru, tarayiciAc } from "./yardimci.js";

const sahteProgram = path.join(derlemeKlasoru, "tests", "sihirbaz_sahte");
const ekranKlasoru = path.join(derlemeKlasoru, "ekran");
const URUN = "MEROX Masaüstü";

let browser;
before(async () => {
  if (!existsSync(sahteProgram)) throw new Error(`${sahteProgram} yok: önce Linux derlemesi gerekir`);
  mkdirSync(ekranKlasoru, { recursive: true });
  browser = await tarayiciAc();
});
after(async () => { await browser?.close(); });

// Starts the wizard server; resolves with its address, the operations it has run so far and
// a way to stop it.
async function sihirbaz(argumanlar = []) {
  const veri = mkdtempSync(path.join(tmpdir(), "kavlen-sihirbaz-js-"));
  const p = spawn(sahteProgram, ["--veri", veri, ...argumanlar], { stdio: ["pipe", "pipe", "inherit"] });
  const islemler = [];
  const canli = [];
  const anahtarBekleyenler = [];
  let hazir = false;
  const adres = await new Promise((coz, reddet) => {
    const zaman = setTimeout(() => reddet(new Error("sihirbaz adresi gelmedi")), 10000);
    createInterface({ input: p.stdout }).on("line", (s) => {
      if (s.startsWith("ADRES ")) { clearTimeout(zaman); coz(s.slice(6)); }
      else if (s.startsWith("ANAHTAR ")) anahtarBekleyenler.shift()?.(s.slice(8));
      else if (s.startsWith("ISLEM ")) islemler.push(s.slice(6));
      else if (s.startsWith("CANLI ")) canli.push(s.slice(6));
      else if (s === "HAZIR") hazir = true;
    });
    p.on("exit", () => reddet(new Error("sihirbaz erken bitti")));
  });
  const bitti = new Promise((r) => p.on("exit", r));
  return {
    adres,
    // The one-time key of the address a window of the program opens.
    anahtar() {
      return new Promise((coz) => {
        anahtarBekleyenler.push(coz);
        p.stdin.write("anahtar\n");
      });
    },
    islemler,
    canli,
    hazirMi: () => hazir,
    async kapat() {
      p.stdin.end();
      await bitti;
      rmSync(veri, { recursive: true, force: true });
    },
  };
}

// The page in a new browser window, opened on the address with a one-time key as the
// program opens it.
async function sayfaAc(s, yol = "") {
  const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
  const page = await context.newPage();
  const istekler = [];
  page.on("request", (r) => {
    if (r.method() === "POST") istekler.push({ ad: new URL(r.url()).pathname.slice(1), zaman: Date.now(), govde: r.postData() });
  });
  await page.goto(s.adres + yol + "?giris=" + (await s.anahtar()));
  return { context, page, istekler };
}

const gorunenBolum = (page) =>
  page.evaluate(() => [...document.querySelectorAll("section[data-s]")].filter((s) => !s.classList.contains("gizli")).map((s) => s.dataset.s));
const adimSiniflari = (page) =>
  page.evaluate(() => [...document.querySelectorAll("#adimlar li")].map((li) => [li.classList.contains("bitti"), li.classList.contains("etkin")]));
const odak = (page) => page.evaluate(() => document.activeElement && document.activeElement.id);
const mesajKutusu = (page) => page.evaluate(() => ({ metin: document.getElementById("mesaj").textContent, sinif: document.getElementById("mesaj").className }));
const ozetSatirlari = (page, id) =>
  page.evaluate((id) => [...document.querySelectorAll("#" + id + " .satir")].map((s) => [s.children[0].textContent, s.children[1].textContent]), id);
const ekran = (page, ad) => page.screenshot({ path: path.join(ekranKlasoru, `sihirbaz-${ad}.png`), fullPage: true });

describe("kurulum", () => {
  test("bileşenler adımı ilerlemeyi izler, bitince firma adımına geçer", async () => {
    const s = await sihirbaz(["--php", "yok"]);
    const { context, page, istekler } = await sayfaAc(s);
    try {
      await bekle(async () => (await gorunenBolum(page))[0] === "bilesen");
      assert.deepEqual(await adimSiniflari(page), [[false, true], [false, false], [false, false]]);
      await bekle(() => page.evaluate(() => document.getElementById("hzAdim").textContent === "PHP indiriliyor"), 5000);
      assert.equal(await page.evaluate(() => document.getElementById("cubuk").style.width), "40%");
      await ekran(page, "bilesenler");
      await bekle(async () => (await gorunenBolum(page))[0] === "firma", 8000);
      assert.equal(await odak(page), "firma");
      assert.deepEqual(await adimSiniflari(page), [[true, false], [false, true], [false, false]]);
      // One start of the preparation, then "bilgi" about every 800 ms.
      assert.equal(istekler.filter((i) => i.ad === "bilesen-hazirla").length, 1);
      assert.equal(s.islemler.filter((i) => i === "bilesenHazirla").length, 1);
      const yoklamalar = istekler.filter((i) => i.ad === "bilgi").map((i) => i.zaman);
      assert.ok(yoklamalar.length >= 3, `only ${yoklamalar.length} polls`);
      const araliklar = yoklamalar.slice(2, -1).map((z, i) => z - yoklamalar[i + 1]);
      for (const a of araliklar) assert.ok(a >= 700 && a < 2500, `poll interval ${a} ms`);
    } finally {
      await context.close();
      await s.kapat();
    }
  });

  test("hazırlık hatası kırmızı gösterilir, Tekrar dene yeni çalışma başlatır", async () => {
    const s = await sihirbaz(["--php", "yok", "--hazirlik", "hata-once"]);
    const { context, page, istekler } = await sayfaAc(s);
    try {
      await page.locator("#hzTekrar").waitFor({ state: "visible", timeout: 8000 });
      const m = await mesajKutusu(page);
      assert.equal(m.sinif, "mesaj hata");
      assert.ok(m.metin.startsWith("PHP indirme sunucusuna ulaşılamadı."), m.metin);
      // The way out without internet: a package in the bilesen folder beside the program.
      assert.match(m.metin, /bilesen klasörüne .*"Tekrar dene"ye basın\./s);
      await ekran(page, "bilesenler-hata");
      const bilgiOnce = istekler.filter((i) => i.ad === "bilgi").length;
      await new Promise((r) => setTimeout(r, 1200));
      assert.equal(istekler.filter((i) => i.ad === "bilgi").length, bilgiOnce, "the poll went on after the error");

      await page.click("#hzTekrar");
      assert.equal(await page.locator("#hzTekrar").isVisible(), false);
      await bekle(async () => (await gorunenBolum(page))[0] === "firma", 8000);
      assert.equal(istekler.filter((i) => i.ad === "bilesen-hazirla").length, 2);
      assert.equal(s.islemler.filter((i) => i === "bilesenHazirla").length, 2);
    } finally {
      await context.close();
      await s.kapat();
    }
  });

  test("Linux'ta PHP paketi yoksa: boş çubuk ve adım yazısı yok, kurulan firma bitti görünür", async () => {
    const s = await sihirbaz(["--php", "yok", "--hazirlik", "paket-yok", "--kurulu"]);
    const { context, page } = await sayfaAc(s);
    try {
      await page.locator("#hzTekrar").waitFor({ state: "visible", timeout: 8000 });
      const m = await mesajKutusu(page);
      assert.deepEqual(m, { metin: "PHP bulunamadı. php-cli ve php-sqlite3 paketlerini kurup tekrar deneyin.", sinif: "mesaj hata" });
      const d = await page.evaluate(() => ({
        cubuk: !document.getElementById("ilerleme").closest(".gizli") && document.getElementById("ilerleme").offsetHeight > 0,
        adim: document.getElementById("hzAdim").textContent,
        metin: document.querySelector('section[data-s="bilesen"] p').textContent,
      }));
      assert.equal(d.cubuk, false, "an empty bar is shown under the error");
      assert.equal(d.adim, "");
      // Windows provisions PHP itself; this build (Linux) can only look for it.
      assert.ok(!d.metin.includes("kuruluyor"), d.metin);
      assert.match(d.metin, /php-cli ve php-sqlite3/);
      // The company is set up: its step is done although the components step is the current one.
      assert.deepEqual(await adimSiniflari(page), [[false, true], [true, false], [false, false]]);
      await ekran(page, "php-paketi-yok");
      // A new try shows the bar again while it runs.
      await page.click("#hzTekrar");
      await page.locator("#hzTekrar").waitFor({ state: "visible", timeout: 8000 });
      assert.equal(await page.evaluate(() => document.getElementById("hzAdim").textContent), "");
    } finally {
      await context.close();
      await s.kapat();
    }
  });

  test("firma adımı: odak firmada, parolada Enter gönderir, hazır adımında beş satır", async () => {
    const s = await sihirbaz(["--php", "var"]);
    const { context, page, istekler } = await sayfaAc(s);
    try {
      await bekle(async () => (await gorunenBolum(page))[0] === "firma");
      assert.equal(await odak(page), "firma");
      await page.fill("#firma", "Örnek Ltd");
      await page.fill("#ad", "Ayşe Kaya");
      await page.fill("#telefon", "0555");
      await page.fill("#eposta", "ayse@ornek.test");
      await page.fill("#parola", "gizli-parola");
      await ekran(page, "firma");
      await page.press("#parola", "Enter");
      await bekle(async () => (await gorunenBolum(page))[0] === "hazir", 5000);
      const kur = istekler.find((i) => i.ad === "firma-kur");
      assert.deepEqual(JSON.parse(kur.govde), { firma: "Örnek Ltd", ad: "Ayşe Kaya", telefon: "0555", eposta: "ayse@ornek.test", parola: "gizli-parola" });
      assert.ok(s.islemler.some((i) => i.startsWith("cli:kur ")));
      assert.deepEqual(await adimSiniflari(page), [[true, false], [true, false], [false, true]]);
      assert.deepEqual(await ozetSatirlari(page, "ozet"), [
        ["Ürün", `${URUN} 6.2.0`],
        ["Bilgisayar", "kasa-1"],
        ["İşletim sistemi", "Debian GNU/Linux 12 (bookworm) x64"],
        ["Tam ekran", "Kapalı"],
        ["Sunucu", "https://servis.kavlen.com.tr"],
      ]);
      assert.deepEqual(await mesajKutusu(page), { metin: "", sinif: "mesaj" });
      await ekran(page, "hazir");

      await page.click("button[data-is=baslat]");
      await bekle(() => page.evaluate(() => document.body.textContent.trim() === "MEROX Masaüstü açılıyor…"));
      await bekle(() => s.hazirMi());
    } finally {
      await context.close();
      await s.kapat();
    }
  });

  test("geçersiz firma bilgisi sunucunun iletisiyle reddedilir, düğme yeniden kullanılır", async () => {
    const s = await sihirbaz(["--php", "var"]);
    const { context, page } = await sayfaAc(s);
    try {
      await bekle(async () => (await gorunenBolum(page))[0] === "firma");
      await page.fill("#firma", "Örnek");
      await page.fill("#ad", "Ayşe");
      await page.fill("#eposta", "ayse");
      await page.fill("#parola", "ğğğğğğğ");
      await page.click("button[data-is=firma]");
      await bekle(async () => (await mesajKutusu(page)).sinif === "mesaj hata");
      assert.equal((await mesajKutusu(page)).metin, "Firma, yönetici adı, geçerli e-posta ve en az 8 karakterli parola gerekli.");
      assert.equal(await page.locator("button[data-is=firma]").isEnabled(), true);
      assert.equal(s.islemler.some((i) => i.startsWith("cli:")), false);
      // The wrong fields are marked, the others not, and the focus is in the first wrong one.
      const isaretli = () => page.evaluate(() => ["firma", "ad", "telefon", "eposta", "parola"].filter((a) => {
        const g = document.getElementById(a);
        return g.classList.contains("yanlis") && g.getAttribute("aria-invalid") === "true";
      }));
      assert.deepEqual(await isaretli(), ["eposta", "parola"]);
      assert.equal(await odak(page), "eposta");
      assert.notEqual(await page.evaluate(() => getComputedStyle(document.getElementById("eposta")).borderColor),
                      await page.evaluate(() => getComputedStyle(document.getElementById("ad")).borderColor));
      await ekran(page, "firma-yanlis-alanlar");
      // Put right, the marks go with the next sending.
      await page.fill("#eposta", "ayse@ornek.tr");
      await page.fill("#parola", "uzun-bir-parola");
      await page.fill("#firma", "");
      await page.click("button[data-is=firma]");
      await bekle(async () => JSON.stringify(await isaretli()) === JSON.stringify(["firma"]));
      assert.equal(await odak(page), "firma");
    } finally {
      await context.close();
      await s.kapat();
    }
  });

  test("yan sütundaki cihaz bilgileri satır içinde kırılmaz, geniş ve dar pencerede", async () => {
    const s = await sihirbaz(["--php", "var", "--cihaz", "MAGAZA-KASA-BILGISAYARI-UZUN-ADLI-03"]);
    const { context, page } = await sayfaAc(s);
    try {
      await bekle(async () => (await gorunenBolum(page))[0] === "firma");
      for (const [genislik, ad] of [[1100, "cihaz-genis"], [700, "cihaz-dar"]]) {
        await page.setViewportSize({ width: genislik, height: 760 });
        // Each value on one line of its own height, inside the column.
        const satirlar = await page.evaluate(() => [...document.querySelectorAll("#cihaz > div")].map((d) => {
          const b = d.querySelector("b").getBoundingClientRect();
          return {
            metin: d.textContent,
            tek: b.height < 1.5 * parseFloat(getComputedStyle(d.querySelector("b")).fontSize) * 1.5,
            tasmaz: b.right <= document.getElementById("cihaz").getBoundingClientRect().right + 0.5,
            ipucu: d.title,
          };
        }));
        assert.deepEqual(satirlar.map((r) => r.metin.split(":")[0]), ["Bilgisayar", "Donanım kimliği", "Sunucu"], ad);
        for (const r of satirlar) {
          assert.ok(r.tek, `${ad}: "${r.metin}" wraps`);
          assert.ok(r.tasmaz, `${ad}: "${r.metin}" runs out of the column`);
          assert.ok(r.metin.endsWith(r.ipucu), `${ad}: the tooltip is not the whole value of "${r.metin}"`);
        }
        await ekran(page, ad);
      }
    } finally {
      await context.close();
      await s.kapat();
    }
  });

  test("sunucu yokken işlem iletisi ve düğme yeniden etkin", async () => {
    const s = await sihirbaz(["--php", "var"]);
    const { context, page } = await sayfaAc(s);
    try {
      await bekle(async () => (await gorunenBolum(page))[0] === "firma");
      await s.kapat();
      await page.click("button[data-is=firma]");
      await bekle(async () => (await mesajKutusu(page)).metin.startsWith("İşlem yapılamadı: "));
      const m = await mesajKutusu(page);
      assert.equal(m.sinif, "mesaj hata");
      assert.ok(m.metin.length > "İşlem yapılamadı: ".length, "no browser error text");
      assert.equal(await page.locator("button[data-is=firma]").isEnabled(), true);
      await ekran(page, "sunucu-yok");
    } finally {
      await context.close();
    }
  });

  test("sunucudan gelen değer yazı olarak gösterilir", async () => {
    const kotu = '<img src=x onerror="window.__kotu=1">&"';
    const s = await sihirbaz(["--php", "var", "--cihaz", kotu]);
    const { context, page } = await sayfaAc(s);
    try {
      await bekle(async () => (await gorunenBolum(page))[0] === "firma");
      await page.fill("#firma", "F");
      await page.fill("#ad", "A");
      await page.fill("#eposta", "a@b");
      await page.fill("#parola", "12345678");
      await page.click("button[data-is=firma]");
      await bekle(async () => (await gorunenBolum(page))[0] === "hazir");
      const sonuc = await page.evaluate(() => ({
        cihaz: document.getElementById("cihaz").textContent,
        resim: document.querySelectorAll("#cihaz img, #ozet img").length,
        kotu: window.__kotu === 1,
      }));
      assert.ok(sonuc.cihaz.includes("Bilgisayar: " + kotu), sonuc.cihaz);
      assert.equal(sonuc.resim, 0);
      assert.equal(sonuc.kotu, false);
      assert.deepEqual((await ozetSatirlari(page, "ozet"))[1], ["Bilgisayar", kotu]);
    } finally {
      await context.close();
      await s.kapat();
    }
  });
});

describe("anahtar", () => {
  test("sayfa ve jeton yalnızca anahtarla açılan pencereye; adres temizlenir, çerez betiğe görünmez", async () => {
    const s = await sihirbaz(["--php", "var"]);
    const yabanci = await browser.newContext();
    try {
      // Another client on the same computer, without the key: no page, no token.
      const yp = await yabanci.newPage();
      const ret = await yp.goto(s.adres);
      assert.equal(ret.status(), 403);
      assert.doesNotMatch(await yp.content(), /JETON/);

      const anahtar = await s.anahtar();
      const { context, page } = await (async () => {
        const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
        const page = await context.newPage();
        await page.goto(s.adres + "?giris=" + anahtar);
        return { context, page };
      })();
      try {
        assert.equal(page.url(), s.adres);
        await bekle(async () => (await gorunenBolum(page))[0] === "firma");
        assert.equal(await page.evaluate(() => document.cookie), "");
        // A reload keeps the page; the used key opens nothing for anyone else.
        await page.reload();
        await bekle(async () => (await gorunenBolum(page))[0] === "firma");
        const tekrar = await yp.goto(s.adres + "?giris=" + anahtar);
        assert.equal(tekrar.status(), 403);
        assert.doesNotMatch(await yp.content(), /JETON/);
      } finally {
        await context.close();
      }
    } finally {
      await yabanci.close();
      await s.kapat();
    }
  });
});

describe("canlılık", () => {
  test("açık sayfa düzenli olarak canlılık bildirir, kapanırken veda eder", async () => {
    const s = await sihirbaz(["--php", "var"]);
    const { context, page, istekler } = await sayfaAc(s);
    try {
      await bekle(() => s.canli.includes("gorunur"), 8000);
      // Signs keep coming while the page is open (one every 2 s).
      const ilk = istekler.filter((i) => i.ad === "canli").length;
      await bekle(() => istekler.filter((i) => i.ad === "canli").length >= ilk + 2, 12000);
      assert.deepEqual(JSON.parse(istekler.filter((i) => i.ad === "canli").at(-1).govde), { gizli: false });
      // Leaving the page (as closing the window does) sends the goodbye; a sign already on
      // its way may still land after it.
      const kapanmadan = s.canli.length;
      await page.goto("about:blank");
      await bekle(() => s.canli.slice(kapanmadan).includes("kapandi"), 10000);
    } finally {
      await context.close();
      await s.kapat();
    }
  });
});

describe("servis", () => {
  test("giriş, panel, günlük varsayılanları ve çıkış", async () => {
    // Opened in setup mode: the /servis path alone brings the service page.
    const s = await sihirbaz(["--php", "var"]);
    const { context, page } = await sayfaAc(s, "servis");
    try {
      await bekle(async () => (await gorunenBolum(page))[0] === "servis");
      // PHP is there, the company is not set up yet.
      assert.deepEqual(await adimSiniflari(page), [[true, false], [false, false], [false, false]]);
      assert.equal(await page.locator("#servisGiris").isVisible(), true);
      assert.equal(await page.locator("#servisIslem").isVisible(), false);
      assert.equal(await odak(page), "svkod");
      await ekran(page, "servis-giris");

      // The diagnostic file needs no login.
      assert.equal(await page.locator("button[data-is=tani]").isVisible(), true);
      await page.click("button[data-is=tani]");
      await bekle(async () => (await mesajKutusu(page)).metin.startsWith("Tanı dosyası oluşturuldu: "));
      const tani = (await mesajKutusu(page)).metin.slice("Tanı dosyası oluşturuldu: ".length);
      assert.equal((await mesajKutusu(page)).sinif, "mesaj iyi");
      assert.ok(existsSync(tani) && tani.endsWith(".zip"), tani);

      await page.fill("#svkod", "yanlis");
      await page.press("#svkod", "Enter");
      await bekle(async () => (await mesajKutusu(page)).metin === "Servis kodu geçersiz.");
      assert.equal((await mesajKutusu(page)).sinif, "mesaj hata");

      await page.fill("#svkod", " abcde-12345 ");
      await page.press("#svkod", "Enter");
      await page.locator("#servisIslem").waitFor({ state: "visible" });
      assert.deepEqual(await mesajKutusu(page), { metin: "Servis girişi açıldı.", sinif: "mesaj iyi" });
      assert.equal(await page.locator("#servisGiris").isVisible(), false);
      const satirlar = await ozetSatirlari(page, "svozet");
      assert.equal(satirlar.length, 7);
      assert.deepEqual(satirlar.slice(5), [["Oturum açılışında başlat", "Kapalı"], ["Son çökme", "yok"]]);
      await ekran(page, "servis-panel");

      await page.click("[data-sek=gunluk]");
      await bekle(() => page.evaluate(() => document.getElementById("lgPhp").textContent === "(hata yok)"));
      assert.deepEqual(
        await page.evaluate(() => ["lgProgram", "lgPhp", "lgUyg"].map((id) => document.getElementById(id).textContent)),
        ["(boş)", "(hata yok)", "(boş)"]);
      assert.equal(await page.locator("[data-sek=gunluk]").getAttribute("class"), "etkin");
      assert.equal(await page.locator("[data-p=durum]").isVisible(), false);
      await ekran(page, "servis-gunlukler");

      await page.click("[data-sek=bakim]");
      await page.click("button[data-is=kiosk-ac]");
      await bekle(async () => (await mesajKutusu(page)).metin === "Tam ekran (kiosk) açıldı.");

      // The start-at-login switch; its state is read back from the system.
      await page.click("#svAcilis");
      await bekle(async () => (await mesajKutusu(page)).metin === "Program oturum açılışında başlayacak.");
      await bekle(async () => (await ozetSatirlari(page, "svozet"))[5][1] === "Açık");
      assert.equal(await page.locator("#svAcilis").isChecked(), true);
      await page.click("#svAcilis");
      await bekle(async () => (await mesajKutusu(page)).metin === "Oturum açılışında başlatma kapatıldı.");
      await bekle(async () => (await ozetSatirlari(page, "svozet"))[5][1] === "Kapalı");
      assert.equal(await page.locator("#svAcilis").isChecked(), false);

      await page.click("[data-sek=durum]");
      await page.click("button[data-is=servis-cikis]");
      await page.locator("#servisGiris").waitFor({ state: "visible" });
      assert.deepEqual(await mesajKutusu(page), { metin: "Servis oturumu kapatıldı.", sinif: "mesaj iyi" });
    } finally {
      await context.close();
      await s.kapat();
    }
  });

  test("çevrimdışı giriş: boş kod sorulmaz, bekleme görünür, neden ve adres yazılır", async () => {
    // Takes the connection and never answers, as a network that swallows requests.
    const sessiz = net.createServer(() => {});
    await new Promise((r) => sessiz.listen(0, "127.0.0.1", r));
    const servisAdresi = `http://127.0.0.1:${sessiz.address().port}`;
    const s = await sihirbaz(["--kip", "servis", "--php", "var", "--servis-sunucu", servisAdresi, "--api-suresi", "2500"]);
    const { context, page, istekler } = await sayfaAc(s);
    try {
      await bekle(async () => (await gorunenBolum(page))[0] === "servis");
      await page.press("#svkod", "Enter");
      await bekle(async () => (await mesajKutusu(page)).metin === "Günlük servis kodunu yazın.");
      assert.equal((await mesajKutusu(page)).sinif, "mesaj hata");
      assert.equal(istekler.filter((i) => i.ad === "servis-giris").length, 0);

      await page.fill("#svkod", "abcde-12345");
      await page.click("button[data-is=servis]");
      await bekle(async () => (await mesajKutusu(page)).sinif === "mesaj bekle");
      assert.ok((await mesajKutusu(page)).metin.startsWith("KAVLEN sunucusuna bağlanılıyor"));
      assert.equal(await page.locator("button[data-is=servis]").isDisabled(), true);
      await ekran(page, "servis-bekliyor");

      await bekle(async () => (await mesajKutusu(page)).sinif === "mesaj hata", 10000);
      const m = (await mesajKutusu(page)).metin;
      assert.ok(m.startsWith(`İnternete ya da KAVLEN sunucusuna ulaşılamadı (${servisAdresi}/api/servis-dogrula): `), m);
      assert.ok(m.includes("zaman aşımı"), m);
      assert.equal(await page.locator("button[data-is=servis]").isEnabled(), true);
      assert.equal(await page.locator("#servisIslem").isVisible(), false);
      await ekran(page, "servis-cevrimdisi");
    } finally {
      await context.close();
      await s.kapat();
      sessiz.close();
    }
  });

  test("açık servis girişiyle doğrudan panel; güncelleme kartı", async () => {
    const s = await sihirbaz(["--kip", "servis", "--servis-acik"]);
    const { context, page } = await sayfaAc(s);
    try {
      await page.locator("#servisIslem").waitFor({ state: "visible" });
      assert.equal(await page.locator("#servisGiris").isVisible(), false);
      assert.equal((await ozetSatirlari(page, "svozet")).length, 7);
      await page.click("[data-sek=guncelleme]");
      await page.click("[data-p=guncelleme] button[data-is=denetle]");
      await bekle(() => page.evaluate(() => document.getElementById("gnKutu").textContent.includes("Program güncel")));
      assert.equal(await page.evaluate(() => document.getElementById("gnKutu").textContent), `Program güncel · ${URUN} 6.2.0`);
      assert.equal(await page.locator("#gnUygula").isVisible(), false);
      await ekran(page, "servis-guncelleme");
    } finally {
      await context.close();
      await s.kapat();
    }
  });
});
