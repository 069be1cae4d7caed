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
const sizes = { top_left: [279, 100], top_right: [279, 100], left: [276, 800], right: [276, 800] };
for (const [name, [w, h]] of Object.entries(sizes)) {
  const page = await browser.newPage({ viewport: { width: w, height: h } });
  // The pages straight from the folder, with a host that answers nothing and pushes nothing.
  await page.addInitScript(() => {
    window.webkit = { messageHandlers: { bgkestrel: { postMessage: () => Promise.resolve({}) } } };
  });
  await page.goto("file://" + path.join(source, "overlay", name + ".html"));
  if (name === "left" || name === "right") {
    await page.evaluate(() =>
      window.bgkestrel.onConfigChanged({ modules_per_side: { left: ["board_strength", "tier_up", "shop", "coach", "sell"], right: ["hero", "lobby", "coach"] } }),
    );
  }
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
  console.log(`${name.padEnd(10)} median ${med.toFixed(3)} ms per state (${times.length} renders, p90 ${times[Math.floor(times.length * 0.9)].toFixed(3)} ms)`);
  await page.close();
}
await browser.close();
