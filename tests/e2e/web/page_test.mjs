// The web page on a desktop, in headless Chromium (Debian's, driven through the DevTools protocol)
// or Firefox ESR (through WebDriver BiDi): served by `python3 -m http.server` on a loopback port as
// the README says, typed into with the browser's own key events, and read back from the page's
// cells.
//
// Run by .ci/web:  node --test tests/e2e/web/page_test.mjs
// Environment: SPULENLAUF_PAGE (the built page folder, build/web/page), SPULENLAUF_NATIVE (the
// native program, build/default/spulenlauf, whose piped output the page must match),
// SPULENLAUF_WEB_OUT (where the screenshot and the figures go, build/web), and the browser's
// (tests/e2e/web/browser.mjs).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { browserName, idle, inChromium, launch, readScreen, serve, shownRows } from './browser.mjs';

const pageDir = process.env.SPULENLAUF_PAGE ?? 'build/web/page';
const nativeProgram = process.env.SPULENLAUF_NATIVE ?? 'build/default/spulenlauf';
const outDir = process.env.SPULENLAUF_WEB_OUT ?? 'build/web';

const prompt = 'Zählwerkstand eingeben: (0 = Ende) ';
const blankRow = ' '.repeat(80);
const figures = [];
const outSuffix = inChromium ? '' : '-' + browserName; // the figures' and screenshot's files

let server; // the python3 http.server child
let origin; // http://127.0.0.1:port
let browser;

// --- Serving and the browser ---------------------------------------------------------------------

before(async () => {
  ({ child: server, origin } = await serve(pageDir));
  browser = await launch();
  figures.push(`browser: ${await browser.version()}`);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
  if (figures.length > 0) {
    fs.writeFileSync(path.join(outDir, `page-figures${outSuffix}.txt`), figures.join('\n') + '\n');
    for (const line of figures) console.log(line);
  }
});

// A fresh tab with the page loaded and the program waiting at its first prompt. Every request it
// makes must go to the server.
async function openPage() {
  const tab = await browser.newPage();
  await tab.setViewport({ width: 1024, height: 640 });
  const strayRequests = [];
  tab.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(origin + '/') && !url.startsWith('data:')) strayRequests.push(url);
  });
  const errors = [];
  tab.on('pageerror', (error) => errors.push(error.message));
  await tab.goto(origin + '/');
  await idle(tab);
  tab.strayRequests = strayRequests;
  tab.errors = errors;
  return tab;
}

// --- Reading the page --------------------------------------------------------------------------

async function typeLine(tab, text) {
  await tab.keyboard.type(text);
  await tab.keyboard.press('Enter');
  await idle(tab);
}

async function withKey(tab, modifier, key) {
  await tab.keyboard.down(modifier);
  await tab.keyboard.press(key);
  await tab.keyboard.up(modifier);
}

// --- The native program's output, as screens -----------------------------------------------------

const promptBytes = Buffer.from('Z\x84hlwerkstand eingeben: (0 = Ende) ', 'latin1');

// For each reading, the screen the page must show once the program waits again: the rows of the
// native program's piped output from the result page to the next prompt (without the echo of the
// next reading), each padded to 80 columns, below them blank rows. Code page 437 bytes as latin1.
function nativeScreens(readings) {
  const input = readings.map((reading) => reading + '\r\n').join('') + '0\r\n';
  const run = spawnSync(nativeProgram, { input: Buffer.from(input, 'latin1'), maxBuffer: 1 << 26 });
  assert.equal(run.status, 0, `${nativeProgram} failed: ${run.stderr}`);
  const lines = run.stdout.toString('latin1').split('\r\n');
  const prompts = [];
  lines.forEach((line, index) => {
    if (line.startsWith(promptBytes.toString('latin1'))) prompts.push(index);
  });
  assert.equal(prompts.length, readings.length + 1, 'one prompt per reading and the last one');
  return readings.map((reading, i) => {
    const rows = lines.slice(prompts[i] + 1, prompts[i + 1]);
    rows.push(promptBytes.toString('latin1'));
    while (rows.length < 25) rows.push('');
    return rows.map((row) => row.padEnd(80, ' '));
  });
}

// The attributes of a result page: the header's 56 columns black on light grey, all else light
// grey on black.
function pageAttributes(row) {
  return Array.from({ length: 80 }, (_, column) => (row === 2 && column < 56 ? 0x70 : 0x07));
}

// --- The checks --------------------------------------------------------------------------------

test('start screen', async () => {
  const tab = await openPage();
  const screen = await readScreen(tab);
  assert.equal(screen.rows[0].text, 'Spulenlaufanzeiger V1.1'.padEnd(80));
  assert.equal(screen.rows[1].text, blankRow);
  assert.equal(screen.rows[2].text, prompt.padEnd(80));
  for (let row = 3; row < 25; row++) {
    assert.equal(screen.rows[row].text, blankRow, `row ${row + 1}`);
  }
  assert.ok(screen.rows.every((row) => row.attributes.every((a) => a === 0x07)));
  assert.deepEqual(screen.cursor, { row: 3, column: 36, start: 7, lines: 1, shown: true });
  assert.deepEqual(tab.strayRequests, []);
  assert.deepEqual(tab.errors, []);
  await tab.close();
});

test('the screen scales to the window and keeps the shape of 80 x 25 PC cells', async () => {
  const tab = await openPage();
  for (const [width, height] of [[1600, 900], [1024, 640], [800, 1000], [640, 400]]) {
    await tab.setViewport({ width, height });
    await tab.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
    const box = await tab.evaluate(() => {
      const place = (element) => element.getBoundingClientRect();
      const screen = place(document.getElementById('screen'));
      const keys = place(document.getElementById('keys'));
      return { width: screen.width, height: screen.height, right: screen.right, keys: keys.bottom };
    });
    const where = `window ${width} x ${height}`;
    assert.ok(Math.abs(box.width / box.height - (80 * 9) / (25 * 16)) < 0.01, where);
    assert.ok(box.right <= width && box.keys <= height, `${where}: the screen and keys fit`);
    assert.ok(box.width >= Math.min(width, height * 1.8) * 0.75, `${where}: the screen fills it`);
  }
  await tab.close();
});

test('the page for 100, its colours and a screenshot', async () => {
  const tab = await openPage();
  await typeLine(tab, '100');
  const screen = await readScreen(tab);
  const expected = nativeScreens(['100'])[0];
  screen.rows.forEach((row, index) => {
    assert.equal(row.bytes, expected[index], `row ${index + 1}`);
    assert.deepEqual(row.attributes, pageAttributes(index + 1), `attributes of row ${index + 1}`);
  });
  assert.equal(screen.rows[0].text, 'Zählwerkstand: 100 '.padEnd(80));
  const footnote = 'L-960 ist eine Betakassette mit E-300 Band befüllt.';
  assert.equal(screen.rows[17].text, footnote.padEnd(80));
  // The colours as the browser paints them: the header black on light grey, then black.
  const colours = await tab.evaluate(() => {
    const cells = document.querySelectorAll('#screen .row')[1].children;
    const paint = (cell) => [getComputedStyle(cell).color, getComputedStyle(cell).backgroundColor];
    return { header: paint(cells[0]), last: paint(cells[55]), after: paint(cells[56]) };
  });
  assert.deepEqual(colours.header, ['rgb(0, 0, 0)', 'rgb(170, 170, 170)']);
  assert.deepEqual(colours.last, ['rgb(0, 0, 0)', 'rgb(170, 170, 170)']);
  assert.deepEqual(colours.after, ['rgb(170, 170, 170)', 'rgb(0, 0, 0)']);
  const shot = path.join(outDir, `page-100${outSuffix}.png`);
  await tab.screenshot({ path: shot });
  figures.push(`screenshot of the page for 100: ${shot}`);
  await tab.close();
});

test('editing with Left, Home, Ins, Del and Backspace', async () => {
  const tab = await openPage();
  await tab.keyboard.type('1235');
  await tab.keyboard.press('ArrowLeft'); // before the 5
  await tab.keyboard.press('Insert');
  await idle(tab);
  let screen = await readScreen(tab);
  const insertShape = { row: 3, column: 39, start: 4, lines: 4, shown: true };
  assert.deepEqual(screen.cursor, insertShape, 'the insert shape');
  await tab.keyboard.type('4'); // 12345
  await tab.keyboard.press('Home'); // insert mode off again
  await tab.keyboard.type('9'); // 92345, overwritten
  await tab.keyboard.press('Delete'); // 9345
  await tab.keyboard.press('Backspace'); // 345
  await idle(tab);
  screen = await readScreen(tab);
  assert.equal(screen.rows[2].text, (prompt + '345').padEnd(80));
  assert.deepEqual(screen.cursor, { row: 3, column: 36, start: 7, lines: 1, shown: true });
  await tab.keyboard.press('Enter');
  await idle(tab);
  assert.equal((await shownRows(tab))[0], 'Zählwerkstand: 345 '.padEnd(80));
  await tab.close();
});

// Key events that come while the program is busy wait in the page's queue: all of these are
// dispatched in one go, before the program takes in the first of them.
test('keys typed ahead while a page is computed appear in the next line', async () => {
  const tab = await openPage();
  await tab.evaluate(() => {
    const keys = [['Digit1', '1'], ['Digit0', '0'], ['Digit0', '0'], ['Enter', 'Enter'],
      ['Digit2', '2'], ['Digit5', '5']];
    for (const [code, key] of keys) {
      window.dispatchEvent(new KeyboardEvent('keydown', { code, key }));
    }
  });
  await idle(tab);
  const rows = await shownRows(tab);
  assert.equal(rows[0], 'Zählwerkstand: 100 '.padEnd(80));
  assert.equal(rows[21], (prompt + '25').padEnd(80));
  await tab.close();
});

test('Ctrl+T shows the key line, and again hides it; so does its button', async () => {
  const tab = await openPage();
  await withKey(tab, 'Control', 't');
  await idle(tab);
  let keyLine = '';
  for (let k = 1; k <= 10; k++) keyLine += String(k).padEnd(8);
  assert.equal((await shownRows(tab))[24], keyLine);
  await typeLine(tab, '100');
  assert.equal((await shownRows(tab))[24], keyLine, 'drawn again with the result page');
  await withKey(tab, 'Control', 't');
  await idle(tab);
  assert.equal((await shownRows(tab))[24], blankRow);
  await tab.click('#key-line'); // the browser keeps Ctrl+T for itself outside full screen
  await idle(tab);
  assert.equal((await shownRows(tab))[24], keyLine, 'the button types Ctrl+T');
  await tab.close();
});

test('30000 gives the overflow report, the pause prompt, the end and a new start', async () => {
  const tab = await openPage();
  await typeLine(tab, '30000');
  const rows = await shownRows(tab);
  assert.equal(rows[0], 'Zählwerkstand: 30000 '.padEnd(80));
  assert.equal(rows[2], blankRow);
  assert.match(rows[3], /^Überlauf in Modul LORK {5}an Adresse [0-9A-F]{4}:[0-9A-F]{4} {33}$/);
  assert.equal(rows[4], blankRow);
  assert.equal(rows[5], 'Beliebige Taste zum Fortsetzen drücken'.padEnd(80));
  await tab.keyboard.press('KeyX');
  await idle(tab, 'ended');
  const notice = await tab.$eval('#notice', (element) => element.textContent);
  assert.equal(notice, 'Programm beendet mit Laufzeitfehler 6: Überlauf. Exit-Code 0.');
  assert.equal((await shownRows(tab))[6], blankRow, 'the cursor went on to the next row');
  await tab.keyboard.press('Enter');
  await idle(tab);
  const again = await readScreen(tab);
  assert.equal(again.rows[0].text, 'Spulenlaufanzeiger V1.1'.padEnd(80));
  assert.equal(again.rows[3].text, blankRow);
  assert.equal(await tab.$eval('#end', (element) => element.hidden), true);
  await tab.close();
});

test('Ctrl+C and Pause break the input; the button starts again; 0 ends', async () => {
  const tab = await openPage();
  await tab.keyboard.type('12');
  await withKey(tab, 'Control', 'c');
  await idle(tab);
  let rows = await shownRows(tab);
  assert.equal(rows[2], (prompt + '12*Unterbrochen*').padEnd(80));
  assert.equal(rows[3], 'Beliebige Taste zum Fortsetzen drücken'.padEnd(80));
  await tab.keyboard.press(inChromium ? 'Space' : ' '); // WebDriver BiDi names it by its character
  await idle(tab, 'ended');
  assert.equal(await tab.$eval('#notice', (e) => e.textContent),
    'Programm beendet: *Unterbrochen*. Exit-Code 0.');
  await tab.click('#restart');
  await idle(tab);
  await tab.keyboard.type('7');
  await tab.keyboard.press('Pause');
  await idle(tab);
  rows = await shownRows(tab);
  assert.equal(rows[2], (prompt + '7*Unterbrochen*').padEnd(80));
  await tab.keyboard.press('Enter');
  await idle(tab, 'ended');
  await tab.keyboard.press('Enter');
  await idle(tab);
  await tab.keyboard.press('ArrowUp'); // no function: the bell
  await idle(tab);
  assert.equal(await tab.$eval('#screen', (e) => e.dataset.bells), '1');
  await tab.keyboard.press('Digit0');
  await tab.keyboard.press('Enter');
  await idle(tab, 'ended');
  assert.equal(await tab.$eval('#notice', (e) => e.textContent), 'Programm beendet. Exit-Code 0.');
  assert.deepEqual(tab.errors, []);
  await tab.close();
});

// A fixed-seed generator, so that every run types the same readings.
function random(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

test('300 random readings give the rows of the native program', async () => {
  const next = random(18);
  const readings = Array.from({ length: 300 }, () => ((next() - 0.02) * 29788).toFixed(4));
  const expected = nativeScreens(readings);
  const tab = await openPage();
  const started = performance.now();
  for (let i = 0; i < readings.length; i++) {
    await typeLine(tab, readings[i]);
    const screen = await readScreen(tab);
    screen.rows.forEach((row, index) => {
      const where = `reading ${readings[i]}, row ${index + 1}`;
      assert.equal(row.bytes, expected[i][index], where);
      assert.deepEqual(row.attributes, pageAttributes(index + 1), where);
    });
  }
  const seconds = (performance.now() - started) / 1000;
  figures.push('300 random readings typed into the page: the same rows as the native build ' +
    `(${seconds.toFixed(1)} s)`);
  await tab.close();
});

test('load size and the time from load to the first prompt', async () => {
  const files = ['index.html', 'style.css', 'page.js', 'spulenlauf.js', 'spulenlauf.wasm'];
  let total = 0;
  let totalGzip = 0;
  const sizes = files.map((file) => {
    const bytes = fs.readFileSync(path.join(pageDir, file));
    const gzip = zlib.gzipSync(bytes, { level: 9 }).length;
    total += bytes.length;
    totalGzip += gzip;
    return `${file} ${bytes.length} B (gzip ${gzip} B)`;
  });
  figures.push(`load size: ${sizes.join(', ')}; in all ${total} B (gzip ${totalGzip} B)`);
  const times = [];
  for (let load = 0; load < 5; load++) {
    const tab = await browser.newPage();
    await tab.setCacheEnabled(false);
    await tab.goto(origin + '/');
    await idle(tab);
    times.push(Number(await tab.evaluate(() => document.body.dataset.firstPrompt)));
    await tab.close();
  }
  times.sort((a, b) => a - b);
  assert.ok(times[2] > 0);
  figures.push('load to first prompt (headless Chromium, cache off, 5 loads): ' +
    `median ${times[2]} ms, range ${times[0]}-${times[4]} ms`);
});

// --- Loading, the browser's keys, the focus ------------------------------------------------------

// The program held back: the screen says it is loading, at the size it keeps, and nothing shifts
// when the program comes.
test('until the first prompt the screen says Lädt …, at its final size', {
  skip: !inChromium && 'holds the program back by request interception of the DevTools protocol',
}, async () => {
  const context = await browser.createBrowserContext(); // no service worker of earlier visits
  const tab = await context.newPage();
  await tab.setViewport({ width: 1024, height: 640 });
  await tab.setRequestInterception(true);
  let release;
  const held = new Promise((resolve) => (release = resolve));
  tab.on('request', (request) => {
    if (request.url().endsWith('.wasm')) held.then(() => request.continue());
    else request.continue();
  });
  await tab.evaluateOnNewDocument(() => {
    window.shifts = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.shifts += entry.value;
    }).observe({ type: 'layout-shift', buffered: true });
  });
  await tab.goto(origin + '/');
  const place = () => tab.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    const loading = document.getElementById('loading');
    return { box: [box.x, box.y, box.width, box.height].join(' '),
      loading: loading.checkVisibility() ? loading.textContent : '' };
  });
  const before = await place();
  assert.equal(before.loading, 'Lädt …');
  release();
  await idle(tab);
  const after = await place();
  assert.equal(after.loading, '');
  assert.equal(after.box, before.box);
  assert.ok((await tab.evaluate(() => window.shifts)) < 0.01, 'no layout shift');
  await context.close();
});

// Which keydown events the page takes for the program and which it leaves to the browser.
test('the zoom keys and the keys without meaning stay with the browser; Ctrl+. leaves', async () => {
  const tab = await openPage();
  const taken = await tab.evaluate(() => {
    const keys = [
      ['KeyA', 'a', {}], ['Tab', 'Tab', {}], ['Digit1', '1', {}],
      ['Minus', '-', { ctrlKey: true }], ['BracketRight', '+', { ctrlKey: true }],
      ['Digit0', '0', { ctrlKey: true }], ['ShiftLeft', 'Shift', { shiftKey: true }],
      ['KeyR', 'r', { metaKey: true }], ['Period', '.', { ctrlKey: true }],
    ];
    return keys.map(([code, key, held]) => {
      const event = new KeyboardEvent('keydown', { code, key, ...held, cancelable: true });
      window.dispatchEvent(event);
      return `${code} ${event.defaultPrevented ? 'page' : 'browser'}`;
    });
  });
  assert.deepEqual(taken, ['KeyA page', 'Tab page', 'Digit1 page', 'Minus browser',
    'BracketRight browser', 'Digit0 browser', 'ShiftLeft browser', 'KeyR browser',
    'Period page']);
  await idle(tab);
  assert.equal((await shownRows(tab))[2].trimEnd(), prompt + 'a       1');
  // Ctrl+. took the focus to the first button after the screen; there Enter is the button's.
  assert.equal(await tab.evaluate(() => document.activeElement.id), 'key-line');
  await tab.keyboard.press('Enter');
  await idle(tab);
  assert.equal((await shownRows(tab))[24].trimEnd(), '1       2       3       4       5       6' +
    '       7       8       9       10', 'the button typed Ctrl+T, the program got no Enter');
  assert.equal((await shownRows(tab))[0].trimEnd(), 'Spulenlaufanzeiger V1.1');
  await tab.close();
});
