// The overlay pages in a real headless chromium (Debian's), served by `bgkestrel --serve`.
// Usage: node tests/browser/pages_test.mjs BIN_DIR OUT_DIR
// Fails (exit 1) on the first broken expectation; screenshots of every page go to OUT_DIR.
import { chromium } from "playwright-core";
import { spawn, execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, copyFileSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import assert from "node:assert/strict";

const [binDir, outDir] = process.argv.slice(2);
const source = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const bgk = path.join(binDir, "bgkestrel");
mkdirSync(outDir, { recursive: true });

const PAGES = {
  top_left: { width: 279, height: 100 },
  top_right: { width: 279, height: 100 },
  left: { width: 276, height: 800 },
  right: { width: 276, height: 800 },
  settings: { width: 720, height: 540 },
  all: { width: 1920, height: 1080 },
};

// The demo match's states, one per committed turn.
const states = JSON.parse(
  execFileSync(bgk, ["state", "--replay", path.join(source, "data/demo/Power.log"), "--each-turn", "--seed", "1"], {
    maxBuffer: 64 << 20,
    stdio: ["ignore", "pipe", "ignore"],
  }).toString(),
);
assert.ok(states.length > 5, "the demo match has turns");

// The server, following a finished copy of the demo log.
const tmp = mkdtempSync(path.join(os.tmpdir(), "bgk-pages-"));
const session = path.join(tmp, "Hearthstone_2026_01_01_10_00_00");
mkdirSync(session);
copyFileSync(path.join(source, "data/demo/Power.log"), path.join(session, "Power.log"));
const server = spawn(bgk, ["--serve", "--port", "0", "--log", tmp], { stdio: ["ignore", "pipe", "pipe"] });
let serverOut = "";
server.stdout.on("data", (d) => (serverOut += d));
server.stderr.on("data", (d) => (serverOut += d));
const serverExit = new Promise((res) => server.on("exit", (code) => res(code)));
const urls = await new Promise((resolve, reject) => {
  const t = setTimeout(() => reject(new Error("no URLs from --serve:\n" + serverOut)), 20000);
  const timer = setInterval(() => {
    const found = {};
    for (const m of serverOut.matchAll(/\[serve\] (\w+): (http:\/\/127\.0\.0\.1:\d+\/\S+)/g)) found[m[1]] = m[2];
    if (Object.keys(found).length === 6) {
      clearTimeout(t);
      clearInterval(timer);
      resolve(found);
    }
  }, 50);
});

const exe = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
const browser = await chromium.launch({
  executablePath: exe,
  args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
});

const failures = [];
async function check(name, fn) {
  try {
    await fn();
    console.log("ok   " + name);
  } catch (e) {
    failures.push(name);
    console.log("FAIL " + name + "\n     " + (e && e.stack ? e.stack.split("\n").slice(0, 4).join("\n     ") : e));
  }
}

// A page in a context of its own (each keeps its own connections), with its console watched.
async function open(name, { pushes = true } = {}) {
  const ctx = await browser.newContext({ viewport: PAGES[name] });
  const page = await ctx.newPage();
  page.errors = [];
  page.on("console", (m) => m.type() === "error" && page.errors.push(m.text()));
  page.on("pageerror", (e) => page.errors.push(String(e)));
  if (!pushes) await page.route("**/events*", (r) => r.fulfill({ status: 204, body: "" }));
  await page.goto(urls[name]);
  return page;
}
const push = (page, s) => page.evaluate((st) => window.bgkestrel.onState(st), s);
const texts = (page, sel) => page.$$eval(sel, (ns) => ns.map((n) => n.textContent));
const ALL_LEFT = ["board_strength", "tier_up", "shop", "coach", "sell"];
const ALL_RIGHT = ["hero", "lobby"];
const layout = (page, left, right) =>
  page.evaluate(([l, r]) => window.bgkestrel.onConfigChanged({ modules_per_side: { left: l, right: r } }), [left, right]);

await check("every page loads with no console error and shows a live state", async () => {
  for (const name of Object.keys(PAGES)) {
    const page = await open(name);
    if (name === "top_left") await page.waitForFunction(() => /^Turn \d+/.test(document.querySelector('[data-field="turn"]').textContent));
    if (name === "left") await page.waitForSelector('.module[data-module="board_strength"] .unit');
    if (name === "all") {
      await page.waitForFunction(() => {
        const f = document.getElementById("f-top-left").contentDocument;
        return f && /^Turn/.test(f.querySelector('[data-field="turn"]').textContent);
      });
    }
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(outDir, "live_" + name + ".png"), omitBackground: true });
    assert.deepEqual(page.errors, [], name + " has console errors: " + page.errors.join(" | "));
    await page.context().close();
  }
});

await check("each module shows its members for every demo turn", async () => {
  const tl = await open("top_left", { pushes: false });
  const tr = await open("top_right", { pushes: false });
  const left = await open("left", { pushes: false });
  const right = await open("right", { pushes: false });
  await layout(left, ALL_LEFT, []);
  await layout(right, [], ALL_RIGHT);
  for (const s of states) {
    for (const p of [tl, tr, left, right]) await push(p, s);
    const m = s.meta;
    const turn = await tl.textContent('[data-field="turn"]');
    assert.equal(turn, `Turn ${m.display_turn} · ${m.phase}`);
    assert.equal(await tl.textContent('[data-field="hero"]'), m.hero);
    assert.equal(await tl.textContent('[data-field="health"]'), "♥ " + m.health);
    assert.equal(await tl.textContent('[data-field="tier"]'), "★ " + m.tier);
    assert.equal(await tl.textContent('[data-field="pace"]'), "Pace: " + s.pace.label);
    assert.equal(await tr.textContent('[data-field="opponent"]'), "vs " + m.enemy_info.name);
    assert.deepEqual(await texts(tr, ".chip"), m.active_tribes);
    assert.deepEqual(await texts(left, ".u-name"), s.board.map((u) => u.name));
    assert.deepEqual(await texts(left, ".u-stats"), s.board.map((u) => u.atk + "/" + u.hp));
    assert.deepEqual(await texts(left, ".u-grade"), s.board.map((u) => u.grade));
    const bars = await texts(left, ".b-tribe");
    assert.deepEqual(bars.map((b) => b.replace(" ⚠", "")), s.matchup_forecast.map((r) => r.tribe));
    assert.deepEqual(await texts(left, ".b-val"), s.matchup_forecast.map((r) => r.winrate.toFixed(1) + "%"));
    const players = await texts(left, ".tu-players .p-name");
    assert.equal(players.length, Object.keys(m.all_player_tiers).length);
    assert.ok(players.includes(m.friendly_name + " (you)"), "the player is marked");
    if (m.enemy_info.name in m.all_player_tiers) assert.ok(players.includes(m.enemy_info.name + " (next)"), "the next opponent is marked: " + players.join(",") + " / " + m.enemy_info.name);
    const slots = await texts(left, ".s-name");
    assert.deepEqual(slots, s.shop_grid.map((g) => (g.name ? g.name + (g.is_spell ? " ✦" : "") : "—")));
    const ranks = await texts(left, ".s-rank");
    assert.deepEqual(ranks, s.shop_grid.map((g) => (g.rank === null ? "" : "#" + g.rank)));
    assert.deepEqual(await texts(left, ".op-name"), s.coach.options.map((o) => o.name));
    assert.deepEqual(await texts(left, ".sl-name"), s.sell_order.map((o) => o.name));
    const lobby = await texts(right, ".lobby-list .p-name");
    const byHp = Object.keys(m.all_player_hps).sort((a, b) => m.all_player_hps[b] - m.all_player_hps[a]);
    assert.deepEqual(lobby, byHp);
    if (s.hero_brain.known) {
      const hero = (await texts(right, ".h-line")).join("\n");
      assert.ok(hero.includes(s.hero_brain.power), "the hero power is shown");
    }
    const tripleShown = await left.isVisible('[data-field="triple"]');
    assert.equal(tripleShown, s.triple.state !== "idle", "triple panel at turn " + m.turn);
    if (tripleShown) assert.equal(await left.textContent('[data-field="triple"]'), s.triple.message);
    const discoverShown = await left.isVisible('[data-field="discover"]');
    assert.equal(discoverShown, s.discover.active === true, "discover panel at turn " + m.turn);
    if (s.discover.active) {
      assert.equal(await left.textContent(".d-header"), s.discover.header);
      assert.deepEqual(await texts(left, ".c-name"), s.discover.choices.map((c) => c.name));
    }
    assert.equal(await left.isVisible('[data-field="offers"]'), s.stt.alert && s.stt.items.length > 0);
    if (s.stt.alert) assert.deepEqual(await texts(left, ".o-name"), s.stt.items.map((i) => i.name + (i.impact ? " · " + i.impact : "")));
  }
  assert.ok(states.some((s) => s.triple.state === "pair"), "the demo holds a pair");
  assert.ok(states.some((s) => s.discover.active), "the demo opens a discover");
  // The triple alert comes with a triple in hand and goes with it.
  const base = states[4];
  await push(left, { ...base, triple: { state: "triple", message: "TRIPLE READY: Party Elemental" } });
  assert.equal(await left.textContent('[data-field="triple"]'), "TRIPLE READY: Party Elemental");
  await push(left, { ...base, triple: { state: "idle", message: "" } });
  assert.equal(await left.isVisible('[data-field="triple"]'), false);
  // A selected tribe dims the shop slots of other tribes.
  const sel = { ...states[5], meta: { ...states[5].meta, selected_tribe: "Elemental" } };
  await push(left, sel);
  const dim = await left.$$eval(".slot", (ns) => ns.map((n) => n.classList.contains("filtered")));
  assert.deepEqual(dim, sel.shop_grid.map((g) => !!g.name && !g.races.includes("Elemental")));
  // The combat prediction and threats, when the snapshot carries them.
  const cp = { opponent: "Lady Vashj", player_id: 5, board_turn: 12, stale: false, iterations: 10000, win: 62.5, tie: 5.0, loss: 32.5,
    win_ci: [60.1, 64.9], damage_dealt: { mean: 7.2, max: 15 }, damage_taken: { mean: 3.1, max: 12 }, lethal_dealt: 0.0, lethal_taken: 2.5 };
  await push(left, { ...states[6], combat_prediction: cp, threats: [{ name: "Xyrella", player_id: 3, board_turn: 11, stale: false, strength: 123, winrate: 41.0 }] });
  const cpText = (await texts(left, ".cp-line")).join("\n");
  assert.match(cpText, /Next fight vs Lady Vashj/);
  assert.match(cpText, /Win 62\.5% · Tie 5\.0% · Loss 32\.5%/);
  assert.equal(await left.textContent(".bs-threats"), "Threats: Xyrella 41.0%");
  // An open discover with its choices, as the discover advisor ranks them.
  const advice = JSON.parse(
    execFileSync(bgk, ["discover", "--choices", "Tavern Tempest|Treasure-Seeker Elise|Tunnel Blaster", "--source", "triple reward", "--comp", "Elemental Scaling"], {
      stdio: ["ignore", "pipe", "ignore"],
    }).toString(),
  ).advise_discover;
  const discover = { active: true, source: "triple reward", header: advice.header, headline: advice.headline, choices: advice.choices };
  await push(left, { ...states[5], discover });
  assert.equal(await left.textContent(".d-header"), advice.header);
  assert.equal(await left.textContent(".d-sub"), "from triple reward");
  assert.equal(await left.textContent(".d-headline"), advice.headline);
  assert.deepEqual(await texts(left, ".c-rank"), advice.choices.map((c) => String(c.rank)));
  assert.deepEqual(await texts(left, ".c-name"), advice.choices.map((c) => c.name));
  assert.deepEqual(await texts(left, ".c-tag"), advice.choices.map((c) => c.tag));
  assert.deepEqual(await texts(left, ".c-reason"), advice.choices.map((c) => c.reason));
  await push(left, states[5]);
  assert.equal(await left.isVisible('[data-field="discover"]'), false, "the discover panel goes with the discover");
  // Screenshots of every panel at its size with a busy turn.
  const busy = { ...states[5], combat_prediction: cp, discover };
  await layout(left, ["board_strength", "shop", "sell"], []);
  await layout(right, [], ["tier_up", "coach"]);
  for (const [name, p] of [["top_left", tl], ["top_right", tr], ["left", left], ["right", right]]) {
    await push(p, busy);
    await p.screenshot({ path: path.join(outDir, "demo_" + name + ".png"), omitBackground: true });
    assert.deepEqual(p.errors, [], name + " has console errors");
    await p.context().close();
  }
});

await check("in Duos the player's teammate is listed right after the player", async () => {
  const duos = JSON.parse(
    execFileSync(bgk, ["state", "--replay", path.join(source, "data/demo/duos/Power.log"), "--seed", "1"], {
      maxBuffer: 64 << 20,
      stdio: ["ignore", "pipe", "ignore"],
    }).toString(),
  );
  const m = duos.meta;
  assert.equal(m.mode, "duos");
  assert.equal(typeof m.teammate.name, "string", "the demo's teammate is known");
  const right = await open("right", { pushes: false });
  await layout(right, [], ["tier_up"]);
  await push(right, duos);
  const players = await texts(right, ".tu-players .p-name");
  const you = players.indexOf(m.friendly_name + " (you)");
  assert.ok(you >= 0, "the player is listed: " + players.join(", "));
  assert.equal(players[you + 1], m.teammate.name + " (mate)", "the teammate follows the player: " + players.join(", "));
  assert.equal(players.length, Object.keys(m.all_player_tiers).length, "nobody is listed twice");
  await right.screenshot({ path: path.join(outDir, "duos_right.png"), omitBackground: true });
  assert.deepEqual(right.errors, []);
  await right.context().close();
});

await check("a malformed state shows empty states, not a broken page", async () => {
  const left = await open("left", { pushes: false });
  await layout(left, ALL_LEFT, []);
  const bad = { meta: { turn: 3, all_player_tiers: [1, 2] }, board: "nope", shop_grid: { a: 1 }, matchup_forecast: [null, 7],
    coach: { available: true, options: "x" }, sell_order: 5, discover: { active: true, choices: "x" }, stt: { alert: true, items: null } };
  await push(left, bad);
  await left.screenshot({ path: path.join(outDir, "malformed_left.png"), omitBackground: true });
  const empties = await left.$$eval(".module", (ns) => ns.map((n) => [n.dataset.module, !n.querySelector(".empty").classList.contains("hidden")]));
  assert.deepEqual(Object.fromEntries(empties), { board_strength: true, tier_up: false, shop: true, coach: false, sell: true });
  // A state that is no map at all is reported once, however often it comes.
  const before = left.errors.length;
  await push(left, "not a state");
  await push(left, "not a state");
  await push(left, null);
  assert.equal(left.errors.slice(before).filter((e) => /not a map/.test(e)).length, 1, "reported once: " + left.errors);
  assert.equal(await left.isVisible('[data-field="waiting"]'), true);
  // While the reader waits for the game's log, the panels say where it looks and what is amiss.
  const waiting = { meta: {}, error: "no snapshot yet", waiting: { message: "waiting for the game", looking_in: "/home/p/Logs", log_config: "log.config has no [Power] section." } };
  await push(left, waiting);
  assert.deepEqual(await texts(left, '[data-field="waiting"] > div'), ["waiting for the game", "Looking in /home/p/Logs", "log.config has no [Power] section."]);
  assert.deepEqual(await left.$$eval(".module", (ns) => ns.map((n) => n.querySelector(".mod-body").classList.contains("hidden"))), [true, true, true, true, true]);
  await push(left, states[3]);
  assert.equal(await left.isVisible('[data-field="waiting"]'), false);
  assert.deepEqual(await texts(left, ".u-name"), states[3].board.map((u) => u.name));
  assert.ok(!left.errors.some((e) => /TypeError|ReferenceError/.test(e)), "no script failure: " + left.errors);
  await left.context().close();
});

await check("every button calls its host method and the next state shows it", async () => {
  const tl = await open("top_left");
  const tr = await open("top_right");
  const left = await open("left");
  await left.waitForSelector(".unit");
  // The composition lock: the coach's lock button, then again to clear.
  await layout(left, ["coach"], []);
  const first = await left.textContent(".op-name");
  await left.click(".lock");
  await left.waitForFunction((n) => [...document.querySelectorAll(".option.locked .op-name")].some((e) => e.textContent === n), first);
  assert.match(await left.textContent(".co-head"), new RegExp("locked: " + first.replace(/[-/\\^$*+?.()|[\]{}]/g, "\\$&")));
  await left.click(".option.locked .lock");
  await left.waitForFunction(() => !document.querySelector(".option.locked"));
  // The tribe selector.
  const tribe = await tr.textContent(".chip");
  await tr.click(".chip");
  await tr.waitForSelector(".chip.selected");
  assert.equal(await tr.textContent(".chip.selected"), tribe);
  await tr.click(".chip.selected");
  await tr.waitForFunction(() => !document.querySelector(".chip.selected"));
  // "<<" collapses every module of the left panel, and again opens them.
  await layout(left, ["board_strength", "coach"], []);
  await tl.click('[data-action="collapse_left"]');
  await left.waitForFunction(() => [...document.querySelectorAll(".module")].every((m) => m.classList.contains("collapsed")));
  await tl.click('[data-action="collapse_left"]');
  await left.waitForFunction(() => [...document.querySelectorAll(".module")].every((m) => !m.classList.contains("collapsed")));
  // A title bar collapses its own module.
  await left.click('.module[data-module="coach"] .mod-title');
  assert.ok(await left.$eval('.module[data-module="coach"]', (n) => n.classList.contains("collapsed")));
  // The eye hides the side panels, and again shows them.
  await tl.click('[data-action="hide_side_panels"]');
  await left.waitForFunction(() => document.body.classList.contains("host-hidden"));
  await tl.click('[data-action="hide_side_panels"]');
  await left.waitForFunction(() => !document.body.classList.contains("host-hidden"));
  // The mouse switches click-through.
  const [ct] = await Promise.all([tr.waitForResponse((r) => r.url().endsWith("/call/toggle_click_through_mode")), tr.click('[data-action="toggle_click_through_mode"]')]);
  assert.equal((await ct.json()).click_through, true);
  await tr.click('[data-action="toggle_click_through_mode"]');
  // The gear opens the settings page; its save sends the configuration to every page, and the
  // launch lock keeps the side panels as they were.
  const [settings] = await Promise.all([tr.context().waitForEvent("page"), tr.click('[data-action="show_settings"]')]);
  await settings.waitForSelector("select[name=left0]");
  const seen = Number(await left.evaluate(() => document.documentElement.dataset.configSeen || 0));
  await settings.selectOption("select[name=left0]", "shop");
  await settings.selectOption("select[name=preset]", "duos");
  await settings.click('[data-action="save"]');
  await left.waitForFunction((n) => Number(document.documentElement.dataset.configSeen) > n, seen);
  assert.deepEqual(await left.$$eval(".module", (ns) => ns.map((n) => n.dataset.module)), ["board_strength"]);
  await settings.waitForFunction(() => /Saved/.test(document.querySelector('[data-field="status"]').textContent));
  assert.match(await settings.textContent('[data-field="lock"]'), /launch layout is locked/);
  const cfg = await left.evaluate(() => window.bridge.call("get_config"));
  assert.equal(cfg.preset, "duos");
  assert.deepEqual(cfg.modules_per_side, { left: ["board_strength"], right: ["tier_up"] });
  await settings.fill("input[name=custom_name]", "My Beasts");
  await settings.click('[data-action="save_custom"]');
  await settings.waitForFunction(() => /saved/.test(document.querySelector('[data-field="status"]').textContent));
  const cfg2 = await left.evaluate(() => window.bridge.call("get_config"));
  assert.equal(cfg2.custom_setup.left[0], "shop");
  assert.equal(cfg2.modules.custom_name, "My Beasts");
  await settings.click('[data-action="clear_custom"]');
  await settings.waitForFunction(() => /cleared/.test(document.querySelector('[data-field="status"]').textContent));
  assert.equal((await left.evaluate(() => window.bridge.call("get_config"))).custom_setup, undefined);
  // The feedback form hands a mail link to open_mailto (answered here, so no mail program opens).
  let mailArgs = null;
  await settings.route("**/call/open_mailto", (r) => {
    mailArgs = JSON.parse(r.request().postData());
    return r.fulfill({ status: 200, contentType: "application/json", body: '{"ok": true}' });
  });
  await settings.selectOption("select[name=fb_kind]", "Bug");
  await settings.fill("textarea[name=fb_text]", "Shop grid & coach: 2 + 2?");
  await settings.click('[data-action="send_feedback"]');
  await settings.waitForFunction(() => /mail program/.test(document.querySelector('[data-field="status"]').textContent));
  assert.deepEqual(mailArgs, ["mailto:?subject=BG%20Kestrel%20feedback%3A%20Bug&body=Shop%20grid%20%26%20coach%3A%202%20%2B%202%3F"]);
  await settings.screenshot({ path: path.join(outDir, "settings_saved.png"), omitBackground: true });
  // The reset button relaunches the server on the same address; the open page reconnects.
  const before = await tl.textContent('[data-field="turn"]');
  await tl.click('[data-action="reset_overlay"]');
  assert.equal(await serverExit, 0, "the old instance ends with status 0");
  await tl.waitForFunction(() => document.body.classList.contains("offline") === false && /^Turn/.test(document.querySelector('[data-field="turn"]').textContent), null, { timeout: 20000 });
  const probe = await tl.evaluate(() => window.bridge.call("get_comp_lock"));
  assert.equal(probe, null, "the new instance answers calls");
  assert.ok(before.startsWith("Turn"));
  // The close button ends the (new) instance: its address stops answering.
  await tr.click('[data-action="close_overlay"]');
  await tl.waitForFunction(() => document.body.classList.contains("offline"), null, { timeout: 10000 });
  for (const p of [tl, tr, left]) assert.deepEqual(p.errors.filter((e) => !/Failed to load resource|ERR_CONNECTION/.test(e)), []);
});

await browser.close();
if (server.exitCode === null) server.kill("SIGINT");
// Whatever is still listening on the address (a relaunched instance) is told to close.
try {
  const u = new URL(urls.top_left);
  await fetch(`${u.origin}/call/close_overlay?token=${u.searchParams.get("token")}`, { method: "POST", body: "[]" });
} catch (e) {}
writeFileSync(path.join(outDir, "server.log"), serverOut);
if (failures.length) {
  console.log(failures.length + " failed: " + failures.join("; "));
  process.exit(1);
}
