// SPDX-License-Identifier: Apache-2.0
// What the browser tests share: a real pellumo-server on loopback serving the
// web build, Debian's Chromium driven through puppeteer-core, and the game's
// in-page driver.
import { spawn } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

export function chromiumPath() {
  if (process.env.PELLUMO_CHROMIUM) return process.env.PELLUMO_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error("no chromium on PATH (scripts/install-deps --web installs Debian's)");
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// A pellumo-server of its own, in a folder of its own, on a free port.
export async function startServer(serverBinary, webDir) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pellumo-web-server-"));
  const port = await freePort();
  const secret = () => crypto.randomBytes(16).toString("hex");
  fs.writeFileSync(path.join(dir, "pellumo.conf"),
    `score_key = ${secret()}\nguest_secret = ${secret()}\naccount_secret = ${secret()}\n` +
    `account_login_secret = ${secret()}\ndatabase = pellumo-server.db\nplay_dir = ${webDir}\n` +
    "");
  let log = "";
  let child = null;
  const run = async () => {
    child = spawn(serverBinary, ["--config", path.join(dir, "pellumo.conf"), "--listen", "127.0.0.1", "--port", String(port)],
      { stdio: ["ignore", "ignore", "pipe"], env: { ...process.env, ASAN_OPTIONS: "detect_leaks=0" } });
    const started = log.length;
    return new Promise((resolve, reject) => {
      child.stderr.on("data", (chunk) => {
        log += chunk;
        const m = /serving .* on (http:\/\/[0-9.]+:[0-9]+)/.exec(log.slice(started));
        if (m) resolve(m[1]);
      });
      child.on("exit", (code) => reject(new Error(`pellumo-server exited (${code}): ${log}`)));
    });
  };
  const halt = async () => {
    if (!child || child.exitCode !== null) return;
    const gone = new Promise((resolve) => child.on("exit", resolve));
    child.kill("SIGTERM");
    await gone;
  };
  const address = await run();
  return {
    address, dir,
    log: () => log,
    outbox: () => path.join(dir, "outbox"),
    // The network cut: the server gone, then back on the same address.
    halt,
    resume: run,
    async stop() {
      await halt();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pellumo-web-chromium-"));
  const args = ["--disable-gpu", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--no-first-run", "--disable-quic", `--user-data-dir=${profile}`,
    "--autoplay-policy=user-gesture-required"];
  // Chromium refuses to start as root with its sandbox on.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args,
    ignoreDefaultArgs: ["--user-data-dir"] });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

export const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
export const LAPTOP = { width: 1366, height: 768, deviceScaleFactor: 1, isMobile: false, hasTouch: false };

export async function until(what, check, seconds = 20) {
  const giveUp = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > giveUp) throw new Error(`gave up waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

// A tab that keeps what the page reported: its errors, and the game's log.
export async function newPage(browser) {
  const page = await browser.newPage();
  page.pellumoErrors = [];
  page.pellumoLog = [];
  page.on("pageerror", (e) => page.pellumoErrors.push(e.message));
  page.on("console", (m) => page.pellumoLog.push(m.text()));
  return page;
}

// The instant messages the game showed, from its log.
export function shownMessages(page) {
  return page.pellumoLog.filter((l) => l.startsWith("instant message: ")).map((l) => l.slice(17));
}

// The game's page, opened and drawn.
export async function openGame(browser, address, viewport, query = "") {
  const page = await newPage(browser);
  await page.setViewport(viewport);
  await page.goto(`${address}/play/?test${query ? "&" + query : ""}`);
  await waitForGame(page);
  return page;
}

export async function waitForGame(page) {
  await page.waitForSelector("body[data-ready], body[data-problem]", { timeout: 30000 });
  const problem = await page.evaluate(() => document.body.dataset.problem);
  if (problem) throw new Error("the game did not start: " + problem);
}

export async function drive(page, line) {
  const answer = await page.evaluate((l) => Module.pellumoDrive(l), line);
  if (answer && answer.error) throw new Error(`${line}: ${answer.error}`);
  return answer;
}

// Frames until the game's requests are answered: the page must get back
// to the browser between frames for the answers to come in.
export async function settle(page, seconds = 20) {
  return until("the game's requests to be answered", async () => {
    const a = await drive(page, "settle 0");
    return a.idle ? a : null;
  }, seconds);
}

// A tap where the game draws something, in its screen pixels: a finger on
// a touch screen, else the mouse.
export async function tap(page, viewport, x, y) {
  const cx = x / viewport.deviceScaleFactor, cy = y / viewport.deviceScaleFactor;
  if (viewport.hasTouch) await page.touchscreen.tap(cx, cy);
  else await page.mouse.click(cx, cy);
}

// Waits for the frames the browser runs by itself to have taken the input.
export async function state(page) {
  return drive(page, "state");
}

// Plays the dealt game to its end (or `most` taps) with taps on the page, as
// a player clearing the current kind would; presses Start first if the game
// is not under way.
export async function winByTaps(page, viewport, most = Infinity) {
  let s = await state(page);
  if (s.stage !== 3) s = await startByTap(page, viewport);
  let taps = 0;
  while (s.stage === 3 && taps < most) {
    await until("a tile to tap", async () => (s = await state(page)).nextCell > 0 || s.stage !== 3);
    if (s.stage !== 3) break;
    const before = s.steps, cell = s.nextCell;
    const at = await drive(page, `where cell ${cell}`);
    // A person's pace: the game's move record of taps quicker than a
    // person's is refused by the score centre, and the time with it.
    await new Promise((resolve) => setTimeout(resolve, 100));
    await tap(page, viewport, at.x, at.y);
    ++taps;
    await until(`the tap on cell ${cell} to count`, async () => {
      s = await state(page);
      return s.steps !== before || s.nextCell !== cell || s.stage !== 3;
    });
    if (taps > 400) throw new Error("the game did not end after 400 taps");
  }
  return { taps, state: s };
}

async function startByTap(page, viewport) {
  let s = await until("the Start button", async () => {
    const st = await state(page);
    return st.stage === 0 || st.stage === 1 || st.stage === 2 ? st : null;
  });
  const start = await until("the dealing to end", async () => {
    try { return await drive(page, "where button Start"); } catch { return null; }
  });
  await tap(page, viewport, start.x, start.y);
  s = await until("the game to start", async () => {
    const st = await state(page);
    return st.stage === 3 ? st : null;
  });
  return s;
}

// The plain closing line every runner understands.
export function report(results) {
  const failed = results.filter((r) => !r.ok);
  for (const r of results) console.log(`${r.ok ? "ok" : "FAILED"}: ${r.name}${r.ok ? "" : "\n  " + r.error}`);
  console.log(`${results.length - failed.length} passed, ${failed.length} failed`);
  return failed.length ? 1 : 0;
}
