// The native host's side of the page bridge, as small as the window tests need: calls go to the
// `bgkestrel` script message handler and its reply resolves the promise; the host pushes by
// calling window.bgkestrel.onState / onConfigChanged / onCollapseAll and window._forceRender.
"use strict";
window.bridge = {
  call(method, ...args) {
    return window.webkit.messageHandlers.bgkestrel.postMessage({ method, args });
  },
};
window.bgkestrel = window.bgkestrel || {};

// Echoes what happened into the configuration's preset, which the tests read back from the
// configuration file: the reply of a host call proves the answer reached the page.
window.note = (text) => window.bridge.call("set_preset", text);

function bindButton(id, handler) {
  const el = document.getElementById(id);
  if (el) el.addEventListener("click", handler);
}

function showState(state) {
  const meta = (state && state.meta) || {};
  const set = (id, text) => {
    const el = document.getElementById(id);
    if (el) el.textContent = text;
  };
  set("turn", meta.turn === undefined ? "-" : "Turn " + meta.turn);
  set("hero", meta.hero || (state && state.error) || "");
  set("gold", meta.gold === undefined ? "" : meta.gold + " gold, tier " + meta.tier);
  const best = state && state.best_comp;
  set("comp", best && best.name ? best.name : "");
  const board = document.getElementById("board");
  if (board && Array.isArray(state && state.board)) {
    board.textContent = "";
    for (const m of state.board) {
      const li = document.createElement("li");
      li.textContent = (m.name || "?") + " \u2014 " + (m.grade || "");
      board.appendChild(li);
    }
  }
}
window.bgkestrel.onState = showState;
