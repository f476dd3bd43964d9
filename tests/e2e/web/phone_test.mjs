// The web page on phones and for assistive technology: headless Chromium emulating phones (an
// iPhone-13-like and a Pixel-5-like device, and one of 320 x 568), typed into as their on-screen
// keyboards type (Input.insertText, input events, keydown 229) and with the page's key buttons;
// the layout at the widths of common phones, upright and sideways; the manifest, the service
// worker and a reload without the network; what a screen reader is given; the copy button. In
// Firefox ESR (SPULENLAUF_BROWSER=firefox) the cases that need no DevTools protocol run on a
// phone-sized window: Firefox has no phone emulation, no Input.insertText, no installability
// check and no accessibility tree through WebDriver BiDi.
//
// Run by .ci/web:  node --test tests/e2e/web/phone_test.mjs
// Environment: SPULENLAUF_PAGE (the built page folder, build/web/page), and the browser's
// (tests/e2e/web/browser.mjs).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { KnownDevices } from 'puppeteer-core';
import { idle, inChromium, launch, serve, shownRows } from './browser.mjs';

const pageDir = process.env.SPULENLAUF_PAGE ?? 'build/web/page';
const prompt = 'Zählwerkstand eingeben: (0 = Ende)';

let server; // the python3 http.server child
let origin; // http://127.0.0.1:port
let browser;

before(async () => {
  ({ child: server, origin } = await serve(pageDir));
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

const mobileAgent = KnownDevices['Pixel 5'].userAgent;

// A phone of a width and height (CSS px), upright or sideways.
function phone(width, height) {
  return {
    viewport: { width, height, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
    userAgent: mobileAgent,
  };
}

const phones = {
  'iPhone 13': KnownDevices['iPhone 13'],
  'Pixel 5': KnownDevices['Pixel 5'],
  '320 x 568': phone(320, 568),
};

// A tab emulating `device` (in Firefox: a window of its size), with the page loaded, the screen's
// view chosen and the program at its first prompt.
async function openOn(device) {
  const tab = await browser.newPage();
  if (inChromium) await tab.emulate(device);
  else await tab.setViewport({ width: device.viewport.width, height: device.viewport.height });
  const errors = [];
  tab.on('pageerror', (error) => errors.push(error.message));
  tab.errors = errors;
  await load(tab);
  return tab;
}

// Loads the page, shows the screen (a narrow window starts with the forms), and waits for the
// first prompt.
async function load(tab, how = (t) => t.goto(origin + '/')) {
  await how(tab);
  await idle(tab);
  await tab.evaluate(() => document.getElementById('tab-bildschirm')?.click());
}

async function tap(tab, selector) {
  const box = await (await tab.$(selector)).boundingBox();
  const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
  if (inChromium) await tab.touchscreen.tap(x, y);
  else await tab.mouse.click(x, y);
}

async function tapKey(tab, label) {
  const buttons = await tab.$$('#touch-keys button');
  for (const button of buttons) {
    if ((await button.evaluate((b) => b.textContent)) === label) {
      await button.scrollIntoView();
      const box = await button.boundingBox();
      await tab.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
      return;
    }
  }
  throw new Error(`no key button ${label}`);
}

// What an on-screen keyboard types: Input.insertText into the focused element in Chromium; in
// Firefox the input events such a keyboard causes.
async function insertText(tab, text) {
  if (inChromium) {
    const cdp = await tab.createCDPSession();
    await cdp.send('Input.insertText', { text });
    await cdp.detach();
  } else {
    await tab.evaluate((data) => {
      const target = document.activeElement;
      const event = { inputType: 'insertText', data, bubbles: true, cancelable: true };
      if (target.dispatchEvent(new InputEvent('beforeinput', event))) {
        target.value += data;
        target.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data }));
      }
    }, text);
  }
}

async function rowsOf(tab) {
  return (await shownRows(tab)).map((row) => row.trimEnd());
}

async function focusedId(tab) {
  return tab.evaluate(() => document.activeElement?.id);
}

// --- Typing without a hardware keyboard ------------------------------------------------------------

for (const [name, device] of Object.entries(phones)) {
  test(`${name}: a tap gives the keyboard, typed text and the key buttons give the page`, {
    skip: !inChromium && name !== '320 x 568' && 'one phone size in Firefox',
  }, async () => {
    const tab = await openOn(device);
    await tap(tab, '#screen');
    assert.equal(await focusedId(tab), 'typing', 'the tap focuses the editable element');
    assert.equal(await tab.$eval('#typing', (t) => t.inputMode), 'decimal');

    await insertText(tab, '100');
    await idle(tab);
    assert.equal((await rowsOf(tab))[2], `${prompt} 100`);
    assert.equal(await tab.$eval('#typing', (t) => t.value), '', 'nothing stays in it');
    if (inChromium) {
      await tapKey(tab, 'Enter');
      assert.equal(await focusedId(tab), 'typing', 'the key button leaves the keyboard up');
    } else {
      // Enter; Firefox is no touch screen here, so the key buttons are hidden.
      await tab.$eval('#touch-keys button', (enter) => enter.click());
    }
    await idle(tab);
    let rows = await rowsOf(tab);
    assert.equal(rows[0], 'Zählwerkstand: 100');
    assert.equal(rows[21], prompt);

    // A line break as an on-screen keyboard sends it into a text area.
    await insertText(tab, '200');
    await tab.$eval('#typing', (t) => t.dispatchEvent(new InputEvent('beforeinput',
      { inputType: 'insertLineBreak', bubbles: true, cancelable: true })));
    await idle(tab);
    assert.equal((await rowsOf(tab))[0], 'Zählwerkstand: 200');
    assert.deepEqual(tab.errors, []);
    await tab.close();
  });
}

test('on-screen keyboards: key 229, composition, deleting; the key buttons edit the line', {
  skip: !inChromium && 'needs touch emulation and Input.insertText',
}, async () => {
  const tab = await openOn(phones['Pixel 5']);
  await tap(tab, '#screen');
  const cdp = await tab.createCDPSession();
  // Android's keyboards: a keydown that names no key, then the text.
  await cdp.send('Input.dispatchKeyEvent',
    { type: 'rawKeyDown', key: 'Unidentified', windowsVirtualKeyCode: 229 });
  await cdp.send('Input.insertText', { text: '1234' });
  await cdp.send('Input.dispatchKeyEvent',
    { type: 'keyUp', key: 'Unidentified', windowsVirtualKeyCode: 229 });
  await idle(tab);
  assert.equal((await rowsOf(tab))[2], `${prompt} 1234`, 'each digit once');
  await tapKey(tab, '←'); // before the 4
  await tapKey(tab, '⌫'); // the 3 goes
  await idle(tab);
  assert.equal((await rowsOf(tab))[2], `${prompt} 124`);
  // Deleting as an on-screen keyboard does it, and text composed by an input method.
  await tab.$eval('#typing', (t) => {
    t.dispatchEvent(new InputEvent('beforeinput',
      { inputType: 'deleteContentForward', bubbles: true, cancelable: true }));
    t.dispatchEvent(new CompositionEvent('compositionstart', { bubbles: true }));
    t.value = '9';
    t.dispatchEvent(new CompositionEvent('compositionend', { data: '9', bubbles: true }));
  });
  await idle(tab);
  assert.equal((await rowsOf(tab))[2], `${prompt} 129`);
  assert.equal(await tab.$eval('#typing', (t) => t.value), '');
  await tapKey(tab, 'Enter');
  await idle(tab);
  assert.equal((await rowsOf(tab))[0], 'Zählwerkstand: 129');
  // The key buttons are large enough to hit with a finger.
  const small = await tab.$$eval('#touch-keys button', (buttons) => buttons
    .map((b) => [b.textContent, b.getBoundingClientRect()])
    .filter(([, box]) => box.width < 44 || box.height < 44)
    .map(([label]) => label));
  assert.deepEqual(small, []);
  await cdp.detach();
  await tab.close();
});

// --- A layout that fits ------------------------------------------------------------------------------

// The widths of common phones upright, with their heights. The fault this checks came and went
// from load to load, so each size is loaded ten times.
const sizes = [[320, 568], [360, 740], [375, 667], [390, 844], [393, 851]];

test('at 320 to 393 px, upright and sideways, every cell lies in the window', {
  skip: !inChromium && 'needs phone emulation',
}, async () => {
  const tab = await browser.newPage();
  for (const [width, height] of sizes) {
    for (const [w, h] of [[width, height], [height, width]]) {
      await tab.emulate(phone(w, h));
      for (let loadNumber = 0; loadNumber < 10; loadNumber++) {
        await load(tab, (t) => (loadNumber === 0 ? t.goto(origin + '/') : t.reload()));
        const where = `${w} x ${h}, load ${loadNumber + 1}`;
        const fit = await tab.evaluate(() => {
          const outside = [...document.querySelectorAll('#screen .row > span')].filter((cell) => {
            const box = cell.getBoundingClientRect();
            return box.left < 0 || box.right > innerWidth + 0.01 || box.top < 0;
          }).length;
          const screen = document.getElementById('screen').getBoundingClientRect();
          const textView = getComputedStyle(document.getElementById('text-view'));
          return {
            outside,
            pageWidth: document.documentElement.scrollWidth,
            windowWidth: innerWidth,
            screenBottom: screen.bottom,
            textSize: parseFloat(textView.fontSize),
            textShown: textView.position === 'static',
          };
        });
        assert.equal(fit.outside, 0, `${where}: cells outside the window`);
        assert.equal(fit.windowWidth, w, `${where}: the layout viewport is the device's`);
        assert.ok(fit.pageWidth <= w, `${where}: the page is ${fit.pageWidth} px wide`);
        if (w > h) assert.ok(fit.screenBottom <= h + 0.01, `${where}: the screen fits the window`);
        assert.ok(fit.textShown && fit.textSize >= 12, `${where}: the text view is readable`);
      }
    }
  }
  await tab.close();
});

// --- Offline and installable ---------------------------------------------------------------------------

test('the manifest and its icons load, and Chromium finds the page installable', async () => {
  const tab = await openOn(phones['Pixel 5']);
  const manifest = await tab.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    const data = await (await fetch(link.href)).json();
    const icons = [];
    for (const icon of data.icons) {
      const image = await createImageBitmap(await (await fetch(new URL(icon.src, link.href))).blob());
      icons.push(`${icon.purpose} ${icon.sizes} ${image.width}x${image.height}`);
    }
    return { ...data, icons };
  });
  assert.equal(manifest.name, 'Spulenlaufanzeiger');
  assert.equal(manifest.display, 'standalone');
  assert.equal(manifest.theme_color, '#000000');
  assert.deepEqual(manifest.icons,
    ['any 192x192 192x192', 'any 512x512 512x512', 'maskable 512x512 512x512']);
  if (inChromium) {
    const cdp = await tab.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    await cdp.detach();
  }
  await tab.close();
});

// The worker's list is the build's: every file of the page's folder, and the folder itself.
test('the service worker caches every file of the page, under a version of their contents', () => {
  const worker = fs.readFileSync(path.join(pageDir, 'sw.js'), 'utf8');
  const build = JSON.parse(/^const build = (.*);$/m.exec(worker)[1]);
  const files = fs.readdirSync(pageDir).filter((name) => name !== 'sw.js').sort();
  assert.deepEqual(build.files, ['./', ...files]);
  assert.match(build.version, /^[0-9a-f]{16}$/);
});

test('after one visit the page starts and answers without the network', async () => {
  const context = await browser.createBrowserContext();
  const tab = await context.newPage();
  if (inChromium) await tab.emulate(phones['iPhone 13']);
  await load(tab);
  await tab.evaluate(() => navigator.serviceWorker.ready);
  await tab.setOfflineMode(true);
  try {
    await load(tab, (t) => t.reload());
    const rows = await rowsOf(tab);
    assert.equal(rows[0], 'Spulenlaufanzeiger V1.1');
    await tab.focus('#typing');
    await tab.keyboard.type('100');
    await tab.keyboard.press('Enter');
    await idle(tab);
    assert.equal((await rowsOf(tab))[0], 'Zählwerkstand: 100');
  } finally {
    await tab.setOfflineMode(false);
    await context.close();
  }
});

// A new build served: its worker takes over and drops the cache of the old one.
test('a new build replaces the old cache', async () => {
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'spulenlauf-page-'));
  fs.cpSync(pageDir, copy, { recursive: true });
  const copyServer = await serve(copy);
  const context = await browser.createBrowserContext();
  try {
    const tab = await context.newPage();
    await load(tab, (t) => t.goto(copyServer.origin + '/'));
    const caches = () => tab.evaluate(async () => {
      await navigator.serviceWorker.ready;
      return caches.keys();
    });
    const [old] = await caches();
    const worker = path.join(copy, 'sw.js');
    fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(/"version":"\w+"/,
      '"version":"0123456789abcdef"'));
    // The server dates a file to the second and answers "not modified" to a browser that asks
    // with the date it has: a worker rewritten within the second of its copy would be the old one.
    const later = new Date(Date.now() + 10000);
    fs.utimesSync(worker, later, later);
    await tab.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    await tab.waitForFunction(async () => {
      const names = await caches.keys();
      return names.length === 1 && names[0] === 'spulenlauf-0123456789abcdef';
    }, { timeout: 30000 }); // the new worker copies every file first
    assert.notEqual(old, 'spulenlauf-0123456789abcdef');
  } finally {
    await context.close();
    copyServer.child.kill();
    fs.rmSync(copy, { recursive: true, force: true });
  }
});

// --- For every reader --------------------------------------------------------------------------------

test('a screen reader hears whole lines, and each new page in the live region', async () => {
  const tab = await openOn(phones['320 x 568']);
  if (inChromium) {
    const names = [];
    const walk = (node) => {
      if (node.name) names.push(node.name);
      for (const child of node.children ?? []) walk(child);
    };
    walk(await tab.accessibility.snapshot());
    assert.ok(names.includes(prompt), 'the prompt as one text');
    assert.ok(!names.includes('Z') && !names.includes('ä'), 'no text of one cell');
    const focus = await tab.accessibility.snapshot({ root: await tab.$('#typing') });
    assert.equal(focus.name, 'Textbildschirm des Spulenlaufanzeigers');
  }
  await tap(tab, '#screen');
  await insertText(tab, '100');
  await tab.$eval('#typing', (t) => t.dispatchEvent(new InputEvent('beforeinput',
    { inputType: 'insertLineBreak', bubbles: true, cancelable: true })));
  await idle(tab);
  const rows = (await rowsOf(tab)).filter((row) => row !== '');
  const spoken = await tab.$$eval('#announce > *', (lines) => lines.map((l) => l.textContent));
  assert.deepEqual(spoken, rows);
  assert.equal(await tab.$eval('#announce', (a) => a.getAttribute('aria-live')), 'polite');
  const shown = await tab.$$eval('#text-view > *', (lines) => lines.map((l) => l.textContent));
  assert.deepEqual(shown.filter((line) => line !== ''), rows);
  // A message is said alone.
  await insertText(tab, 'x');
  await tab.$eval('#typing', (t) => t.dispatchEvent(new InputEvent('beforeinput',
    { inputType: 'insertLineBreak', bubbles: true, cancelable: true })));
  await idle(tab);
  const message = await tab.$$eval('#announce > *', (lines) => lines.map((l) => l.textContent));
  assert.deepEqual(message, ['Korrigieren Sie die Eingabe', prompt]);
  await tab.close();
});

test('Kopieren copies the screen as lines without trailing blanks', {
  skip: !inChromium && 'Firefox lets no test read the clipboard',
}, async () => {
  await browser.defaultBrowserContext().overridePermissions(origin,
    ['clipboard-read', 'clipboard-sanitized-write']);
  const tab = await openOn(phones['Pixel 5']);
  await tap(tab, '#screen');
  await insertText(tab, '100');
  await tapKey(tab, 'Enter');
  await idle(tab);
  await tab.$eval('#copy', (button) => button.scrollIntoView());
  await tap(tab, '#copy');
  const copied = await tab.evaluate(() => navigator.clipboard.readText());
  const rows = await rowsOf(tab);
  while (rows.at(-1) === '') rows.pop();
  assert.equal(copied, rows.join('\n') + '\n');
  assert.match(copied, /^L-125 {2}16\.6 min {7}13\.4 min$/m);
  await tab.close();
});
