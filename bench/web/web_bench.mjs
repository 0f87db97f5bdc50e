// SPDX-License-Identifier: Apache-2.0
// The browser build's figures, in Debian's headless Chromium against a
// pellumo-server on loopback: the download (compressed bytes on the wire,
// per file), navigation to the first frame (cold, and warm from the service
// worker), the game's frame time while the current tile pulses and during
// the end-of-game display, and the page's memory.
//
//   node web_bench.mjs --server BIN/pellumo-server --web build/web [--runs N]
import path from "node:path";
import { LAPTOP, PHONE, drive, launchBrowser, newPage, startServer, state, until, waitForGame } from
  "../../tests/web/harness.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : fallback; };
const serverBinary = option("--server"), webDir = option("--web"), runs = Number(option("--runs", "5"));
if (!serverBinary || !webDir) {
  console.error("usage: node web_bench.mjs --server PELLUMO_SERVER --web WEB_DIR [--runs N]");
  process.exit(2);
}

const quantile = (values, q) => {
  if (!values.length) return NaN;
  const v = [...values].sort((a, b) => a - b);
  return v[Math.min(v.length - 1, Math.floor(q * v.length))];
};
const median = (values) => quantile(values, 0.5);
const mb = (bytes) => (bytes / 1048576).toFixed(2);

// One cold load in a fresh profile: what came over the wire, and when the
// first frame was drawn.
async function coldLoad(browser, address, viewport) {
  const context = await browser.createBrowserContext();
  const page = await newPage(context);
  await page.setViewport(viewport);
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  const urls = new Map(), bytes = new Map();
  cdp.on("Network.requestWillBeSent", (e) => urls.set(e.requestId, e.request.url));
  cdp.on("Network.loadingFinished", (e) => {
    const url = urls.get(e.requestId);
    if (url) bytes.set(url, (bytes.get(url) || 0) + e.encodedDataLength);
  });
  await page.goto(`${address}/play/?test`);
  await waitForGame(page);
  const firstFrame = await page.evaluate(() => window.pellumoFirstFrameAt);
  // The worker in place, a second load comes from its cache.
  await until("the service worker", () => page.evaluate(async () => {
    const r = await navigator.serviceWorker.ready;
    return r.active && navigator.serviceWorker.controller !== null;
  }));
  await page.reload();
  await waitForGame(page);
  const warmFrame = await page.evaluate(() => window.pellumoFirstFrameAt);
  return { context, page, firstFrame, warmFrame, bytes };
}

// The game's own frame costs (ms) for `seconds`, and the gaps between the
// frames it drew.
async function frames(page, seconds) {
  await page.evaluate(() => { window.pellumoFrames = []; });
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const list = await page.evaluate(() => { const f = window.pellumoFrames; window.pellumoFrames = null; return f; });
  const work = list.map((f) => f[1]);
  const drawn = list.filter((f) => f[2]).map((f) => f[0]);
  const gaps = drawn.slice(1).map((t, i) => t - drawn[i]);
  return { work, gaps, count: list.length, drawn: drawn.length };
}

async function memory(page) {
  const cdp = await page.createCDPSession();
  const heap = await cdp.send("Runtime.getHeapUsage");
  const wasm = await page.evaluate(() => Module.HEAPU8.length);
  return { js: heap.usedSize, wasm };
}

const server = await startServer(serverBinary, path.resolve(webDir));
const browser = await launchBrowser();
try {
  for (const [label, viewport] of [["phone 390x844@3", PHONE], ["laptop 1366x768", LAPTOP]]) {
    const cold = [], warm = [];
    let last = null;
    for (let i = 0; i < runs; ++i) {
      if (last) await last.context.close();
      last = await coldLoad(browser, server.address, viewport);
      cold.push(last.firstFrame);
      warm.push(last.warmFrame);
    }
    if (label.startsWith("phone")) {
      let total = 0;
      for (const [url, n] of [...last.bytes].sort((a, b) => b[1] - a[1])) {
        console.log(`web download: ${new URL(url).pathname} ${n} bytes`);
        total += n;
      }
      console.log(`web download: total ${total} bytes (${mb(total)} MB, aim <= 6 MB)`);
    }
    console.log(`web ${label}: first frame cold median ${median(cold).toFixed(0)} ms, max ${Math.max(...cold).toFixed(0)} ms ` +
      `(${runs} fresh profiles, aim <= 1500); from the service worker median ${median(warm).toFixed(0)} ms`);

    const page = last.page;
    // The game under way: the current tile pulses until the player taps.
    await until("the dealing to end", async () => {
      try { await drive(page, "where button Start"); return true; } catch { return false; }
    });
    await drive(page, "button Start");
    await until("the game", async () => (await state(page)).stage === 3);
    await new Promise((r) => setTimeout(r, 1500));
    const pulse = await frames(page, 5);
    console.log(`web ${label}: while the current tile pulses ${pulse.count} game frames in 5 s, ` +
      `frame time median ${median(pulse.work).toFixed(2)} ms, p99 ${quantile(pulse.work, 0.99).toFixed(2)} ms; ` +
      `drawn every ${median(pulse.gaps).toFixed(1)} ms (median)`);
    const mem = await memory(page);
    console.log(`web ${label}: memory JS heap ${mb(mem.js)} MB + WebAssembly ${mb(mem.wasm)} MB = ${mb(mem.js + mem.wasm)} MB (aim <= 96)`);

    // The game won at once, then its end-of-game display.
    for (let i = 0; i < 200 && (await state(page)).stage === 3; ++i) await drive(page, "next");
    if ((await state(page)).stage !== 4) throw new Error("the game did not end");
    const end = await frames(page, 3);
    console.log(`web ${label}: end-of-game display ${end.count} game frames in 3 s, ` +
      `frame time median ${median(end.work).toFixed(2)} ms, p99 ${quantile(end.work, 0.99).toFixed(2)} ms (aim <= 16), ` +
      `max ${Math.max(...end.work).toFixed(2)} ms; drawn every ${median(end.gaps).toFixed(1)} ms (median), ` +
      `gap p99 ${quantile(end.gaps, 0.99).toFixed(1)} ms`);
    const endMem = await memory(page);
    console.log(`web ${label}: memory after the game JS heap ${mb(endMem.js)} MB + WebAssembly ${mb(endMem.wasm)} MB`);
    await last.context.close();
  }
} finally {
  await browser.close();
  await server.stop();
}
