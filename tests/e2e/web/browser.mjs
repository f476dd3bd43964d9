// What the browser tests of the page share: the page served (serve.mjs), the browser (Debian's
// Chromium through the DevTools protocol, or Debian's Firefox ESR through WebDriver BiDi), and
// reading the page's screen back.
//
// Environment: SPULENLAUF_BROWSER ("chromium", the default, or "firefox"), CHROMIUM and FIREFOX
// (the browsers' programs, default /usr/bin/chromium and /usr/bin/firefox-esr).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export { serve } from './serve.mjs';

export const browserName = process.env.SPULENLAUF_BROWSER ?? 'chromium';
export const inChromium = browserName === 'chromium';

// The browser of SPULENLAUF_BROWSER, headless, with a profile of its own that close() removes.
export async function launch() {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), `spulenlauf-${browserName}-`));
  let browser;
  if (inChromium) {
    const args = [
      '--headless',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox'); // root has no sandbox
    const executablePath = process.env.CHROMIUM ?? '/usr/bin/chromium';
    browser = await puppeteer.launch({ executablePath, headless: true, args, userDataDir });
  } else {
    const executablePath = process.env.FIREFOX ?? '/usr/bin/firefox-esr';
    browser = await puppeteer.launch({ browser: 'firefox', protocol: 'webDriverBiDi',
      executablePath, headless: true, userDataDir });
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  };
  return browser;
}

// Waits until the program waits for a key with none queued (or a run has ended).
export async function idle(tab, state = 'waiting') {
  const reached = (wanted) => document.body.dataset.state === wanted;
  await tab.waitForFunction(reached, { timeout: 10000 }, state);
}

// The screen as its cells hold it: each row's code page 437 bytes (as a latin1 string), its
// attributes and its text as shown; the cursor.
export function readScreen(tab) {
  return tab.evaluate(() => {
    const rows = [...document.querySelectorAll('#screen .row')].map((row) => {
      const cells = [...row.children];
      return {
        bytes: cells.map((cell) => String.fromCharCode(Number(cell.dataset.c))).join(''),
        attributes: cells.map((cell) => Number(cell.dataset.a)),
        text: cells.map((cell) => cell.textContent).join(''),
      };
    });
    const cursor = document.getElementById('cursor');
    const style = cursor.style;
    return {
      rows,
      cursor: {
        row: Number(style.getPropertyValue('--row')) + 1,
        column: Number(style.getPropertyValue('--column')) + 1,
        start: Number(style.getPropertyValue('--start')),
        lines: Number(style.getPropertyValue('--lines')),
        shown: cursor.classList.contains('shown'),
      },
    };
  });
}

// The 25 rows as shown text, one string each.
export async function shownRows(tab) {
  return (await readScreen(tab)).rows.map((row) => row.text);
}
