// The script bridge between a page and its host. Pages call `bridge.call(method, ...args)`,
// which returns a promise of the host method's JSON result, and provide the page functions
// the host pushes to (window.bgkestrel.onState, onConfigChanged, onCollapseAll and
// window._forceRender). Two hosts: the native window (a WebKit script message handler that
// answers, and runs the page functions itself) and the loopback server (calls are POST
// requests, pushes arrive as server-sent events naming the page function and its argument).
"use strict";

(function () {
  const bk = (window.bgkestrel = window.bgkestrel || {});
  const handler =
    window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.bgkestrel;
  const host = handler ? "native" : "server";
  // The style sheet leaves out what costs a native window more than it is worth (see styles.css).
  document.documentElement.dataset.host = host;

  // The page functions a push may name; nothing else is ever run.
  const PUSHED = {
    onState: (arg) => bk.onState && bk.onState(arg),
    onConfigChanged: (arg) => bk.onConfigChanged && bk.onConfigChanged(arg),
    onCollapseAll: (arg) => bk.onCollapseAll && bk.onCollapseAll(arg),
    _forceRender: () => window._forceRender && window._forceRender(),
    _setVisible: (arg) => bk.onVisibility && bk.onVisibility(arg === true),
  };

  function call(method, ...args) {
    if (host === "native") {
      return Promise.resolve(handler.postMessage({ method: method, args: args }));
    }
    return fetch("call/" + encodeURIComponent(method), {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      credentials: "same-origin",
      body: JSON.stringify(args),
    }).then((r) =>
      r.json().catch(() => ({ ok: false, error: "the host answered " + r.status })),
    );
  }

  let source = null;
  let connected = false;
  function setConnected(on) {
    if (connected === on) return;
    connected = on;
    if (bk.onConnection) bk.onConnection(on);
  }

  function listen() {
    if (host !== "server" || source) return;
    const page = (location.pathname.split("/").pop() || "").trim();
    // EventSource reconnects by itself when the server goes away and comes back (a relaunch).
    source = new EventSource("events?page=" + encodeURIComponent(page));
    source.onopen = () => setConnected(true);
    source.onerror = () => setConnected(false);
    source.onmessage = (ev) => {
      let msg;
      try {
        msg = JSON.parse(ev.data);
      } catch (e) {
        console.error("bgkestrel: an event that is not JSON", e);
        return;
      }
      const fn = msg && Object.prototype.hasOwnProperty.call(PUSHED, msg.fn) && PUSHED[msg.fn];
      if (!fn) {
        console.error("bgkestrel: an event for an unknown page function", msg && msg.fn);
        return;
      }
      try {
        fn(msg.arg);
      } catch (e) {
        console.error("bgkestrel: " + msg.fn + " failed", e);
      }
    };
  }

  // Opens the settings page beside the others (a browser cannot show a hidden window).
  function openSettings() {
    if (host !== "server") return;
    window.open("settings.html", "bgkestrel-settings", "popup,width=720,height=540");
  }
  function closeSelf() {
    if (host === "server" && window.opener) window.close();
  }

  window.bridge = { host: host, call: call, openSettings: openSettings, closeSelf: closeSelf };
  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", listen);
  } else {
    listen();
  }
})();
