// Renders tools/logo/logo.svg to overlay/logo.png (64 x 64, transparent) in Debian's chromium.
// Run: node tools/logo/render_logo.mjs
import { chromium } from "playwright-core";
import { readFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import path from "node:path";

const here = path.dirname(new URL(import.meta.url).pathname);
const svg = readFileSync(path.join(here, "logo.svg"), "utf8");
const exe = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
const browser = await chromium.launch({ executablePath: exe });
const page = await browser.newPage({ viewport: { width: 64, height: 64 } });
await page.setContent(
  `<html><body style="margin:0;background:transparent">${svg}</body></html>`,
);
await page.screenshot({ path: path.join(here, "../../overlay/logo.png"), omitBackground: true });
await browser.close();
