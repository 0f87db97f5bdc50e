// SPDX-License-Identifier: Apache-2.0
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
    // Sound plays once the page has been touched (this headless browser does
    // not hold it back before, as phones do).
    const audio = () => page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
    const { taps, state: end } = await winByTaps(page, PHONE);
    assert.equal(end.stage, 4, `the game ended in stage ${end.stage} after ${taps} taps`);
    assert.equal(await audio(), "running");
    await settle(page);
    const s = await state(page);
    assert.equal(s.scoreCentre.winCount, 1, JSON.stringify(s.scoreCentre));
    await screenshot(page, "phone-en-end");
    const rows = await openScores(page, PHONE);
    const own = rows.find((r) => r.own);
    assert.match(own.score, /^[0-9]+:[0-9]{2}$/, JSON.stringify(rows));
    await screenshot(page, "phone-en-scores");
    assert.deepEqual(page.pellumoErrors, []);
    // The page's policy let through everything the game did.
    assert.deepEqual(page.pellumoLog.filter((l) => /Content.Security.Policy/i.test(l)), []);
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

  async "a reload mid-game resumes at the step the browser kept"({ server, browser }) {
    const page = await openGame(browser, server.address, PHONE, `seed=${seed}`);
    const { state: mid } = await winByTaps(page, PHONE, 9);
    assert.equal(mid.stage, 3);
    await page.evaluate(() => Module.pellumoKeepData());
    const live = (st) => st.tiles.filter((t) => t.live).map((t) => t.cell).sort((a, b) => a - b);
    await page.reload();
    await waitForGame(page);
    const back = await until("the saved game", async () => {
      const st = await state(page);
      return st.steps === mid.steps ? st : null;
    });
    assert.deepEqual(live(back), live(mid));
    await screenshot(page, "phone-en-resumed");
    // Taken away at any moment, the page comes back at a step the game
    // really was at, never a mixture of two.
    const seen = new Map([[back.steps, live(back)]]);
    for (let i = 0; i < 4; ++i) {
      const { state: st } = await winByTaps(page, PHONE, 1);
      seen.set(st.steps, live(st));
    }
    await page.reload();
    await waitForGame(page);
    const again = await state(page);
    assert.ok(seen.has(again.steps), `resumed at step ${again.steps}, not one of ${[...seen.keys()]}`);
    assert.deepEqual(live(again), seen.get(again.steps));
    // And played on to the end from there.
    const { state: end } = await winByTaps(page, PHONE);
    assert.equal(end.stage, 4);
  },

  async "offline after the first load: the game starts and plays, its result goes out once the server is back"({ server, browser }) {
    const page = await openGame(browser, server.address, PHONE, `seed=${seed}`);
    // The worker has kept the game's files and controls the page.
    await until("the service worker", () => page.evaluate(async () => {
      const r = await navigator.serviceWorker.ready;
      return r.active && navigator.serviceWorker.controller !== null;
    }));
    await server.halt();
    await page.reload();
    await waitForGame(page);
    await screenshot(page, "phone-en-offline");
    const sentBefore = (server.log().match(/uAddScore/g) || []).length;
    const { state: end } = await winByTaps(page, PHONE);
    assert.equal(end.stage, 4);
    await settle(page, 40);
    await server.resume();
    // The game sees the server again on its own and sends what waited.
    await until("the result to reach the server", async () => {
      await drive(page, "settle 0");
      return (server.log().match(/uAddScore/g) || []).length > sentBefore;
    }, 90);
  },

  async "a sign-up activated with the code from the server's outbox"({ server, browser }) {
    const page = await openGame(browser, server.address, LAPTOP);
    for (const line of ["login", "press register", "field userName ann_player", "field Email ann@example.org",
      "field Password first-secret", "press register"])
      await drive(page, line);
    await settle(page);
    const code = await until("the activation mail", () => {
      if (!fs.existsSync(server.outbox())) return null;
      for (const name of fs.readdirSync(server.outbox()).sort().reverse()) {
        const m = /[0-9A-Z]{4}-[0-9A-Z]{4}-[0-9A-Z]{4}/.exec(fs.readFileSync(path.join(server.outbox(), name), "utf8"));
        if (m) return m[0];
      }
      return null;
    });
    // Registered and welcomed, on to the activation screen.
    const screen = (await drive(page, "account")).account;
    assert.equal(screen.screen, "active", JSON.stringify(screen));
    await drive(page, `field Code ${code}`);
    await drive(page, "press activate");
    await settle(page);
    const s = await until("the signed-in game", async () => {
      await settle(page);
      const st = await state(page);
      return st.scoreCentre.userName === "ann_player" ? st : null;
    });
    assert.equal(s.scene, "MahjongScene");
    await screenshot(page, "laptop-en-signed-in");
    await page.close();
  },

  async "typing on a phone: the page's own field brings up the keyboard and feeds the game's input"({ server, browser }) {
    const page = await openGame(browser, server.address, PHONE);
    await drive(page, "login");
    await drive(page, "press register");
    // The sign-up card's user name field, where this phone's layout draws it.
    await page.touchscreen.tap(PHONE.width / 2, PHONE.height * 0.594);
    const focused = await until("the user name field's focus", async () => {
      const a = (await drive(page, "account")).account;
      return a.focus === "userName" ? a : null;
    });
    const field = await until("the page's text field", () => page.evaluate(() => {
      const k = document.getElementById("keyboard");
      return !k.hidden && document.activeElement === k ? k.getBoundingClientRect().toJSON() : null;
    }));
    // Over the game's input, in CSS pixels.
    assert.ok(Math.abs(field.y - focused.textInputArea.y / 3) < 2, JSON.stringify([field, focused.textInputArea]));
    await page.keyboard.type("ann_typed");
    await page.keyboard.press("Backspace");
    const typed = await until("the typed name", async () => {
      const a = (await drive(page, "account")).account;
      return a.inputs.userName === "ann_type" ? a : null;
    });
    assert.equal(typed.inputs.userName, "ann_type");
    await screenshot(page, "phone-en-typing");
    // Leaving the screen puts the keyboard away.
    await drive(page, "press back");
    await until("the keyboard to go", () => page.evaluate(() => document.getElementById("keyboard").hidden));
    await page.close();
  },

  async "the language from the address, and the layout when the phone is turned"({ server, browser }) {
    const page = await openGame(browser, server.address, PHONE, "lang=zh-CHS");
    assert.match(shownMessages(page).join("|"), /[\u4e00-\u9fff]/, "the welcome is not in Chinese");
    await screenshot(page, "phone-zh-CHS-start");
    // Turned on its side, the game is laid out again for the new shape.
    await page.setViewport({ ...PHONE, width: PHONE.height, height: PHONE.width });
    const turned = await until("the layout for the turned phone", async () => {
      const st = await state(page);
      return st.layout.screen[0] === PHONE.height * 3 && st.layout.screen[1] === PHONE.width * 3 ? st : null;
    });
    assert.ok(turned.layout.board.x + turned.layout.board.w <= PHONE.height * 3, JSON.stringify(turned.layout));
    await screenshot(page, "phone-zh-CHS-turned");
    // The browser's back gesture is the game's back key: on the board it
    // asks whether to leave.
    assert.equal(turned.dialogsOpen, 0);
    await page.goBack();
    await until("the back key's dialog", async () => (await state(page)).dialogsOpen > 0);
    assert.ok(page.url().includes("/play/"), page.url());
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
    // Each case in a profile of its own: its own IndexedDB, cache and worker.
    const context = await browser.createBrowserContext();
    try {
      await run({ server, browser: context });
      results.push({ name, ok: true });
    } catch (e) {
      results.push({ name, ok: false, error: e.stack || String(e) });
    } finally {
      await context.close();
    }
  }
} finally {
  await browser.close();
  await server.stop();
}
process.exit(report(results));
