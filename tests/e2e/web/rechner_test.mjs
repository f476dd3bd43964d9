// The page's calculator forms ("Rechner") in headless Chromium: every answer must be the native
// program's own, so each question is also put to build/default/spulenlauf, with --format csv for
// the table (cell for cell, and the CSV link's bytes) and without it for the copied text.
//
// Run by .ci/web:  node --test tests/e2e/web/rechner_test.mjs
// Environment: SPULENLAUF_PAGE (the built page folder), SPULENLAUF_NATIVE (the native program),
// CHROMIUM.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer, { KnownDevices } from 'puppeteer-core';
import { serve } from './serve.mjs';

const pageDir = process.env.SPULENLAUF_PAGE ?? 'build/web/page';
const nativeProgram = process.env.SPULENLAUF_NATIVE ?? 'build/default/spulenlauf';
const chromium = process.env.CHROMIUM ?? '/usr/bin/chromium';

let server; // the python3 http.server child
let origin;
let browser;
let userDataDir;
let noSettings; // an empty XDG_CONFIG_HOME for the native program

before(async () => {
  ({ child: server, origin } = await serve(pageDir));
  userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'spulenlauf-chromium-'));
  noSettings = fs.mkdtempSync(path.join(os.tmpdir(), 'spulenlauf-no-settings-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
  for (const dir of [userDataDir, noSettings]) if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// --- The native program ------------------------------------------------------------------------

function native(args) {
  const run = spawnSync(nativeProgram, args, { env: { ...process.env, XDG_CONFIG_HOME: noSettings },
    input: '', maxBuffer: 1 << 26 });
  return { status: run.status, output: run.stdout, errors: run.stderr.toString('utf8') };
}

// RFC 4180 records of CSV text, for the comparison: a reader of its own, by regular expression,
// beside the page's.
function csvRecords(text) {
  const token = /("(?:[^"]|"")*"|[^,"\r\n]*)(,|\r\n)/y;
  const records = [[]];
  while (token.lastIndex < text.length) {
    const at = token.lastIndex;
    const match = token.exec(text);
    assert.ok(match, `CSV field at byte ${at}`);
    const [, field, end] = match;
    records.at(-1).push(field.startsWith('"') ? field.slice(1, -1).replaceAll('""', '"') : field);
    if (end === '\r\n') records.push([]);
  }
  assert.deepEqual(records.pop(), [], 'the CSV ends with CR LF');
  return records;
}

// --- The page ----------------------------------------------------------------------------------

// A tab of its own browser context (its own local storage), at `address` ('?at=1:30&c=750'),
// with the calculator forms ready (and answered when the address asks a question).
async function openRechner(address = '', { context = null, viewport = { width: 1280, height: 800 },
  device = null } = {}) {
  const ownContext = context ?? await browser.createBrowserContext();
  const tab = await ownContext.newPage();
  if (device) await tab.emulate(device);
  else await tab.setViewport(viewport);
  tab.errors = [];
  tab.on('pageerror', (error) => tab.errors.push(error.message));
  await tab.goto(origin + '/' + address);
  await tab.waitForFunction((wanted) => wanted.includes(document.getElementById('rechner')
    .dataset.state), { timeout: 15000 }, address.startsWith('?') ? ['answered'] : ['ready', 'answered', 'idle']);
  tab.ownContext = context ? null : ownContext;
  return tab;
}

async function closeTab(tab) {
  assert.deepEqual(tab.errors, []);
  if (tab.ownContext) await tab.ownContext.close();
  else await tab.close();
}

// What the Ergebnis region shows: the table's rows (header first), the note above it, the error
// lines, and where the CSV link and the note stand.
function readResult(tab) {
  return tab.evaluate(() => {
    const region = document.getElementById('ergebnis');
    const rows = [...region.querySelectorAll('table tr')].map((row) =>
      [...row.children].map((cell) => cell.textContent));
    const note = document.getElementById('eigenes-geraet');
    const table = region.querySelector('table');
    return {
      label: document.getElementById(region.getAttribute('aria-labelledby')).textContent,
      rows,
      note: note.hidden ? '' : note.textContent,
      noteAbove: Boolean(table) && !note.hidden &&
        Boolean(note.compareDocumentPosition(table) & Node.DOCUMENT_POSITION_FOLLOWING),
      errors: [...region.querySelectorAll('#meldungen li')].map((item) => item.textContent),
      csvShown: !document.getElementById('csv').hidden,
    };
  });
}

// The bytes behind the "CSV herunterladen" link.
async function csvLinkBytes(tab) {
  const bytes = await tab.evaluate(async () => {
    const response = await fetch(document.getElementById('csv').href);
    return [...new Uint8Array(await response.arrayBuffer())];
  });
  return Buffer.from(bytes);
}

// The field an error line stands beside: marked invalid and described by that line.
function fieldState(tab, id) {
  return tab.evaluate((id) => {
    const target = document.getElementById('feld-' + id);
    const inputs = target.tagName === 'FIELDSET' ? [...target.querySelectorAll('input')] : [target];
    const line = document.getElementById('fehler-' + id);
    return {
      line: line.hidden ? '' : line.textContent,
      invalid: inputs.every((input) => input.getAttribute('aria-invalid') === 'true'),
      described: inputs.every((input) =>
        (input.getAttribute('aria-describedby') ?? '').split(' ').includes(line.id)),
      others: [...document.querySelectorAll('#rechner [aria-invalid="true"]')]
        .filter((input) => !inputs.includes(input)).map((input) => input.id),
    };
  }, id);
}

function assertSameTable(shown, args, where) {
  const expected = native(['--format', 'csv', ...args]);
  assert.deepEqual(shown.rows, csvRecords(expected.output.toString('utf8')), where);
  return expected;
}

// --- Questions at their addresses ----------------------------------------------------------------

// Every mode, several cassettes, each speed, a ratio, a calibration, and decimal commas; each
// address beside the arguments that it stands for.
const questions = [
  ['?reading=100&reading=235', ['100', '235']],
  ['?reading=1,5&c=125&c=960', ['1,5', '-c', '125', '-c', '960']],
  ['?at=1:30&c=750', ['--at', '1:30', '-c', '750']],
  ['?left=30&c=500&c=960&speed=beta1', ['--left', '30', '-c', '500', '-c', '960', '--speed',
    'beta1']],
  ['?span=500,1200&c=960', ['--span', '500', '1200', '-c', '960']],
  ['?span=1,5&span=900&c=L-250', ['--span', '1,5', '900', '-c', 'L-250']],
  ['?fits=90&after=1400&c=960&c=830', ['--fits', '90', '--after', '1400', '-c', '960', '-c',
    '830']],
  ['?table&from=0&to=1000&step=100&c=750', ['--table', '--from', '0', '--to', '1000', '--step',
    '100', '-c', '750']],
  ['?table&step=250', ['--table', '--step', '250']],
  ['?speed=beta2&ratio=1.17&reading=100', ['--speed', 'beta2', '--ratio', '1.17', '100']],
  ['?speed=beta3&at=2:00&c=370', ['--speed', 'beta3', '--at', '2:00', '-c', '370']],
  ['?speed=pal&reading=800&c=830', ['--speed', 'pal', '800', '-c', '830']],
  ['?speed=21.5&reading=300', ['--speed', '21.5', '300']],
  ['?calibrate=600=1:09&calibrate=1100=2:34&c=750', ['--calibrate', '600=1:09', '--calibrate',
    '1100=2:34', '-c', '750']],
];

test('a question at its address: the table, the CSV link and the text of the native program', async () => {
  const tab = await openRechner(questions[0][0]);
  for (const [address, args] of questions) {
    await tab.goto(origin + '/' + address);
    await tab.waitForFunction(() => document.getElementById('rechner').dataset.state === 'answered');
    const shown = await readResult(tab);
    assert.equal(shown.label, 'Ergebnis');
    const expected = assertSameTable(shown, args, address);
    assert.equal(expected.status, 0, address);
    assert.deepEqual(shown.errors, [], address);
    assert.ok((await csvLinkBytes(tab)).equals(expected.output), `${address}: the CSV link`);
    assert.equal(await tab.evaluate(() => location.search), address, 'the address stays');
  }
  // "Als Text kopieren" copies the text format of the question shown last.
  await tab.evaluate(() => {
    navigator.clipboard.writeText = (text) => {
      window.copiedText = text;
      return Promise.resolve();
    };
  });
  await tab.click('#als-text');
  const copied = await tab.evaluate(() => window.copiedText);
  assert.equal(copied, native(questions.at(-1)[1]).output.toString('utf8'));
  // Printed, the table alone.
  await tab.emulateMediaType('print');
  const printed = await tab.evaluate(() => ['#views', '#bildschirm', '#form-kalibrieren',
    '#form-geraet', 'table'].map((selector) => getComputedStyle(document.querySelector(selector))
    .display));
  assert.deepEqual(printed, ['none', 'none', 'none', 'none', 'table']);
  await closeTab(tab);
});

// An error of each field: the native program's line beside the field, the field marked.
const errorCases = [
  ['?reading=abc&c=750', ['abc', '-c', '750'], 'staende'],
  ['?c=750', ['-c', '750'], 'staende'],
  ['?at=1:99&c=750', ['--at', '1:99', '-c', '750'], 'at'],
  ['?at=90', ['--at', '90'], 'at'],
  ['?left=x&c=750', ['--left', 'x', '-c', '750'], 'left'],
  ['?span=500,x&c=960', ['--span', '500', 'x', '-c', '960'], 'span-a'],
  ['?fits=abc&after=1400&c=960', ['--fits', 'abc', '--after', '1400', '-c', '960'], 'fits'],
  ['?fits=90&after=x&c=960', ['--fits', '90', '--after', 'x', '-c', '960'], 'after'],
  ['?table&from=x', ['--table', '--from', 'x'], 'from'],
  ['?table&from=500&to=100', ['--table', '--from', '500', '--to', '100'], 'to'],
  ['?table&step=0', ['--table', '--step', '0'], 'step'],
  ['?calibrate=600&c=750', ['--calibrate', '600', '-c', '750'], 'points'],
  ['?reading=100&c=999', ['100', '-c', '999'], 'cassettes'],
  ['?reading=100&speed=warp', ['100', '--speed', 'warp'], 'speed'],
  ['?reading=100&ratio=-1', ['100', '--ratio', '-1'], 'ratio'],
  ['?calibrate=600=1:09&c=750&ratio=1.2', ['--calibrate', '600=1:09', '-c', '750', '--ratio',
    '1.2'], 'ratio'],
];

test('an error at its address: the native line beside its field, the field marked invalid', async () => {
  const tab = await openRechner(errorCases[0][0]);
  for (const [address, args, field] of errorCases) {
    await tab.goto(origin + '/' + address);
    await tab.waitForFunction(() => document.getElementById('rechner').dataset.state === 'answered');
    const expected = native(['--format', 'csv', ...args]);
    assert.notEqual(expected.status, 0, address);
    const lines = expected.errors.trimEnd().split('\n');
    const state = await fieldState(tab, field);
    assert.equal(state.line, lines.join('\n'), address);
    assert.ok(state.invalid && state.described, `${address}: ${field} marked`);
    assert.deepEqual(state.others, [], `${address}: no other field marked`);
    const shown = await readResult(tab);
    assert.deepEqual(shown.errors, lines, address);
    assert.equal(await tab.$eval('#ergebnis [role=status]', (status) => status.textContent),
      lines.join(' '), `${address}: announced`);
    if (expected.status === 1) assertSameTable(shown, args, address); // what could be answered
    else assert.deepEqual(shown.rows, [], address);
  }
  await closeTab(tab);
});

// --- Random questions, through the page's own answer in one go ----------------------------------

function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

test('100 random readings and 100 random --at and --left times, on random cassettes', async () => {
  const next = random(22);
  const pick = (list) => list[Math.floor(next() * list.length)];
  const cassettes = ['125', '250', '370', '500', '750', '830', '960'];
  const someCassettes = () => cassettes.filter(() => next() < 0.3);
  const cases = [];
  for (let i = 0; i < 100; i++) {
    const reading = pick([
      () => String(Math.floor(next() * 2400)),
      () => (next() * 1800).toFixed(Math.floor(next() * 3)).replace('.', pick(['.', ','])),
      () => String(-Math.floor(next() * 50)),
    ])();
    const chosen = someCassettes();
    cases.push({ address: `?reading=${reading}` + chosen.map((c) => `&c=${c}`).join(''),
      args: [reading, ...chosen.flatMap((c) => ['-c', c])] });
  }
  for (let i = 0; i < 100; i++) {
    const minutes = Math.floor(next() * 260);
    const time = pick([
      () => String(minutes),
      () => `${Math.floor(minutes / 60)}:${String(minutes % 60).padStart(2, '0')}`,
      () => `${minutes},5`,
    ])();
    const mode = pick(['at', 'left']);
    const chosen = someCassettes();
    if (chosen.length === 0) chosen.push(pick(cassettes));
    cases.push({ address: `?${mode}=${time}` + chosen.map((c) => `&c=${c}`).join(''),
      args: [`--${mode}`, time, ...chosen.flatMap((c) => ['-c', c])] });
  }
  // The screen's page fetches nothing of the Rechner until its tab is chosen.
  const tab = await openRechner();
  await tab.waitForFunction(() => document.body.dataset.state === 'waiting');
  const fetched = () => tab.evaluate(() => performance.getEntriesByType('resource')
    .map((entry) => new URL(entry.name).pathname).filter((name) => name.startsWith('/rechner.') ||
      name.startsWith('/spulenlauf-rechner')).sort());
  assert.deepEqual(await fetched(), []);
  await tab.click('#tab-rechner');
  await tab.waitForFunction(() => document.getElementById('rechner').dataset.state === 'ready');
  assert.deepEqual(await fetched(), ['/rechner.css', '/rechner.js', '/spulenlauf-rechner.js',
    '/spulenlauf-rechner.wasm']);
  const shown = await tab.evaluate((addresses) => addresses.map((address) => {
    const answer = window.spulenlaufRechner.open(address);
    return {
      status: answer.status,
      csv: answer.csv,
      errors: [...document.querySelectorAll('#fehler-staende, #fehler-at, #fehler-left')]
        .map((line) => line.textContent).join(''),
      rows: [...document.querySelectorAll('#ergebnis table tr')].map((row) =>
        [...row.children].map((cell) => cell.textContent)),
    };
  }), cases.map((c) => c.address));
  cases.forEach((c, index) => {
    const expected = native(['--format', 'csv', ...c.args]);
    assert.equal(shown[index].status, expected.status, c.address);
    assert.equal(shown[index].csv, expected.output.toString('utf8'), c.address);
    assert.deepEqual(shown[index].rows, csvRecords(expected.output.toString('utf8')), c.address);
    assert.equal(shown[index].errors, expected.errors.trimEnd(), c.address);
  });
  await closeTab(tab);
});

// --- The forms, typed into ---------------------------------------------------------------------

// Each question as a person fills it in: the question chosen, the cassettes ticked, the fields
// typed; then Enter. The arguments are what the native program gets.
const typedQuestions = [
  { question: 'staende', fields: { staende: '100 235' }, cassettes: ['L-750', 'L-960'],
    args: ['100', '235', '-c', 'L-750', '-c', 'L-960'] },
  { question: 'anhalten', fields: { at: '1:30' }, cassettes: ['L-750'],
    args: ['--at', '1:30', '-c', 'L-750'] },
  { question: 'rest', fields: { left: '45', speed: 'beta2' }, cassettes: ['L-500'],
    args: ['--left', '45', '-c', 'L-500', '--speed', 'beta2'] },
  { question: 'spanne', fields: { 'span-a': '500', 'span-b': '1200' }, cassettes: ['L-960'],
    args: ['--span', '500', '1200', '-c', 'L-960'] },
  { question: 'passt', fields: { fits: '90', after: '1400' }, cassettes: ['L-960'],
    args: ['--fits', '90', '--after', '1400', '-c', 'L-960'] },
  { question: 'tabelle', fields: { from: '0', to: '1000', step: '100', ratio: '1,05' },
    cassettes: ['L-750'],
    args: ['--table', '--from', '0', '--to', '1000', '--step', '100', '-c', 'L-750', '--ratio',
      '1,05'] },
  { question: 'kalibrieren', fields: { 'points-0-stand': '600', 'points-0-zeit': '1:09',
    'points-1-stand': '1100', 'points-1-zeit': '2:34' }, cassettes: ['L-750'],
  args: ['--calibrate', '600=1:09', '--calibrate', '1100=2:34', '-c', 'L-750'] },
];

async function typeQuestion(tab, typed, touch) {
  await tab.select('#frage', typed.question);
  for (const label of typed.cassettes) {
    const box = `#kassette-${label}`;
    if (touch) await tab.tap(box);
    else await tab.click(box);
  }
  for (const [id, value] of Object.entries(typed.fields)) {
    const input = `#${id.startsWith('points') ? id : 'feld-' + id}`;
    if (touch) await tab.tap(input);
    else await tab.click(input);
    await tab.evaluate((input) => { document.querySelector(input).value = ''; }, input);
    // A phone's on-screen keyboard inserts text as an input method does.
    if (touch) await (tab.cdp ??= await tab.createCDPSession()).send('Input.insertText', { text: value });
    else await tab.type(input, value);
  }
  const first = Object.keys(typed.fields)[0];
  await tab.focus(`#${first.startsWith('points') ? first : 'feld-' + first}`);
  await tab.evaluate(() => { document.getElementById('rechner').dataset.state = 'typed'; });
  await tab.keyboard.press('Enter');
  await tab.waitForFunction(() => document.getElementById('rechner').dataset.state === 'answered');
}

for (const [name, options, touch] of [
  ['a phone, 320 x 568', { device: { viewport: { width: 320, height: 568, deviceScaleFactor: 2,
    isMobile: true, hasTouch: true }, userAgent: KnownDevices['Pixel 5'].userAgent } }, true],
  ['a desktop window, 1280 x 800', { viewport: { width: 1280, height: 800 } }, false],
]) {
  test(`the forms typed into on ${name}: the native tables, and the address holds the question`, async () => {
    const tab = await openRechner('', options);
    const narrow = name.startsWith('a phone');
    assert.equal(await tab.$eval('#tab-rechner', (tabButton) => tabButton.getAttribute(
      'aria-selected')), String(narrow), 'the Rechner first on a narrow portrait screen only');
    // #bildschirm or #rechner in the address chooses the view, and choosing one keeps it there.
    const other = await openRechner(narrow ? '#bildschirm' : '#rechner', options);
    assert.equal(await other.$eval('#tab-rechner', (tabButton) => tabButton.getAttribute(
      'aria-selected')), String(!narrow), 'the view the address names');
    await closeTab(other);
    if (!narrow) await tab.click('#tab-rechner');
    if (!narrow) assert.equal(await tab.evaluate(() => location.hash), '#rechner');
    await tab.waitForFunction(() => document.getElementById('rechner').dataset.state === 'ready');
    for (const typed of typedQuestions) {
      await tab.evaluate(() => {
        for (const box of document.querySelectorAll('#feld-cassettes input')) box.checked = false;
        for (const input of document.querySelectorAll('#rechner input[type=text]')) input.value = '';
      });
      await typeQuestion(tab, typed, touch);
      const shown = await readResult(tab);
      const where = `${typed.question} at ${await tab.evaluate(() => location.search)}`;
      assert.deepEqual(shown.errors, [], where);
      assertSameTable(shown, typed.args, where);
      const width = await tab.evaluate(() => Math.max(document.documentElement.scrollWidth,
        document.getElementById('ergebnis-tabelle').scrollWidth));
      assert.ok(width <= (narrow ? 320 : 1280), `${typed.question}: ${width} px wide`);
      // The address now asks the same question: opened afresh it shows the same table.
      const address = await tab.evaluate(() => location.search);
      const again = await openRechner(address, { ...options, context: tab.browserContext() });
      assert.deepEqual((await readResult(again)).rows, shown.rows, `${typed.question}: ${address}`);
      await closeTab(again);
    }
    // A wrong time typed: the native line beside the field.
    await typeQuestion(tab, { question: 'anhalten', fields: { at: '1:99' }, cassettes: [] }, touch);
    const state = await fieldState(tab, 'at');
    const expected = native(['--at', '1:99', '-c', 'L-750']).errors.trimEnd();
    assert.equal(state.line, expected);
    assert.ok(state.invalid && state.described);
    await closeTab(tab);
  });
}

// --- One's own recorder ------------------------------------------------------------------------

test('a saved calibration is used after a reload and said above the table; Zurücksetzen forgets it', async () => {
  const context = await browser.createBrowserContext();
  const tab = await openRechner('?calibrate=600=1:09&calibrate=1100=2:34&c=750', { context });
  await tab.click('#speichern');
  await tab.waitForFunction(() => localStorage.getItem('spulenlauf.conf') !== null);
  const saved = await tab.evaluate(() => localStorage.getItem('spulenlauf.conf'));
  const ratio = /^ratio = (\S+)$/m.exec(saved)?.[1];
  assert.ok(ratio, saved);

  await tab.goto(origin + '/?reading=100&c=750');
  await tab.waitForFunction(() => document.getElementById('rechner').dataset.state === 'answered');
  let shown = await readResult(tab);
  // The native program with the same settings file, and the figures of --ratio K.
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'spulenlauf-saved-'));
  fs.mkdirSync(path.join(home, 'spulenlauf'));
  fs.writeFileSync(path.join(home, 'spulenlauf', 'spulenlauf.conf'), saved);
  const withFile = spawnSync(nativeProgram, ['--format', 'csv', '100', '-c', '750'],
    { env: { ...process.env, XDG_CONFIG_HOME: home } });
  fs.rmSync(home, { recursive: true, force: true });
  assert.deepEqual(shown.rows, csvRecords(withFile.stdout.toString('utf8')), 'the saved K');
  const figures = (rows) => rows.map((row) => row.slice(0, 6));
  assert.deepEqual(figures(shown.rows), figures(csvRecords(native(['--format', 'csv', '--ratio',
    ratio, '100', '-c', '750']).output.toString('utf8'))), 'the figures of --ratio K');
  assert.equal(shown.note, `eigenes Gerät: K = ${ratio} (aus /browser/spulenlauf/spulenlauf.conf), Tempo pal`);
  assert.ok(shown.noteAbove, 'the note stands above the table');

  // The address's K wins over the saved one.
  await tab.goto(origin + '/?reading=100&c=750&ratio=1.2');
  await tab.waitForFunction(() => document.getElementById('rechner').dataset.state === 'answered');
  shown = await readResult(tab);
  assertSameTable(shown, ['--ratio', '1.2', '100', '-c', '750'], 'the address wins');
  assert.equal(shown.note, '');

  await tab.goto(origin + '/?reading=100&c=750');
  await tab.waitForFunction(() => document.getElementById('rechner').dataset.state === 'answered');
  await tab.click('#zuruecksetzen');
  await tab.waitForFunction(() => localStorage.getItem('spulenlauf.conf') === null);
  shown = await readResult(tab);
  assertSameTable(shown, ['100', '-c', '750'], 'the built-in figures again');
  assert.equal(shown.note, '');
  await closeTab(tab);
  await context.close();
});

// --- Offline -----------------------------------------------------------------------------------

test('offline after one visit, the Rechner still answers', async (t) => {
  const context = await browser.createBrowserContext();
  const tab = await openRechner('?at=1:30&c=750', { context });
  const worker = await tab.evaluate(() => 'serviceWorker' in navigator &&
    navigator.serviceWorker.getRegistration().then((registration) => Boolean(registration)));
  if (!worker) {
    t.skip('this build of the page has no service worker');
    await closeTab(tab);
    await context.close();
    return;
  }
  await tab.evaluate(() => navigator.serviceWorker.ready);
  await tab.setOfflineMode(true);
  await tab.reload();
  await tab.waitForFunction(() => document.getElementById('rechner').dataset.state === 'answered',
    { timeout: 15000 });
  assertSameTable(await readResult(tab), ['--at', '1:30', '-c', '750'], 'offline');
  await closeTab(tab);
  await context.close();
});
