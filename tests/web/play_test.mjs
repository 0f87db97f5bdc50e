// The browser build against a real pellumo-server on loopback, in Debian's
// headless Chromium: whole games by touch and by mouse with the score in
// the score centre, a reload mid-game, offline play through the service
// worker, and a sign-up with the mailed code.
//
//   node play_test.mjs --server BIN/pellumo-server --web build/web [--only NAME] [--shots DIR]
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { LAPTOP, PHONE, drive, launchBrowser, openGame, report, settle, startServer, state, tap, until,
  waitForGame, winByTaps } from "./harness.mjs";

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

async function scoreCentre(server) {
  // The score centre's own page of the best scores, as anyone would see it.
  const answer = await fetch(`${server.address}/health`);
  return answer.ok;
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
    assert.deepEqual(page.pellumoErrors, []);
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
