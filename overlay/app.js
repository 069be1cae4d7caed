// The four overlay pages: the two top panels and the two side panels. Everything shown comes
// from the overlay state the host pushes once a second; nothing is computed here beyond
// choosing what to show. Each render updates the page in place (text changed only where it
// differs, list rows reused), so scroll position and hover survive a push.
"use strict";

(function () {
  const bk = (window.bgkestrel = window.bgkestrel || {});
  const root = document.getElementById("root");
  const kind = root.dataset.kind;
  const side = root.dataset.side || null;

  // ---- small helpers -------------------------------------------------------------------
  const isObj = (x) => x !== null && typeof x === "object" && !Array.isArray(x);
  const obj = (x) => (isObj(x) ? x : {});
  const list = (x) => (Array.isArray(x) ? x : []);
  const text = (x, dflt) =>
    typeof x === "string" && x !== "" ? x : typeof x === "number" ? String(x) : dflt;
  const num = (x) => (typeof x === "number" && isFinite(x) ? x : null);
  const pct = (x) => (num(x) === null ? "?" : (Math.round(x * 10) / 10).toFixed(1) + "%");

  // A render failure is reported once per place, not once a second.
  const reported = new Set();
  function report(where, err) {
    if (reported.has(where)) return;
    reported.add(where);
    console.error("bgkestrel: " + where + ": " + (err && err.message ? err.message : err));
  }

  function el(tag, cls, content) {
    const n = document.createElement(tag);
    if (cls) n.className = cls;
    if (content !== undefined) n.textContent = content;
    return n;
  }
  function setText(node, value) {
    if (node.textContent !== value) node.textContent = value;
  }
  function setClass(node, cls) {
    if (node.className !== cls) node.className = cls;
  }
  function setAttr(node, name, value) {
    if (value === null || value === undefined) {
      if (node.hasAttribute(name)) node.removeAttribute(name);
    } else if (node.getAttribute(name) !== value) {
      node.setAttribute(name, value);
    }
  }
  // Keeps `parent`'s children in step with `items`, reusing rows by position.
  function syncRows(parent, items, make, update) {
    while (parent.children.length > items.length) parent.lastChild.remove();
    for (let i = 0; i < items.length; i++) {
      let row = parent.children[i];
      if (!row) {
        row = make();
        parent.appendChild(row);
      }
      update(row, items[i], i);
    }
  }
  function button(label, title, action, cls) {
    const b = el("button", "btn" + (cls ? " " + cls : ""), label);
    b.type = "button";
    b.title = title;
    b.setAttribute("aria-label", title);
    b.dataset.action = action;
    return b;
  }
  const call = (method, ...args) =>
    window.bridge.call(method, ...args).then(
      (r) => {
        if (r && r.ok === false) console.warn("bgkestrel: " + method + ": " + r.error);
        return r;
      },
      (e) => {
        console.warn("bgkestrel: " + method + " failed", e);
        return { ok: false };
      },
    );

  let state = null;
  let config = null;

  // ---- top-left panel: the player ------------------------------------------------------
  function buildTopLeft() {
    const head = el("div", "row head");
    const logo = el("img", "logo");
    logo.src = "logo.png";
    logo.alt = "";
    const turn = el("span", "turn", "—");
    turn.dataset.field = "turn";
    const tools = el("span", "tools");
    tools.append(
      button("◉", "Hide side panels", "hide_side_panels"),
      button("<<", "Collapse all left modules", "collapse_left"),
      button("⟳", "Reset (relaunch) the overlay", "reset_overlay"),
    );
    head.append(logo, turn, tools);
    const hero = el("div", "row hero", "");
    hero.dataset.field = "hero";
    const stats = el("div", "row stats");
    for (const f of ["health", "tier", "gold", "place"]) {
      const s = el("span", "stat " + f);
      s.dataset.field = f;
      stats.appendChild(s);
    }
    const pace = el("div", "row pace");
    pace.dataset.field = "pace";
    root.append(head, hero, stats, pace);
  }
  function renderTopLeft(s) {
    const f = (name) => root.querySelector('[data-field="' + name + '"]');
    const meta = obj(s && s.meta);
    const waiting = obj(s && s.waiting);
    if (!s || s.error || !isObj(s.meta) || meta.turn === undefined) {
      setText(f("turn"), s && s.waiting ? text(waiting.message, "waiting for the game") : "No game yet");
      setText(f("hero"), text(waiting.log_config, "") || text(waiting.looking_in, ""));
      for (const k of ["health", "tier", "gold", "place"]) setText(f(k), "");
      setText(f("pace"), "");
      return;
    }
    const phase = text(meta.phase, "unknown");
    setText(f("turn"), "Turn " + text(meta.display_turn, "?") + " · " + phase);
    setText(f("hero"), text(meta.hero, "Unknown hero"));
    setText(f("health"), "♥ " + text(meta.health, "?"));
    setText(f("tier"), "★ " + text(meta.tier, "?"));
    const maxGold = num(meta.max_gold);
    setText(f("gold"), "● " + text(meta.gold, "?") + (maxGold ? "/" + maxGold : ""));
    setText(f("place"), num(meta.leaderboard_place) !== null ? "#" + meta.leaderboard_place : "");
    const pace = obj(s.pace);
    setText(f("pace"), "Pace: " + text(pace.label, "—"));
  }

  // ---- top-right panel: the next opponent and the lobby --------------------------------
  function buildTopRight() {
    const head = el("div", "row head");
    const opp = el("span", "opponent", "—");
    opp.dataset.field = "opponent";
    const tools = el("span", "tools");
    tools.append(
      button("↖", "Click-through on the side panels", "toggle_click_through_mode"),
      button("⚙", "Settings", "show_settings"),
      button(">>", "Collapse all right modules", "collapse_right"),
      button("✕", "Close the overlay", "close_overlay", "danger"),
    );
    // The buttons share a row with the opponent's tier and health, so a long hero name keeps a
    // row of its own.
    const oppStats = el("span", "stats opp-stats");
    oppStats.dataset.field = "opp_stats";
    head.append(oppStats, tools);
    const oppRow = el("div", "row");
    oppRow.append(opp);
    const tribes = el("div", "row tribes");
    tribes.dataset.field = "tribes";
    root.append(head, oppRow, tribes);
  }
  function renderTopRight(s) {
    const f = (name) => root.querySelector('[data-field="' + name + '"]');
    const meta = obj(s && s.meta);
    const enemy = obj(meta.enemy_info);
    setText(f("opponent"), isObj(meta.enemy_info) ? "vs " + text(enemy.name, "?") : "No opponent yet");
    const parts = [];
    if (num(enemy.tavern_tier) !== null) parts.push("★ " + enemy.tavern_tier);
    if (num(enemy.health) !== null) parts.push("♥ " + enemy.health);
    if (enemy.lethal === true) parts.push("LETHAL");
    setText(f("opp_stats"), parts.join("   "));
    const tribes = list(meta.active_tribes).filter((t) => typeof t === "string");
    const selected = typeof meta.selected_tribe === "string" ? meta.selected_tribe : null;
    syncRows(
      f("tribes"),
      tribes,
      () => {
        const b = el("button", "chip");
        b.type = "button";
        b.dataset.action = "select_tribe";
        return b;
      },
      (b, t) => {
        setText(b, t);
        b.dataset.tribe = t;
        b.title = t === selected ? "Clear the tribe filter" : "Filter the shop by " + t;
        setClass(b, "chip" + (t === selected ? " selected" : ""));
      },
    );
  }

  // ---- side panels: the modules --------------------------------------------------------
  const MODULES = {
    board_strength: { title: "Board strength", render: renderBoardStrength },
    tier_up: { title: "Tier and lobby", render: renderTierUp },
    shop: { title: "Shop", render: renderShop },
    coach: { title: "Coach", render: renderCoach },
    sell: { title: "Sell order", render: renderSell },
    hero: { title: "Hero", render: renderHero },
    lobby: { title: "Lobby", render: renderLobby },
  };
  bk.MODULE_TITLES = Object.fromEntries(Object.entries(MODULES).map(([k, v]) => [k, v.title]));
  const DEFAULT_LAYOUT = { left: ["board_strength"], right: ["tier_up"] };
  const collapsed = new Set();

  function buildSide() {
    const alerts = el("section", "alerts");
    const triple = el("div", "alert triple hidden");
    triple.dataset.field = "triple";
    const discover = el("div", "alert discover hidden");
    discover.dataset.field = "discover";
    discover.append(el("div", "d-header"), el("div", "d-sub"), el("div", "d-headline"), el("ol", "d-choices"));
    const offers = el("div", "alert offers hidden");
    offers.dataset.field = "offers";
    offers.append(el("div", "o-title", "Worth a look"), el("ul", "o-items"));
    alerts.append(triple, discover, offers);
    const modules = el("section", "modules");
    const waiting = el("div", "panel waiting hidden");
    waiting.dataset.field = "waiting";
    root.append(alerts, waiting, modules);
    root.addEventListener("click", (ev) => {
      const bar = ev.target.closest(".mod-title");
      if (!bar) return;
      const id = bar.parentElement.dataset.module;
      if (collapsed.has(id)) collapsed.delete(id);
      else collapsed.add(id);
      layoutModules();
    });
  }

  function layoutFor() {
    const mps = obj(config && config.modules_per_side);
    const wanted = Array.isArray(mps[side]) ? mps[side] : DEFAULT_LAYOUT[side];
    const out = [];
    for (const id of wanted.slice(0, 5)) {
      if (typeof id === "string" && MODULES[id] && !out.includes(id)) out.push(id);
    }
    return out;
  }

  function layoutModules() {
    const box = root.querySelector(".modules");
    const ids = layoutFor();
    // Reuse module sections by identifier so their scroll and hover survive a new layout.
    const existing = new Map([...box.children].map((n) => [n.dataset.module, n]));
    ids.forEach((id, i) => {
      let sec = existing.get(id);
      if (!sec) {
        sec = el("section", "panel module");
        sec.dataset.module = id;
        const bar = el("div", "mod-title");
        bar.append(el("span", "mod-name", MODULES[id].title), el("span", "mod-caret"));
        bar.setAttribute("role", "button");
        bar.title = "Collapse or expand";
        sec.append(bar, el("div", "mod-body"), el("div", "empty hidden"));
      }
      existing.delete(id);
      if (box.children[i] !== sec) box.insertBefore(sec, box.children[i] || null);
      const shut = collapsed.has(id);
      sec.classList.toggle("collapsed", shut);
      setText(sec.querySelector(".mod-caret"), shut ? "▸" : "▾");
    });
    for (const n of existing.values()) n.remove();
    renderSide(state);
  }

  function renderSide(s) {
    const waitingBox = root.querySelector('[data-field="waiting"]');
    const noGame = !s || s.error || !isObj(s.meta);
    waitingBox.classList.toggle("hidden", !noGame);
    if (noGame) {
      const w = obj(s && s.waiting);
      waitingBox.replaceChildren(
        el("div", "w-title", text(w.message, s && s.waiting ? "waiting for the game" : "No game yet")),
      );
      if (text(w.looking_in, "")) waitingBox.append(el("div", "w-line", "Looking in " + w.looking_in));
      if (text(w.log_config, "")) waitingBox.append(el("div", "w-line warn", w.log_config));
    }
    try {
      renderAlerts(noGame ? {} : s);
    } catch (e) {
      report("alerts", e);
    }
    for (const sec of root.querySelectorAll(".module")) {
      const id = sec.dataset.module;
      const body = sec.querySelector(".mod-body");
      const empty = sec.querySelector(".empty");
      let shown = false;
      try {
        shown = !noGame && MODULES[id].render(body, s) !== false;
      } catch (e) {
        report("module " + id, e);
        body.replaceChildren();
        shown = false;
      }
      body.classList.toggle("hidden", !shown);
      empty.classList.toggle("hidden", shown);
      setText(empty, EMPTY[id]);
    }
  }
  const EMPTY = {
    board_strength: "No board yet",
    tier_up: "No tier or lobby facts yet",
    shop: "No shop open",
    coach: "No composition to coach yet",
    sell: "Nothing to sell",
    hero: "No hero facts yet",
    lobby: "No lobby yet",
  };

  function renderAlerts(s) {
    const triple = root.querySelector('[data-field="triple"]');
    const t = obj(s.triple);
    const tripleOn = t.state === "triple" || t.state === "pair";
    triple.classList.toggle("hidden", !tripleOn);
    if (tripleOn) {
      setText(triple, text(t.message, ""));
      setClass(triple, "alert triple " + t.state);
    }

    const disc = root.querySelector('[data-field="discover"]');
    const d = obj(s.discover);
    const on = d.active === true;
    disc.classList.toggle("hidden", !on);
    if (on) {
      setText(disc.querySelector(".d-header"), text(d.header, "Discover"));
      const src = text(d.source, "auto");
      setText(disc.querySelector(".d-sub"), text(d.subtitle, "") || (src === "auto" ? "" : "from " + src));
      setText(disc.querySelector(".d-headline"), text(d.headline, ""));
      syncRows(
        disc.querySelector(".d-choices"),
        list(d.choices).filter(isObj),
        () => {
          const li = el("li", "choice");
          li.append(el("span", "c-rank"), el("span", "c-name"), el("span", "c-tag"), el("span", "c-score"), el("div", "c-reason"));
          return li;
        },
        (li, c) => {
          setText(li.querySelector(".c-rank"), num(c.rank) !== null ? String(c.rank) : "·");
          setText(li.querySelector(".c-name"), text(c.name, "?"));
          const tag = text(c.tag, "fill");
          setText(li.querySelector(".c-tag"), tag);
          setClass(li.querySelector(".c-tag"), "c-tag grade-" + tag);
          setText(li.querySelector(".c-score"), num(c.score) !== null ? String(Math.round(c.score)) : "");
          setText(li.querySelector(".c-reason"), text(c.reason, ""));
        },
      );
    }

    const offers = root.querySelector('[data-field="offers"]');
    const stt = obj(s.stt);
    const items = stt.alert === true ? list(stt.items).filter(isObj) : [];
    offers.classList.toggle("hidden", items.length === 0);
    syncRows(
      offers.querySelector(".o-items"),
      items,
      () => {
        const li = el("li", "offer");
        li.append(el("span", "o-kind"), el("span", "o-name"), el("span", "o-cost"), el("div", "o-why"));
        return li;
      },
      (li, it) => {
        setText(li.querySelector(".o-kind"), text(it.kind, "offer"));
        setText(li.querySelector(".o-name"), text(it.name, "?") + (text(it.impact, "") ? " · " + it.impact : ""));
        const cost = num(it.cost);
        setText(li.querySelector(".o-cost"), cost === null ? "" : cost + "g" + (it.affordable === false ? " (short)" : ""));
        setText(li.querySelector(".o-why"), text(it.why, "") || text(it.detail, ""));
        li.classList.toggle("favored", it.favored === true);
      },
    );
  }

  // One labelled list of card names ("Core: A, B").
  function cardLine(label, names) {
    const n = list(names).filter((x) => typeof x === "string");
    return n.length ? label + ": " + n.join(", ") : "";
  }
  const KEYWORDS = [
    ["divine_shield", "DS"],
    ["taunt", "T"],
    ["venomous", "V"],
    ["poisonous", "P"],
    ["reborn", "R"],
    ["windfury", "W"],
    ["magnetic", "M"],
  ];

  function part(body, cls, tag) {
    let n = body.querySelector(":scope > ." + cls.split(" ")[0]);
    if (!n) {
      n = el(tag || "div", cls);
      body.appendChild(n);
    }
    return n;
  }

  function renderBoardStrength(body, s) {
    const board = list(s.board).filter(isObj);
    const fc = list(s.matchup_forecast).filter(isObj);
    const cp = obj(s.combat_prediction);
    const hasCp = Object.keys(cp).length > 0;
    if (!board.length && !fc.length && !hasCp) return false;
    const comp = part(body, "bs-comp");
    const best = obj(s.best_comp);
    setText(comp, "Comp: " + text(best.name, "—") + (best.cc_lock_active ? " (locked by you)" : best.locked ? " (committed)" : ""));
    syncRows(
      part(body, "bs-board", "ul"),
      board,
      () => {
        const li = el("li", "unit");
        li.append(el("span", "u-name"), el("span", "u-kw"), el("span", "u-stats"), el("span", "u-grade"));
        return li;
      },
      (li, u) => {
        setText(li.querySelector(".u-name"), text(u.name, "?"));
        const kws = KEYWORDS.filter(([k]) => u[k] === true);
        const kw = li.querySelector(".u-kw");
        setText(kw, kws.map(([, a]) => a).join(" "));
        setAttr(kw, "title", kws.length ? kws.map(([k]) => k.replace("_", " ")).join(", ") : null);
        setText(li.querySelector(".u-stats"), text(u.atk, "?") + "/" + text(u.hp, "?"));
        const g = text(u.grade, "fill");
        setText(li.querySelector(".u-grade"), g);
        setClass(li.querySelector(".u-grade"), "u-grade grade-" + g);
      },
    );
    const fcTitle = part(body, "bs-fc-title sub");
    setText(fcTitle, fc.length ? "Win rate against each tribe" : "");
    syncRows(
      part(body, "bs-forecast", "ul"),
      fc,
      () => {
        const li = el("li", "bar-row");
        const track = el("span", "bar-track");
        track.append(el("span", "bar-fill"));
        li.append(el("span", "b-tribe"), track, el("span", "b-val"));
        return li;
      },
      (li, r) => {
        setText(li.querySelector(".b-tribe"), text(r.tribe, "?") + (r.is_threat ? " ⚠" : ""));
        const w = Math.max(0, Math.min(100, num(r.winrate) || 0));
        const fill = li.querySelector(".bar-fill");
        const width = w + "%";
        if (fill.style.width !== width) fill.style.width = width;
        setClass(fill, "bar-fill " + (w < 40 ? "low" : w < 60 ? "mid" : "high"));
        setText(li.querySelector(".b-val"), pct(r.winrate));
        li.classList.toggle("threat", r.is_threat === true);
      },
    );
    const cpBox = part(body, "bs-cp");
    cpBox.classList.toggle("hidden", !hasCp);
    if (hasCp) {
      const dd = obj(cp.damage_dealt);
      const dt = obj(cp.damage_taken);
      const lines = [
        "Next fight vs " + text(cp.opponent, "?") + (cp.stale ? " (board from turn " + text(cp.board_turn, "?") + ")" : ""),
        "Win " + pct(cp.win) + " · Tie " + pct(cp.tie) + " · Loss " + pct(cp.loss),
        "Deal " + text(dd.mean, "?") + " (max " + text(dd.max, "?") + ") · Take " + text(dt.mean, "?") + " (max " + text(dt.max, "?") + ")",
      ];
      if (num(cp.lethal_taken) || num(cp.lethal_dealt)) {
        lines.push("Lethal: you " + pct(cp.lethal_dealt) + " · them " + pct(cp.lethal_taken));
      }
      syncRows(cpBox, lines, () => el("div", "cp-line"), (n, t) => setText(n, t));
    }
    const threats = list(s.threats).filter(isObj);
    const th = part(body, "bs-threats");
    setText(th, threats.length ? "Threats: " + threats.map((t) => text(t.name, "?") + " " + pct(t.winrate)).join(", ") : "");
    return true;
  }

  function renderTierUp(body, s) {
    const meta = obj(s.meta);
    const pace = obj(s.pace);
    const tiers = obj(meta.all_player_tiers);
    const hps = obj(meta.all_player_hps);
    let names = Object.keys(tiers).length ? Object.keys(tiers) : Object.keys(hps);
    // In Duos the player's own teammate is listed right after the player.
    const ownMate = typeof obj(meta.teammate).name === "string" ? meta.teammate.name : null;
    const youAt = names.indexOf(meta.friendly_name);
    if (ownMate && youAt >= 0 && names.includes(ownMate)) {
      names = names.filter((n) => n !== ownMate);
      names.splice(names.indexOf(meta.friendly_name) + 1, 0, ownMate);
    }
    const head = part(body, "tu-head");
    const maxGold = num(pace.max_gold) || num(meta.max_gold);
    setText(
      head,
      "Tier " + text(pace.tier, text(meta.tier, "?")) + " · Gold " + text(pace.gold, "?") + (maxGold ? "/" + maxGold : "") + " · " + text(pace.label, "—"),
    );
    const enemy = obj(meta.enemy_info);
    const mate = obj(enemy.teammate);
    syncRows(
      part(body, "tu-players", "ul"),
      names,
      () => {
        const li = el("li", "player");
        li.append(el("span", "p-name"), el("span", "p-tier"), el("span", "p-hp"));
        return li;
      },
      (li, n) => {
        const you = n === meta.friendly_name;
        const opp = n === enemy.name || n === enemy.player_name;
        const oppMate = n === mate.name;
        const yourMate = !you && n === ownMate;
        setText(li.querySelector(".p-name"), n + (you ? " (you)" : yourMate ? " (mate)" : opp ? " (next)" : oppMate ? " (next's mate)" : ""));
        setText(li.querySelector(".p-tier"), "★" + text(tiers[n], "?"));
        setText(li.querySelector(".p-hp"), "♥" + text(hps[n], "?"));
        setClass(li, "player" + (you ? " you" : "") + (yourMate ? " mate" : "") + (opp || oppMate ? " next" : "") + (num(hps[n]) === 0 ? " out" : ""));
      },
    );
    return true;
  }

  function renderShop(body, s) {
    const grid = list(s.shop_grid);
    if (!grid.some((g) => isObj(g) && typeof g.name === "string")) return false;
    const sel = typeof obj(s.meta).selected_tribe === "string" ? s.meta.selected_tribe : null;
    const note = part(body, "shop-note sub");
    setText(note, sel ? "Filter: " + sel : "");
    syncRows(
      part(body, "shop-grid"),
      grid.slice(0, 8),
      () => {
        const c = el("div", "slot");
        c.append(el("span", "s-rank"), el("span", "s-name"), el("span", "s-grade"), el("span", "s-extra"));
        return c;
      },
      (c, g) => {
        g = obj(g);
        const name = typeof g.name === "string" ? g.name : null;
        setText(c.querySelector(".s-rank"), num(g.rank) !== null ? "#" + g.rank : "");
        setText(c.querySelector(".s-name"), name ? name + (g.is_spell ? " ✦" : "") : "—");
        const grade = text(g.grade, "none");
        setText(c.querySelector(".s-grade"), name ? grade : "");
        setClass(c.querySelector(".s-grade"), "s-grade grade-" + grade);
        const extra = [];
        if (g.triple_ready) extra.push("TRIPLE");
        if (g.cc_target) extra.push("target");
        if (num(g.remaining_copies) !== null) extra.push(g.remaining_copies + " left");
        setText(c.querySelector(".s-extra"), extra.join(" · "));
        const races = list(g.races);
        const filtered = !!(sel && name && !races.includes(sel));
        setClass(c, "slot" + (name ? "" : " blank") + (g.is_spell ? " spell" : "") + (g.triple_ready ? " triple" : "") + (filtered ? " filtered" : ""));
      },
    );
    return true;
  }

  function renderCoach(body, s) {
    const coach = obj(s.coach);
    const best = obj(s.best_comp);
    const lockName = typeof best.cc_lock_comp === "string" ? best.cc_lock_comp : null;
    const head = part(body, "co-head");
    setText(head, "Comp: " + text(best.name, "—") + (lockName ? " · locked: " + lockName : best.locked ? " · committed" : ""));
    if (coach.available !== true) {
      const opts = part(body, "co-options", "ul");
      opts.replaceChildren();
      setText(part(body, "co-mode sub"), "Coach unavailable");
      return !!text(best.name, "");
    }
    const committed = isObj(coach.committed) ? coach.committed : null;
    const rows = committed ? [committed] : list(coach.options).filter(isObj);
    setText(part(body, "co-mode sub"), committed ? "Committed" : rows.length ? "Options" : "No options");
    syncRows(
      part(body, "co-options", "ul"),
      rows,
      () => {
        const li = el("li", "option");
        const top = el("div", "op-top");
        const lock = el("button", "btn lock", "");
        lock.type = "button";
        lock.dataset.action = "lock_comp";
        top.append(el("span", "op-name"), el("span", "op-tier"), lock);
        li.append(top, el("div", "op-line matched"), el("div", "op-line core"), el("div", "op-line support"), el("div", "op-line target"));
        return li;
      },
      (li, o) => {
        const name = text(o.name, "?");
        setText(li.querySelector(".op-name"), name);
        setText(li.querySelector(".op-tier"), text(o.tier, "C") + (text(o.difficulty, "") ? " · " + o.difficulty : ""));
        const lock = li.querySelector(".lock");
        const isLocked = lockName === name;
        lock.dataset.comp = name;
        setText(lock, isLocked ? "Locked ✓" : "Lock");
        lock.title = isLocked ? "Clear the lock" : "Lock this composition";
        setClass(li, "option" + (isLocked ? " locked" : ""));
        setText(li.querySelector(".matched"), cardLine(committed ? "Have" : "Matched", committed ? o.have : o.matched));
        setText(li.querySelector(".core"), committed ? cardLine("Need", o.need) : cardLine("Core", o.core));
        setText(li.querySelector(".support"), committed ? text(o.concept, "") : cardLine("Support", o.support));
        setText(li.querySelector(".target"), cardLine("Look for", o.target_cards));
      },
    );
    return true;
  }

  function renderSell(body, s) {
    const order = list(s.sell_order).filter(isObj);
    if (!order.length) return false;
    syncRows(
      part(body, "sell-list", "ol"),
      order,
      () => {
        const li = el("li", "sell");
        li.append(el("span", "sl-name"), el("span", "sl-tag"));
        return li;
      },
      (li, o) => {
        setText(li.querySelector(".sl-name"), text(o.name, "?"));
        const tag = text(o.tag, "fill");
        setText(li.querySelector(".sl-tag"), tag);
        setClass(li.querySelector(".sl-tag"), "sl-tag grade-" + tag);
      },
    );
    return true;
  }

  function renderHero(body, s) {
    const h = obj(s.hero_brain);
    if (h.known !== true) {
      if (!text(h.reason, "")) return false;
      const lines = [text(h.hero, "—"), "Unknown hero: " + h.reason];
      syncRows(part(body, "hero-lines"), lines, () => el("div", "h-line"), (n, t) => setText(n, t));
      return true;
    }
    const lines = [
      text(h.hero, "?") + (text(h.skin, "") ? " (" + h.skin + ")" : "") + (num(h.armor) !== null ? " · armour " + h.armor : ""),
      "Power (" + text(h.power_type, "?") + ", " + text(h.cost, "?") + "g): " + text(h.power, "?"),
      text(h.tip, ""),
      cardLine("Favours", h.favored),
      list(h.live).length ? cardLine("Open in this lobby", h.live) : h.flexible ? "Flexible: fits any lobby" : "",
    ].filter((x) => x);
    syncRows(part(body, "hero-lines"), lines, () => el("div", "h-line"), (n, t) => setText(n, t));
    return true;
  }

  function renderLobby(body, s) {
    const meta = obj(s.meta);
    const tiers = obj(meta.all_player_tiers);
    const hps = obj(meta.all_player_hps);
    const names = [...new Set([...Object.keys(tiers), ...Object.keys(hps)])];
    if (!names.length) return false;
    const hp = (n) => (num(hps[n]) === null ? -1 : hps[n]);
    names.sort((a, b) => hp(b) - hp(a));
    syncRows(
      part(body, "lobby-list", "ol"),
      names,
      () => {
        const li = el("li", "player");
        li.append(el("span", "p-name"), el("span", "p-tier"), el("span", "p-hp"));
        return li;
      },
      (li, n) => {
        setText(li.querySelector(".p-name"), n);
        setText(li.querySelector(".p-tier"), "★" + text(tiers[n], "?"));
        setText(li.querySelector(".p-hp"), "♥" + text(hps[n], "?"));
        setClass(li, "player" + (n === meta.friendly_name ? " you" : "") + (hp(n) === 0 ? " out" : ""));
      },
    );
    return true;
  }

  // ---- clicks --------------------------------------------------------------------------
  root.addEventListener("click", (ev) => {
    const b = ev.target.closest("[data-action]");
    if (!b) return;
    const a = b.dataset.action;
    if (a === "collapse_left") call("toggle_collapse_side", "left");
    else if (a === "collapse_right") call("toggle_collapse_side", "right");
    else if (a === "show_settings") {
      call("show_settings");
      window.bridge.openSettings();
    } else if (a === "select_tribe") {
      const sel = obj(state && state.meta).selected_tribe;
      call("set_selected_tribe", sel === b.dataset.tribe ? null : b.dataset.tribe);
    } else if (a === "lock_comp") {
      const current = obj(state && state.best_comp).cc_lock_comp;
      call("set_comp_lock", current === b.dataset.comp ? null : b.dataset.comp);
    } else {
      call(a);
    }
  });

  // ---- the page functions the host calls ------------------------------------------------
  function render() {
    try {
      if (kind === "top_left") renderTopLeft(state);
      else if (kind === "top_right") renderTopRight(state);
      else renderSide(state);
    } catch (e) {
      report("render", e);
    }
  }
  bk.onState = function (s) {
    state = isObj(s) ? s : null;
    if (!isObj(s)) report("state", "the state is not a map");
    render();
  };
  bk.onConfigChanged = function (cfg) {
    config = isObj(cfg) ? cfg : null;
    document.documentElement.dataset.configSeen = String(Number(document.documentElement.dataset.configSeen || 0) + 1);
    if (kind === "side") layoutModules();
  };
  bk.onCollapseAll = function (which) {
    if (kind !== "side" || which !== side) return;
    const ids = layoutFor();
    const allShut = ids.every((id) => collapsed.has(id));
    for (const id of ids) {
      if (allShut) collapsed.delete(id);
      else collapsed.add(id);
    }
    layoutModules();
  };
  bk.onVisibility = function (visible) {
    document.body.classList.toggle("host-hidden", !visible);
  };
  bk.onConnection = function (on) {
    document.body.classList.toggle("offline", !on);
  };
  window._forceRender = render;

  if (kind === "top_left") buildTopLeft();
  else if (kind === "top_right") buildTopRight();
  else buildSide();
  if (kind === "side") layoutModules();
  render();
  call("get_config").then((cfg) => {
    if (isObj(cfg) && !config) bk.onConfigChanged(cfg);
  });
  call("get_state").then((s) => {
    if (isObj(s) && !state && s.error !== "no state yet") bk.onState(s);
  });
})();
