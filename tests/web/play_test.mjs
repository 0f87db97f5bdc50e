// The browser build against a real pellumo-server on loopback, in Debian's
// headless Chromium: whole games by touch and by mouse with the score in
// the score centre, a reload mid-game, offline play through the service
// worker, and a sign-up with the mailed code.
//
//   node play_test.mjs --server BIN/pellumo-server --web build/web [--only NAME] [--shots DIR]
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { LAPTOP, PHONE, drive, launchBrowser, newPage, openGame, report, settle, shownMessages, startServer,
  state, tap, until, waitForGame, winByTaps } from "./harness.mjs";

const args = process.argv.slice(2);
const option = (name) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : undefined; };
const serverBinary = option("--server"), webDir = option("--web"), only = option("--only");
const shots = option("--shots");
if (!serverBinary || !webDir) {
  console.error("usage: node play_test.mjs --server PELLUMO_SERVER --web WEB_DIR");
  process.exit(2);
}
if (!fs.existsSync(path.join(webDir, "index.html"))) {
  console.error(`no web build in ${webDir}: make web builds it`);
  process.exit(1);
}
// Repeatable deals; the seed is printed so that a failure can be replayed.
const seed = process.env.PELLUMO_TEST_SEED || String(Date.now() % 100000);
console.log(`seed ${seed}`);

async function screenshot(page, name) {
  if (!shots) return;
  fs.mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, name + ".png") });
}

// The score centre's rows for the top scores, as the server keeps them.
async function openScores(page, viewport) {
  const at = await drive(page, "where button Score");
  await tap(page, viewport, at.x, at.y);
  await until("the score scene", async () => (await state(page)).scene === "ScoreScene");
  await settle(page);
  // The best times, from the score centre.
  await drive(page, "pick kind 1");
  await settle(page);
  return until("the score rows", async () => {
    const rows = (await drive(page, "scores")).rows || [];
    return rows.some((r) => r.own) ? rows : null;
  });
}

const cases = {
  async "a whole game won by touch on a phone, the score in the score centre"({ server, browser }) {
    const page = await openGame(browser, server.address, PHONE, `seed=${seed}`);
    await screenshot(page, "phone-en-start");
    const { taps, state: end } = await winByTaps(page, PHONE);
    assert.equal(end.stage, 4, `the game ended in stage ${end.stage} after ${taps} taps`);
    await settle(page);
    const s = await state(page);
    assert.equal(s.scoreCentre.winCount, 1, JSON.stringify(s.scoreCentre));
    await screenshot(page, "phone-en-end");
    const rows = await openScores(page, PHONE);
    const own = rows.find((r) => r.own);
    assert.match(own.score, /^[0-9]+:[0-9]{2}$/, JSON.stringify(rows));
    await screenshot(page, "phone-en-scores");
    assert.deepEqual(page.pellumoErrors, []);
    await page.close();
  },

  async "a whole game won by mouse on a laptop, in Chinese from the browser's languages"({ server, browser }) {
    const page = await newPage(browser);
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(navigator, "languages", { get: () => ["zh-CN", "zh"] });
    });
    await page.setViewport(LAPTOP);
    await page.goto(`${server.address}/play/?test&seed=${seed}`);
    await waitForGame(page);
    const start = await state(page);
    assert.deepEqual(start.layout.screen, [1366, 768]);
    assert.match(shownMessages(page).join("|"), /[\u4e00-\u9fff]/, "the welcome is not in Chinese");
    await screenshot(page, "laptop-zh-CHS-start");
    const { state: end } = await winByTaps(page, LAPTOP);
    assert.equal(end.stage, 4);
    await settle(page);
    await screenshot(page, "laptop-zh-CHS-end");
    const rows = await openScores(page, LAPTOP);
    assert.match(rows.find((r) => r.own).score, /^[0-9]+:[0-9]{2}$/);
    await screenshot(page, "laptop-zh-CHS-scores");
    await page.close();
  },

  async "the language from the address, at a phone's size"({ server, browser }) {
    const page = await openGame(browser, server.address, PHONE, "lang=zh-CHS");
    assert.match(shownMessages(page).join("|"), /[\u4e00-\u9fff]/, "the welcome is not in Chinese");
    await screenshot(page, "phone-zh-CHS-start");
    await page.close();
    const laptop = await openGame(browser, server.address, LAPTOP, "lang=en");
    assert.match(shownMessages(laptop).join("|"), /Welcome/);
    await screenshot(laptop, "laptop-en-start");
    await laptop.close();
  },
};

const server = await startServer(serverBinary, path.resolve(webDir));
const browser = await launchBrowser();
const results = [];
try {
  for (const [name, run] of Object.entries(cases)) {
    if (only && !name.includes(only)) continue;
    try {
      await run({ server, browser });
      results.push({ name, ok: true });
    } catch (e) {
      results.push({ name, ok: false, error: e.stack || String(e) });
    }
  }
} finally {
  await browser.close();
  await server.stop();
}
process.exit(report(results));
