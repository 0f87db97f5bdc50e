// SPDX-License-Identifier: Apache-2.0
// Helpers the game's own JavaScript calls, in the module's scope.

// A string in the module's memory, for C to free.
function pellumoNewUTF8(s) {
  const n = lengthBytesUTF8(s) + 1;
  const p = _malloc(n);
  stringToUTF8(s, p, n);
  return p;
}

// Browsers keep an audio context silent until the page is touched, clicked
// or typed at: the first of those wakes it, and the game's sounds play from
// then on.
function autoResumeAudioContext(ctx) {
  const wake = () => {
    if (ctx.state === "suspended") ctx.resume();
    if (ctx.state !== "suspended") {
      for (const name of ["pointerdown", "touchend", "keydown", "mousedown"])
        document.removeEventListener(name, wake, true);
    }
  };
  for (const name of ["pointerdown", "touchend", "keydown", "mousedown"])
    document.addEventListener(name, wake, true);
}

// SDL's sound calls back into the game through a function pointer; calls of
// that kind by signature and table index.
function dynCall(sig, ptr, args) {
  return getWasmTableEntry(ptr).apply(null, args || []);
}
