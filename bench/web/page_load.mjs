// How the built page loads up to its first prompt, in Debian's Chromium: the bytes that come over
// the network (gzip, as bench/web/serve.mjs serves them), how many round trips depend on each
// other (the page, then what the page names, then what a script asks for), and the time from the
// start of the load to the program's first wait for a key (the page's data-first-prompt), without
// throttling and on the Fast 3G profile of the DevTools. Each load is a fresh browser context
// with the cache off, so nothing comes from an earlier load or a service worker.
//
// Usage: node bench/web/page_load.mjs [PAGE_DIR...]   (default build/web/page)
// Environment: CHROMIUM (default /usr/bin/chromium), LOADS (unthrottled loads, default 9; a third
// as many throttled ones).
import puppeteer, { PredefinedNetworkConditions } from 'puppeteer-core';
import { serve } from './serve.mjs';

const dirs = process.argv.length > 2 ? process.argv.slice(2) : ['build/web/page'];
const chromium = process.env.CHROMIUM ?? '/usr/bin/chromium';
const loads = Number(process.env.LOADS ?? 9);

// One load: the requests up to the first prompt, each with its bytes on the wire and its depth
// in the chain of round trips (1 the page itself), and the time of the first prompt.
async function load(browser, origin, conditions) {
  const context = await browser.createBrowserContext();
  const tab = await context.newPage();
  await tab.setCacheEnabled(false);
  if (conditions) await tab.emulateNetworkConditions(conditions);
  const cdp = await tab.createCDPSession();
  await cdp.send('Network.enable');
  const requests = new Map(); // requestId -> { url, initiator, bytes }
  cdp.on('Network.requestWillBeSent', ({ requestId, request, initiator }) => {
    requests.set(requestId, { url: request.url, initiator, bytes: 0, body: 0, network: false });
  });
  cdp.on('Network.responseReceived', ({ requestId, response }) => {
    const entry = requests.get(requestId);
    if (entry) entry.body = Number(response.headers['Content-Length'] ?? 0);
  });
  cdp.on('Network.loadingFinished', ({ requestId, encodedDataLength }) => {
    const entry = requests.get(requestId);
    if (entry) Object.assign(entry, { bytes: encodedDataLength, network: encodedDataLength > 0 });
  });
  await tab.goto(origin + '/', { timeout: 120000 });
  await tab.waitForFunction(() => document.body.dataset.firstPrompt, { timeout: 120000 });
  const firstPrompt = Number(await tab.evaluate(() => document.body.dataset.firstPrompt));
  await context.close();

  const byUrl = new Map([...requests.values()].filter((r) => r.network).map((r) => [r.url, r]));
  const depth = (entry) => {
    const initiator = entry.initiator;
    const from =
      initiator.type === 'parser' || initiator.type === 'preload'
        ? initiator.url
        : initiator.stack?.callFrames?.[0]?.url;
    const parent = from && byUrl.get(from);
    return parent && parent !== entry ? depth(parent) + 1 : 1;
  };
  const files = [...byUrl.values()].map((r) => ({
    name: r.url.slice(origin.length + 1) || 'index.html',
    bytes: r.bytes,
    body: r.body,
    depth: depth(r),
  }));
  return { files, firstPrompt };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
console.log(`browser: ${await browser.version()}`);
try {
  for (const dir of dirs) {
    const server = await serve(dir);
    try {
      const plain = [];
      for (let i = 0; i < loads; i++) plain.push(await load(browser, server.origin));
      const slow = [];
      const fast3g = PredefinedNetworkConditions['Fast 3G'];
      for (let i = 0; i < Math.max(1, Math.round(loads / 3)); i++) {
        slow.push(await load(browser, server.origin, fast3g));
      }
      const { files } = plain[0];
      const total = files.reduce((sum, file) => sum + file.bytes, 0);
      const bodies = files.reduce((sum, file) => sum + file.body, 0);
      const roundTrips = Math.max(...files.map((file) => file.depth));
      console.log(`\n${dir}`);
      for (const file of files) {
        console.log(`  ${file.name.padEnd(24)} ${String(file.body).padStart(7)} B ` +
          `(${String(file.bytes).padStart(7)} B with headers)  round trip ${file.depth}`);
      }
      console.log(`  up to the first prompt: ${files.length} files, ${bodies} B compressed ` +
        `(${(bodies / 1024).toFixed(1)} KiB), ${total} B over the network with the headers, ` +
        `${roundTrips} dependent round trips`);
      const times = (runs) => runs.map((run) => run.firstPrompt);
      const range = (runs) => `${Math.min(...times(runs))}-${Math.max(...times(runs))}`;
      console.log(`  first prompt, unthrottled: median ${median(times(plain))} ms ` +
        `(${plain.length} loads, ${range(plain)} ms)`);
      console.log(`  first prompt, Fast 3G:     median ${median(times(slow))} ms ` +
        `(${slow.length} loads, ${range(slow)} ms)`);
    } finally {
      await server.close();
    }
  }
} finally {
  await browser.close();
}
