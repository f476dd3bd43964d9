// Lighthouse (npm) on the built page in Debian's Chromium, as a phone (Lighthouse's mobile
// emulation, throttled) and as a desktop, each with the screen shown (#bildschirm) and with the
// Rechner answering a question (?at=1:30&c=750): prints the four scores, the figures of the audits the
// page is held to (legible font sizes, layout shift, tap targets, contrast) and every audit that
// failed. The page is served with gzip by bench/web/serve.mjs, as a web host serves it. Scores
// move a few points with the machine's load; the audits' verdicts do not.
//
// Usage: node bench/web/lighthouse.mjs [PAGE_DIR]   (default build/web/page)
// Environment: CHROMIUM (default /usr/bin/chromium); LIGHTHOUSE_OUT, a folder for the JSON reports.
import fs from 'node:fs';
import path from 'node:path';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const dir = process.argv[2] ?? 'build/web/page';
const chromium = process.env.CHROMIUM ?? '/usr/bin/chromium';
const out = process.env.LIGHTHOUSE_OUT;
const watched = ['font-size', 'cumulative-layout-shift', 'target-size', 'color-contrast'];
const ignored = new Set(['notApplicable', 'informative', 'manual']);

// The page's two views, by the address that opens each.
const views = [['Bildschirm', '#bildschirm'], ['Rechner', '?at=1:30&c=750']];

async function run(origin, form, view, address) {
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--remote-debugging-port=0'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
  try {
    const port = Number(new URL(browser.wsEndpoint()).port);
    const flags = { port, output: 'json', logLevel: 'error' };
    const result = await lighthouse(origin + '/' + address, flags,
      form === 'desktop' ? desktopConfig : undefined);
    if (out) fs.writeFileSync(path.join(out, `lighthouse-${form}-${view}.json`), result.report);
    return result.lhr;
  } finally {
    await browser.close();
  }
}

const server = await serve(dir);
let failures = 0;
try {
  const runs = ['mobile', 'desktop'].flatMap((form) => views.map((view) => [form, ...view]));
  for (const [form, view, address] of runs) {
    const report = await run(server.origin, form, view, address);
    const scores = Object.values(report.categories)
      .map((category) => `${category.title} ${Math.round(category.score * 100)}`)
      .join(', ');
    console.log(`${form}, ${view}: ${scores}`);
    for (const id of watched) {
      const audit = report.audits[id];
      if (!audit) continue;
      const verdict = ignored.has(audit.scoreDisplayMode) ? audit.scoreDisplayMode
        : audit.score === 1 ? 'passed' : 'FAILED';
      console.log(`  ${id}: ${verdict}${audit.displayValue ? ` (${audit.displayValue})` : ''}`);
    }
    const failed = Object.values(report.audits).filter(
      (audit) => !ignored.has(audit.scoreDisplayMode) && audit.score !== null && audit.score < 0.9);
    for (const audit of failed) {
      console.log(`  failed: ${audit.id}: ${audit.title}` +
        `${audit.displayValue ? ` (${audit.displayValue})` : ''}`);
    }
    failures += failed.length;
  }
} finally {
  await server.close();
}
console.log(failures === 0 ? 'no failed audits' : `${failures} failed audits`);
