// Both halves together: the page's channel is carried over a loopback WebSocket to the real
// dispatcher in sayfa_kanali, whose fake port COM3 greets with "MERHABA\r\n" and echoes writes.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { bekle, kanalProgrami, kopruBetigi, sayfalariYonlendir, tarayiciAc } from "./yardimci.js";

let browser, kanal, veri;
const satirlar = [];

function wsTasiyici(port) {
  return `(() => {
    const ws = new WebSocket("ws://127.0.0.1:${port}/");
    const bekleyen = [];
    ws.onopen = () => { bekleyen.splice(0).forEach((m) => ws.send(m)); };
    ws.onmessage = (e) => { (0, eval)(e.data); };
    window.chrome = window.chrome || {};
    window.chrome.webview = {
      postMessage(m) {
        const s = JSON.stringify(m);
        if (ws.readyState === 1) ws.send(s); else bekleyen.push(s);
      },
    };
  })();`;
}

before(async () => {
  veri = mkdtempSync(path.join(tmpdir(), "kopru-uctan-"));
  kanal = spawn(kanalProgrami, [], { env: { ...process.env, KAVLEN_VERI: veri }, stdio: ["ignore", "pipe", "inherit"] });
  let kalan = "";
  kanal.stdout.setEncoding("utf8");
  kanal.stdout.on("data", (d) => {
    kalan += d;
    const parca = kalan.split("\n");
    kalan = parca.pop();
    satirlar.push(...parca);
  });
  await bekle(() => satirlar.some((s) => s.startsWith("PORT ")), 10000);
  browser = await tarayiciAc();
});

after(async () => {
  await browser?.close();
  kanal?.kill();
  if (veri) rmSync(veri, { recursive: true, force: true });
});

test("sayfa gerçek dağıtıcıyla porttan okur, yazar ve sessizce kapatır", async () => {
  const port = Number(satirlar.find((s) => s.startsWith("PORT ")).slice(5));
  const context = await browser.newContext();
  await sayfalariYonlendir(context);
  await context.addInitScript(wsTasiyici(port));
  await context.addInitScript(kopruBetigi());
  const page = await context.newPage();
  // A local application lives on 127.0.0.1 too, so the page may reach the loopback channel.
  await page.goto(`http://127.0.0.1:${port}/uygulama`);

  const sonuc = await page.evaluate(async () => {
    const metin = new TextDecoder();
    const surum = await window.__kavlen.cagir("surum");
    const p = await navigator.serial.requestPort();
    await p.open({ baudRate: 9600 });
    const okuyucu = p.readable.getReader();
    const oku = async (beklenen) => {
      let s = "";
      while (!s.includes(beklenen)) {
        const { value, done } = await okuyucu.read();
        if (done) break;
        s += metin.decode(value);
      }
      return s;
    };
    const selam = await oku("\n");
    const yazici = p.writable.getWriter();
    await yazici.write(new TextEncoder().encode("TARTI?\r\n"));
    const yanki = await oku("TARTI?");
    yazici.releaseLock();
    let kopma = 0;
    p.addEventListener("disconnect", () => kopma++);
    const k = p._k;
    await p.close();
    const son = await okuyucu.read();
    // A write to the closed key is refused by the host as InvalidStateError.
    const hata = await window.__kavlen.cagir("seri.yaz", { k, b64: "QQ==" }).then(() => null, (e) => e.name);
    return { surum, ad: p.getInfo().kavlenPort, selam, yanki, done: son.done, kopma, hata };
  });
  assert.equal(sonuc.surum.urun, "merox");
  assert.deepEqual({ ...sonuc, surum: undefined }, {
    surum: undefined, ad: "COM3", selam: "MERHABA\r\n", yanki: "TARTI?\r\n", done: true, kopma: 0, hata: "InvalidStateError",
  });

  await bekle(() => satirlar.includes("KAPANDI COM3"));
  // The reader ends within its read time-out; give it that and more before looking.
  await new Promise((r) => setTimeout(r, 700));
  const giden = satirlar.filter((s) => s.startsWith("GIDEN "));
  assert.ok(giden.some((s) => s.includes('"olay":"seri.veri"')));
  assert.ok(!giden.some((s) => s.includes("seri.kopma")), giden.join("\n"));
  assert.equal(satirlar.filter((s) => s === "KAPANDI COM3").length, 1);
  await context.close();
});
