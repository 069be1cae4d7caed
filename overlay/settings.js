// The settings page: the preset, the modules of each side panel (up to five a side), a named
// custom setup, and the feedback form. While the launch layout is locked the host keeps the
// side panels on their launch modules whatever is saved here, and the page says so.
"use strict";

(function () {
  const root = document.getElementById("root");
  const MODULES = [
    ["", "(empty)"],
    ["board_strength", "Board strength"],
    ["tier_up", "Tier and lobby"],
    ["shop", "Shop"],
    ["coach", "Coach"],
    ["sell", "Sell order"],
    ["hero", "Hero"],
    ["lobby", "Lobby"],
  ];
  const PRESETS = [
    ["solo", "Solo"],
    ["duos", "Duos"],
    ["custom", "Custom"],
  ];
  const isObj = (x) => x !== null && typeof x === "object" && !Array.isArray(x);
  let cfg = {};

  function el(tag, cls, content) {
    const n = document.createElement(tag);
    if (cls) n.className = cls;
    if (content !== undefined) n.textContent = content;
    return n;
  }
  function select(options, value, name) {
    const s = el("select");
    s.name = name;
    for (const [v, label] of options) {
      const o = el("option", null, label);
      o.value = v;
      s.appendChild(o);
    }
    s.value = value || "";
    return s;
  }
  const call = (m, ...a) =>
    window.bridge.call(m, ...a).catch((e) => ({ ok: false, error: String(e) }));

  // ---- layout ----
  const head = el("div", "row head");
  const logo = el("img", "logo");
  logo.src = "logo.png";
  logo.alt = "";
  const close = el("button", "btn", "✕");
  close.type = "button";
  close.title = "Close settings";
  close.dataset.action = "close";
  head.append(logo, el("h1", null, "BG Kestrel settings"), close);

  const presetRow = el("div", "row field");
  const preset = select(PRESETS, "solo", "preset");
  presetRow.append(el("label", null, "Preset"), preset);

  const lock = el("p", "notice");
  lock.dataset.field = "lock";
  lock.textContent =
    "The launch layout is locked: the left panel shows Board strength and the right panel Tier " +
    "and lobby, whatever you save here. Your choice is stored and used once the lock is lifted.";

  const sides = el("div", "sides");
  const slots = { left: [], right: [] };
  for (const side of ["left", "right"]) {
    const col = el("fieldset", "side-col");
    col.append(el("legend", null, side === "left" ? "Left panel" : "Right panel"));
    for (let i = 0; i < 5; i++) {
      const s = select(MODULES, "", side + i);
      s.dataset.side = side;
      slots[side].push(s);
      col.append(s);
    }
    sides.append(col);
  }

  const custom = el("div", "row field");
  const customName = el("input");
  customName.type = "text";
  customName.name = "custom_name";
  customName.placeholder = "Name of your setup";
  customName.maxLength = 40;
  const saveCustom = el("button", "btn", "Save as custom");
  saveCustom.type = "button";
  saveCustom.dataset.action = "save_custom";
  const clearCustom = el("button", "btn", "Clear custom");
  clearCustom.type = "button";
  clearCustom.dataset.action = "clear_custom";
  custom.append(el("label", null, "Custom setup"), customName, saveCustom, clearCustom);

  const fb = el("fieldset", "feedback");
  fb.append(el("legend", null, "Feedback"));
  const fbKind = select(
    [
      ["Idea", "Idea"],
      ["Bug", "Bug"],
      ["Wrong advice", "Wrong advice"],
    ],
    "Idea",
    "fb_kind",
  );
  const fbText = el("textarea");
  fbText.name = "fb_text";
  fbText.rows = 3;
  fbText.maxLength = 1500;
  fbText.placeholder = "What happened, or what would help?";
  const fbSend = el("button", "btn", "Send by mail");
  fbSend.type = "button";
  fbSend.dataset.action = "send_feedback";
  fb.append(fbKind, fbText, fbSend);

  const status = el("p", "status");
  status.dataset.field = "status";
  const actions = el("div", "row actions");
  const cancel = el("button", "btn", "Cancel");
  cancel.type = "button";
  cancel.dataset.action = "close";
  const save = el("button", "btn primary", "Save");
  save.type = "button";
  save.dataset.action = "save";
  actions.append(status, cancel, save);

  root.append(head, presetRow, lock, sides, custom, fb, actions);

  function layoutFrom(mps) {
    for (const side of ["left", "right"]) {
      const l = isObj(mps) && Array.isArray(mps[side]) ? mps[side] : [];
      slots[side].forEach((s, i) => (s.value = typeof l[i] === "string" ? l[i] : ""));
    }
  }
  function layout() {
    const out = {};
    for (const side of ["left", "right"]) {
      out[side] = slots[side].map((s) => s.value || null);
    }
    return out;
  }
  function show(cfgIn) {
    cfg = isObj(cfgIn) ? cfgIn : {};
    preset.value = typeof cfg.preset === "string" ? cfg.preset : "solo";
    // The saved custom setup is what the player chose; the forced launch layout is not.
    layoutFrom(isObj(cfg.custom_setup) ? cfg.custom_setup : cfg.modules_per_side);
    const mods = isObj(cfg.modules) ? cfg.modules : {};
    customName.value = typeof mods.custom_name === "string" ? mods.custom_name : "";
  }
  function say(t) {
    status.textContent = t;
  }

  // The feedback as a mail link; the player's mail program asks for the address.
  function mailto() {
    const subject = "BG Kestrel feedback: " + fbKind.value;
    return (
      "mailto:?subject=" + encodeURIComponent(subject) + "&body=" + encodeURIComponent(fbText.value)
    );
  }

  root.addEventListener("click", async (ev) => {
    const b = ev.target.closest("[data-action]");
    if (!b) return;
    const a = b.dataset.action;
    if (a === "close") {
      await call("close_settings");
      window.bridge.closeSelf();
    } else if (a === "save") {
      const r1 = await call("set_preset", preset.value);
      const r2 = await call("save_modules_per_side", layout());
      if (r1.ok === false || r2.ok === false) {
        say("Not saved: " + (r2.error || r1.error));
        return;
      }
      say("Saved. The launch layout stays locked until a later version lifts it.");
      await call("close_settings");
    } else if (a === "save_custom") {
      const r = await call("save_custom_setup", layout());
      if (r.ok === false) return say("Not saved: " + r.error);
      const fresh = await call("get_config");
      if (isObj(fresh)) {
        fresh.modules = isObj(fresh.modules) ? fresh.modules : {};
        fresh.modules.custom_name = customName.value.trim();
        await call("set_config", fresh);
      }
      say('Custom setup "' + (customName.value.trim() || "unnamed") + '" saved.');
    } else if (a === "clear_custom") {
      const r = await call("clear_custom_setup");
      say(r.ok === false ? "Not cleared: " + r.error : "Custom setup cleared.");
    } else if (a === "send_feedback") {
      const r = await call("open_mailto", mailto());
      say(r.ok === false ? "Could not open the mail program: " + r.error : "Opened your mail program.");
    }
  });

  const bk = (window.bgkestrel = window.bgkestrel || {});
  bk.onConfigChanged = function (c) {
    document.documentElement.dataset.configSeen = String(
      Number(document.documentElement.dataset.configSeen || 0) + 1,
    );
    // The layout being edited stays as it is: the broadcast carries the forced launch layout.
    if (isObj(c) && typeof c.preset === "string") preset.value = c.preset;
  };
  bk.onState = function () {};
  window._forceRender = function () {};
  call("get_config").then(show);
})();
