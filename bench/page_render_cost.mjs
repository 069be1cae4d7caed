// Render cost of one overlay state per page in Debian's headless chromium: every demo state is
// pushed to each page (as the host's push does) and the time to apply it, including style and
// layout, is taken in the page. Prints the median per page.
// Usage: node bench/page_render_cost.mjs [BIN_DIR]   (default build/release/bin)
import { chromium } from "playwright-core";
import { execFileSync } from "node:child_process";
import path from "node:path";

const source = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..");
const bin = process.argv[2] || path.join(source, "build/release/bin");
const states = JSON.parse(
  execFileSync(path.join(bin, "bgkestrel"), ["state", "--replay", path.join(source, "data/demo/Power.log"), "--each-turn", "--seed", "1"], {
    maxBuffer: 64 << 20,
    stdio: ["ignore", "pipe", "ignore"],
  }).toString(),
);
const exe = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
const browser = await chromium.launch({
  executablePath: exe,
  args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
});
// The side panels twice: with the launch layout (one module a side) and with five modules.
const FULL = { left: ["board_strength", "tier_up", "shop", "coach", "sell"], right: ["hero", "lobby", "coach", "sell", "shop"] };
const runs = [
  ["top_left", "top_left", [279, 100], null],
  ["top_right", "top_right", [279, 100], null],
  ["left", "left", [276, 800], null],
  ["right", "right", [276, 800], null],
  ["left, 5 modules", "left", [276, 800], FULL],
  ["right, 5 modules", "right", [276, 800], FULL],
];
for (const [label, name, [w, h], layout] of runs) {
  const page = await browser.newPage({ viewport: { width: w, height: h } });
  // The pages straight from the folder, with a host that answers nothing and pushes nothing.
  await page.addInitScript(() => {
    window.webkit = { messageHandlers: { bgkestrel: { postMessage: () => Promise.resolve({}) } } };
  });
  await page.goto("file://" + path.join(source, "overlay", name + ".html"));
  if (layout) await page.evaluate((l) => window.bgkestrel.onConfigChanged({ modules_per_side: l }), layout);
  const times = await page.evaluate((all) => {
    const out = [];
    for (let round = 0; round < 20; round++) {
      for (const s of all) {
        const t0 = performance.now();
        window.bgkestrel.onState(s);
        document.body.getBoundingClientRect(); // style and layout
        out.push(performance.now() - t0);
      }
    }
    return out;
  }, states);
  times.sort((a, b) => a - b);
  const med = times[Math.floor(times.length / 2)];
  console.log(`${label.padEnd(17)} median ${med.toFixed(3)} ms per state (${times.length} renders, p90 ${times[Math.floor(times.length * 0.9)].toFixed(3)} ms)`);
  await page.close();
}
await browser.close();
