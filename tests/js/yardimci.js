// Shared helpers of the page tests: the browser, the host's script text and page routing.
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const burasi = path.dirname(fileURLToPath(import.meta.url));

export const derlemeKlasoru = path.resolve(process.env.KAVLEN_DERLEME || path.join(burasi, "..", "..", "build", "linux"));
export const kanalProgrami = path.join(derlemeKlasoru, "tests", "sayfa_kanali");
export const TARAYICI = process.env.KAVLEN_CHROMIUM || "/usr/bin/chromium";

export async function tarayiciAc() {
  return chromium.launch({
    executablePath: TARAYICI,
    headless: true,
    timeout: 60000,
    args: [
      "--headless",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      // Pages served through routing count as public; let them reach the loopback channel.
      "--disable-features=LocalNetworkAccessChecks",
    ],
  });
}

// The exact text the host injects, from the built program. `ortam` adds environment variables
// (KAVLEN_BULUT_ADRES); `urun` replaces members of the product object in front of the script.
export function kopruBetigi({ ortam = {}, urun } = {}) {
  if (!existsSync(kanalProgrami)) throw new Error(`${kanalProgrami} yok: önce Linux derlemesi gerekir`);
  let metin = execFileSync(kanalProgrami, ["--betik"], {
    env: { ...process.env, ...ortam },
    encoding: "utf8",
  });
  if (urun) {
    const bas = "window.__kavlenUrun=";
    const son = metin.indexOf(";\n");
    const nesne = { ...JSON.parse(metin.slice(bas.length, son)), ...urun };
    metin = bas + JSON.stringify(nesne) + metin.slice(son);
  }
  return metin;
}

// Every request of `context` is answered with `sayfalar[url path or full url]` or a plain page,
// so pages can live on any host name without a network.
export async function sayfalariYonlendir(context, sayfalar = {}) {
  await context.route("**/*", (route) => {
    const u = new URL(route.request().url());
    const govde = sayfalar[u.href] ?? sayfalar[u.pathname] ?? "<!doctype html><html><head><title>Boş</title></head><body></body></html>";
    return route.fulfill({ status: 200, contentType: "text/html; charset=utf-8", body: govde });
  });
}

// A stand-in for the web view's message channel: records what the script posts and answers
// from `ayar` in the page. window.__giden holds the posted objects, window.__yanitla(n, ok, veri)
// answers by hand; the types in `sessiz` get no answer.
export function sahteTasiyici(ayar = {}) {
  return `(() => {
    const ayar = ${JSON.stringify(ayar)};
    const giden = [];
    window.__giden = giden;
    let k = ayar.ilkAnahtar || 1;
    const yanit = (n, ok, deger) => setTimeout(() => window.__kavlenAl && window.__kavlenAl(
      ok ? { n, ok: true, veri: deger } : { n, ok: false, hata: deger }), 0);
    window.__yanitla = (n, ok, deger) => yanit(n, ok, deger);
    window.chrome = window.chrome || {};
    window.chrome.webview = {
      postMessage(m) {
        giden.push(JSON.parse(JSON.stringify(m)));
        if (!m.n || (ayar.sessiz || []).includes(m.t)) return;
        switch (m.t) {
          case "seri.liste": return yanit(m.n, true, ayar.liste === undefined ? null : ayar.liste);
          case "seri.ac":
            if (ayar.acmaHatasi) return yanit(m.n, false, ayar.acmaHatasi);
            return yanit(m.n, true, k++);
          case "seri.yaz": return ayar.yazmaHatasi ? yanit(m.n, false, ayar.yazmaHatasi) : yanit(m.n, true, true);
          case "ayar.oku": return yanit(m.n, true, ayar.ayar || { tamEkran: false, kiosk: false });
          default: return yanit(m.n, true, true);
        }
      },
    };
  })();`;
}

// A page with the fake transport and the bridge, the way the host sets up each document.
export async function kopruluSayfa(browser, { tasiyici = {}, betik = kopruBetigi(), sayfalar = {}, saat = false } = {}) {
  const context = await browser.newContext();
  await sayfalariYonlendir(context, sayfalar);
  await context.addInitScript(sahteTasiyici(tasiyici));
  await context.addInitScript(betik);
  const page = await context.newPage();
  if (saat) await page.clock.install();
  return { context, page };
}

// Messages the script has posted so far, optionally of one type.
export async function giden(page, t) {
  const hepsi = await page.evaluate(() => window.__giden);
  return t ? hepsi.filter((m) => m.t === t) : hepsi;
}

// Polls `kosul` (async) until it is truthy or `sure` ms pass.
export async function bekle(kosul, sure = 5000, aralik = 20) {
  const son = Date.now() + sure;
  for (;;) {
    const v = await kosul();
    if (v) return v;
    if (Date.now() > son) throw new Error("beklenen durum gelmedi");
    await new Promise((r) => setTimeout(r, aralik));
  }
}
