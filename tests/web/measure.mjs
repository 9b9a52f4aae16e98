// The web page's figures for the README, measured in Debian's Chromium on this machine: load to
// splash drawn on a first visit in a fresh profile (at full speed and with the CPU slowed four
// times) and on a visit with nothing kept by the service worker, the bytes the page downloads,
// the CPU the page costs while it waits, the beep's length, the delays' accuracy, and how long a
// tap on the touch pad takes to its pixels on the canvas. A measurement, never a test: it prints
// and fails nothing.
//
// node measure.mjs SITE_DIR
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';
import { ChromiumBinary, serve, launch } from './harness.mjs';

const site = path.resolve(process.argv[2]);
const Loads = 10;
const IdleSeconds = 10;

const median = (v) => { const s = [...v].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const range = (v) => `${Math.min(...v).toFixed(1)}–${Math.max(...v).toFixed(1)}`;

// CPU seconds of every process of this browser (browser, renderer, GPU, audio, network).
function browserCpuSeconds(profile) {
  const tick = 100;  // USER_HZ on Linux
  let total = 0;
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1').includes(profile)) continue;
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'latin1').split(') ')[1].split(' ');
      total += (Number(fields[11]) + Number(fields[12])) / tick;
    } catch {
      // the process ended meanwhile
    }
  }
  return total;
}

const server = await serve(site);

// A first visit as a new visitor makes it: the browser is up, in a profile that has never seen
// the page (no service worker, no HTTP cache, no IndexedDB to open, which the visit creates),
// and the CPU slowed `slowdown` times by DevTools, as a mid-range phone is.
async function firstVisits(slowdown) {
  const times = [];
  for (let i = 0; i < Loads; i++) {
    const fresh = await launch();
    const p = await fresh.context.newPage();
    await p.goto('about:blank');
    if (slowdown > 1) {
      const devtools = await fresh.context.newCDPSession(p);
      await devtools.send('Emulation.setCPUThrottlingRate', { rate: slowdown });
    }
    await p.goto(server.url + '?test');
    await p.waitForFunction(() => KP.test.presents.length > 0, null, { timeout: 10000 });
    times.push(await p.evaluate(() => KP.test.presents[0]));
    await fresh.close();
  }
  return times;
}
const freshSplash = await firstVisits(1);
const slowSplash = await firstVisits(4);

const browser = await launch(['--autoplay-policy=no-user-gesture-required']);
const profile = browser.profile;
const page = await browser.context.newPage();
await page.goto(server.url + '?test&new');  // the browser is up and has seen the page once
await page.waitForFunction(() => KP.test.presents.length > 0);

const splash = [];
const beep = [];
const beepAudio = [];
const beepAfter = [];
const bytes = {};
for (let i = 0; i < Loads; i++) {
  const sizes = {};
  const listener = async (response) => {
    const body = await response.body().catch(() => null);
    if (body) sizes[new URL(response.url()).pathname] = body.length;
  };
  page.on('response', listener);
  // A first visit: nothing kept by the page's service worker.
  await page.evaluate(async () => {
    for (const r of await navigator.serviceWorker.getRegistrations()) await r.unregister();
    for (const k of await caches.keys()) await caches.delete(k);
  });
  await page.goto(server.url + '?test&new');
  await page.waitForFunction(() => KP.test.tones.length >= 2, null, { timeout: 10000 });
  page.off('response', listener);
  const t = await page.evaluate(() => KP.test);
  splash.push(t.presents[0]);
  beepAfter.push(t.tones[0].t - t.presents[0]);
  beep.push(t.tones[1].t - t.tones[0].t);
  if (t.tones[1].audioLength) beepAudio.push(t.tones[1].audioLength);
  Object.assign(bytes, sizes);
}

let raw = 0;
let gzip = 0;
for (const name of Object.keys(bytes)) {
  const file = path.join(site, name === '/' ? 'index.html' : name);
  const data = fs.readFileSync(file);
  raw += data.length;
  gzip += zlib.gzipSync(data, { level: 9 }).length;
}

// The page's main thread (where the program runs) by DevTools' task time, and every process of
// the browser by the kernel's count, which an empty page sets the floor for.
const devtools = await browser.context.newCDPSession(page);
await devtools.send('Performance.enable');
async function taskSeconds() {
  const { metrics } = await devtools.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value;
}
async function cpuWhile(what, seconds) {
  const before = browserCpuSeconds(profile);
  const tasksBefore = await taskSeconds();
  const started = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const wall = (Date.now() - started) / 1000;
  const used = browserCpuSeconds(profile) - before;
  const tasks = (await taskSeconds()) - tasksBefore;
  return `${what}: the page's thread ${(100 * tasks / wall).toFixed(2)} %, ` +
    `the whole browser ${(100 * used / wall).toFixed(1)} % of a core`;
}

// An empty page, the splash waiting for a key, the panel waiting for one, the help window.
await page.goto('about:blank');
const blankCpu = await cpuWhile('an empty page', IdleSeconds);
await page.goto(server.url + '?test&new');
await page.waitForFunction(() => KP.test.tones.length >= 2);
const splashCpu = await cpuWhile('splash waiting for a key', IdleSeconds);
await page.keyboard.press('Space');
await page.waitForTimeout(300);
const idleCpu = await cpuWhile('waiting for a key', IdleSeconds);
await page.keyboard.press('F1');
await page.waitForTimeout(300);
// (The page keeps the first 1000 delays and presents, so both lists start again here.)
await page.evaluate(() => { KP.test.delays = []; KP.test.presents = []; });
const helpCpu = await cpuWhile('help window open', IdleSeconds);
// The help window's stars: a stroke after every 10 ms delay, each delay timed from the program's
// call to its waking up; the canvas is drawn at the page's display frames meanwhile.
const { delays, presents } = await page.evaluate(() => ({
  delays: KP.test.delays.filter((d) => d.asked === 10).slice(0, 200).map((d) => d.took),
  presents: KP.test.presents.length,
}));

// A tap on the touch pad's Right, on a 360x640 phone, with the pen down: from the browser's
// pointerdown to the canvas drawn with the stroke, as the page's test hook times both.
const Taps = 20;
const phone = await chromium.launch({
  executablePath: ChromiumBinary, headless: true, chromiumSandbox: process.getuid() !== 0,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'],
});
const touch = await phone.newContext({ viewport: { width: 360, height: 640 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
const tapPage = await touch.newPage();
await tapPage.goto(server.url + '?test&new');
await tapPage.waitForFunction(() => KP.test.tones.length >= 2 && !document.getElementById('pad').hidden);
const finger = await touch.newCDPSession(tapPage);
const touchAt = async (type, [x, y]) => finger.send('Input.dispatchTouchEvent', {
  type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 0, radiusX: 4, radiusY: 4, force: 1 }] });
const centreOf = async (selector) => {
  const r = await tapPage.locator(selector).boundingBox();
  return [r.x + r.width / 2, r.y + r.height / 2];
};
await touchAt('touchStart', await centreOf('#screen'));  // past the splash
await touchAt('touchEnd', [0, 0]);
await tapPage.waitForFunction(() => KP.test.waiting && KP.programPhase === 1, null, { timeout: 10000 });
await tapPage.evaluate(() => {
  KP.test.presents = [];  // the page keeps the first 1000
  window.tapTimes = [];
  document.addEventListener('pointerdown', () => window.tapTimes.push(performance.now()), true);
});
const right = await centreOf('#pad [data-key="right"]');
const tapLatency = [];
for (let i = 0; i < Taps; i++) {
  await tapPage.waitForTimeout(100);
  const presentsBefore = await tapPage.evaluate(() => KP.test.presents.length);
  await touchAt('touchStart', right);
  await touchAt('touchEnd', right);
  await tapPage.waitForFunction((n) => KP.test.presents.length > n && KP.test.waiting, presentsBefore);
  tapLatency.push(await tapPage.evaluate((n) => KP.test.presents[n] - window.tapTimes[window.tapTimes.length - 1], presentsBefore));
}
await phone.close();

console.log(`a tap on the pad to its stroke on the canvas (${Taps}): median ${median(tapLatency).toFixed(1)} ms, ${range(tapLatency)} ms`);
console.log(`first visit in a fresh profile to splash drawn (median of ${Loads}): ${median(freshSplash).toFixed(1)} ms (${range(freshSplash)})`);
console.log(`the same with the CPU slowed 4 times (median of ${Loads}): ${median(slowSplash).toFixed(1)} ms (${range(slowSplash)})`);
console.log(`page load to splash drawn, service worker's files dropped (median of ${Loads}): ${median(splash).toFixed(1)} ms (${range(splash)})`);
console.log(`downloads: ${Object.keys(bytes).length} files, ${(raw / 1024).toFixed(0)} KiB, ${(gzip / 1024).toFixed(0)} KiB gzip -9`);
for (const [name, size] of Object.entries(bytes)) console.log(`  ${name} ${size}`);
console.log(`beep after the splash: ${range(beepAfter)} ms`);
console.log(`beep length between the program's calls: ${range(beep)} ms; on the audio clock ${beepAudio.length ? range(beepAudio) : '-'} ms`);
console.log(`10 ms delays of the help window's stars (${delays.length}): median ${median(delays).toFixed(2)} ms, ${range(delays)} ms`);
console.log(`the help window's pictures put on the canvas: ${(presents / IdleSeconds).toFixed(0)} a second`);
console.log(blankCpu);
console.log(splashCpu);
console.log(idleCpu);
console.log(helpCpu);
await browser.close();
await server.close();
