// SPDX-License-Identifier: Apache-2.0
"use strict";
// The page around the game: starts it, keeps its data folder in IndexedDB,
// tells it when the page is hidden, and turns the browser's back gesture
// into the game's back key.

const canvas = document.getElementById("canvas");
const statusLine = document.getElementById("status");
const underTest = new URLSearchParams(location.search).has("test");

var Module = {
  canvas: canvas,
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  setStatus: (text) => {
    if (text) statusLine.textContent = "Pellumo… " + text.replace(/[^0-9/()]/g, "");
  },
  pellumoFirstFrame: () => {
    statusLine.hidden = true;
    window.pellumoFirstFrameAt = performance.now();
    document.body.dataset.ready = "1";
  },
  pellumoProblem: (text) => {
    statusLine.textContent = text;
    statusLine.hidden = false;
    document.body.dataset.problem = text;
  },
  // Frame costs, kept only while a benchmark collects them.
  pellumoFrame: (ms, drew) => {
    if (window.pellumoFrames) window.pellumoFrames.push([performance.now(), ms, drew]);
  },
};

// The in-page driver: the same commands and answers as --headless, on a page
// opened with ?test.
Module.pellumoDrive = (line) => {
  const p = Module.ccall("pellumo_drive", "number", ["string"], [line]);
  const text = Module.UTF8ToString(p);
  Module._free(p);
  return JSON.parse(text);
};

// The data folder lives in memory while the game runs; whenever it changed,
// the whole of it goes to IndexedDB in one transaction, with the game's
// frames held meanwhile, so that what is stored is always one moment of the
// folder: a reload resumes at the last step kept, or the one before.
let keeping = false;
let keepAgain = false;
let keptPrint = null;
function folderPrint() {
  const parts = [];
  const walk = (path) => {
    for (const name of Module.FS.readdir(path)) {
      if (name === "." || name === "..") continue;
      const full = path + "/" + name;
      const st = Module.FS.stat(full);
      parts.push(full + ":" + st.mtime.getTime() + ":" + st.size);
      if (Module.FS.isDir(st.mode)) walk(full);
    }
  };
  walk("/data");
  return parts.join("|");
}
function keepData() {
  if (!Module.FS || !document.body.dataset.ready) return;
  // Asked while a copy is under way (the tab being hidden, say): once more
  // after it, for what changed meanwhile.
  if (keeping) {
    keepAgain = true;
    return;
  }
  const print = folderPrint();
  if (print === keptPrint) return;
  keeping = true;
  Module._pellumo_hold(1);
  Module.FS.syncfs(false, (err) => {
    Module._pellumo_hold(0);
    keeping = false;
    if (err) console.warn("pellumo: the data could not be kept", err);
    else keptPrint = print;
    if (keepAgain) {
      keepAgain = false;
      keepData();
    }
  });
}
setInterval(keepData, 500);
Module.pellumoKeepData = () =>
  new Promise((resolve) => {
    const again = () => {
      if (keeping) return setTimeout(again, 10);
      keepData();
      const wait = () => (keeping ? setTimeout(wait, 10) : resolve());
      wait();
    };
    again();
  });

document.addEventListener("visibilitychange", () => {
  if (!document.body.dataset.ready) return;
  Module._pellumo_visibility(document.visibilityState === "visible" ? 1 : 0);
  if (document.visibilityState === "hidden") keepData();
});
window.addEventListener("pagehide", () => {
  if (!document.body.dataset.ready) return;
  Module._pellumo_visibility(0);
  keepData();
});

// The back gesture: one page of history of our own, taken back each time.
history.replaceState({ pellumo: "base" }, "");
history.pushState({ pellumo: "game" }, "");
window.addEventListener("popstate", () => {
  if (document.body.dataset.ready) Module._pellumo_back();
  history.pushState({ pellumo: "game" }, "");
});

// The game's text inputs take their text from a field of the page's own,
// placed over the input being typed in and focused while the game wants
// text: that is what makes a phone show its keyboard (and its input method
// put its candidates beside the field). SDL reads keys only on the canvas,
// so nothing is typed twice.
const keyboard = document.createElement("input");
keyboard.id = "keyboard";
keyboard.type = "text";
keyboard.autocomplete = "off";
keyboard.setAttribute("autocapitalize", "off");
keyboard.setAttribute("autocorrect", "off");
keyboard.spellcheck = false;
keyboard.hidden = true;
document.body.appendChild(keyboard);
Module.pellumoKeyboard = (shown, x, y, w, h) => {
  if (!shown) {
    keyboard.hidden = true;
    keyboard.blur();
    canvas.focus({ preventScroll: true });
    return;
  }
  keyboard.style.left = x + "px";
  keyboard.style.top = y + "px";
  keyboard.style.width = Math.max(w, 1) + "px";
  keyboard.style.height = Math.max(h, 1) + "px";
  keyboard.hidden = false;
  keyboard.focus({ preventScroll: true });
};
const sendTyped = () => {
  if (!keyboard.value) return;
  Module.ccall("pellumo_typed", null, ["string"], [keyboard.value]);
  keyboard.value = "";
};
keyboard.addEventListener("input", (e) => {
  if (!e.isComposing) sendTyped();
});
keyboard.addEventListener("compositionend", sendTyped);
const editKeys = { Backspace: 1, Enter: 2, Tab: 3, ArrowLeft: 4, ArrowRight: 5, Delete: 6, Escape: 7 };
keyboard.addEventListener("keydown", (e) => {
  if (e.isComposing || !(e.key in editKeys)) return;
  e.preventDefault();
  Module._pellumo_key(editKeys[e.key]);
});
// A click on the canvas while typing leaves the keyboard up.
canvas.addEventListener("mousedown", (e) => {
  if (!keyboard.hidden) e.preventDefault();
});

canvas.addEventListener("contextmenu", (e) => e.preventDefault());
canvas.focus();

if ("serviceWorker" in navigator && !new URLSearchParams(location.search).has("nosw")) {
  navigator.serviceWorker.register("sw.js").catch((err) => console.warn("pellumo: offline play is off", err));
}
