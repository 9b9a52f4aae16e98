// What the browser test and the measurement script share: a static server on 127.0.0.1 for the
// built page, Debian's Chromium under playwright-core, the key scripts typed as real key events,
// the canvas read back, and keypaint-replay's pictures to hold it against.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

export const Width = 640;
export const Height = 480;
export const ChromiumBinary = '/usr/lib/chromium/chromium';

const ContentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves `root` on a free port of 127.0.0.1 (or on `port`) until close() is called. Nothing is
// cacheable unless `cacheable`, when the browser may keep every file for an hour, as a server
// that sets a max-age lets it.
export async function serve(root, port = 0, { cacheable = false } = {}) {
  const server = http.createServer((request, response) => {
    let file = path.join(root, path.normalize(decodeURIComponent(new URL(request.url, 'http://h').pathname)));
    if (file.endsWith(path.sep)) file += 'index.html';
    if (!file.startsWith(root)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': ContentTypes[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': cacheable ? 'max-age=3600' : 'no-store',
      });
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    // A browser keeps its connections open for a minute; they are not waited for.
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

// The real Chromium binary (the /usr/bin/chromium wrapper script prints a warning), headless,
// in a fresh profile (or in `keptProfile`, which close() leaves for the next launch), with
// nothing that talks to the network on its own.
export async function launch(extraArgs = [], keptProfile = null) {
  if (!fs.existsSync(ChromiumBinary)) throw new Error(`${ChromiumBinary} is missing: run scripts/setup.sh --test`);
  const profile = keptProfile || fs.mkdtempSync(path.join(os.tmpdir(), 'keypaint-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: ChromiumBinary,
    headless: true,
    chromiumSandbox: process.getuid() !== 0,
    acceptDownloads: true,
    viewport: { width: 1280, height: 1010 },
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', ...extraArgs],
  });
  return {
    context,
    profile,
    close: async () => {
      await context.close();
      if (!keptProfile) fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Key script words (as keypaint-replay reads them) to playwright's key names.
const Names = {
  Esc: 'Escape', Enter: 'Enter', Tab: 'Tab', Space: 'Space', Backspace: 'Backspace',
  Insert: 'Insert', Delete: 'Delete', Home: 'Home', End: 'End', PgUp: 'PageUp', PgDn: 'PageDown',
  Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight', Break: 'Pause',
  Minus: 'Minus', Equals: 'Equal', KpPlus: 'NumpadAdd', KpMinus: 'NumpadSubtract',
  KpPeriod: 'NumpadDecimal', KpStar: 'NumpadMultiply', KpSlash: 'NumpadDivide',
  KpEnter: 'NumpadEnter', PrintScreen: 'PrintScreen',
};
const Modifiers = { 'Shift-': 'Shift+', 'Ctrl-': 'Control+', 'Alt-': 'Alt+' };

function keyFor(word) {
  let prefix = '';
  for (;;) {
    const m = Object.keys(Modifiers).find((p) => word.startsWith(p) && word.length > p.length);
    if (!m) break;
    prefix += Modifiers[m];
    word = word.slice(m.length);
  }
  let key;
  if (word.length === 1) key = word;
  else if (Names[word]) key = Names[word];
  else if (/^F([1-9]|1[0-2])$/.test(word)) key = word;
  else if (/^Kp[0-9]$/.test(word)) key = 'Numpad' + word.slice(2);
  else throw new Error(`the test cannot type the key script word '${word}'`);
  // With Ctrl or Alt a letter is a place, as the table has it: Control+KeyB, not Control+B.
  if (prefix && /^[a-zA-Z]$/.test(key)) key = 'Key' + key.toUpperCase();
  return prefix + key;
}

// A key script's keys, and the milliseconds it waits after its last key. A word may carry a
// repeat count (Right*16). The test types every key at once: a wait between keys changes when
// a key comes, not what the program makes of it (its key reads wait for the key), so only the
// waits at the end, which decide where the run stops, count.
export function parseScript(text) {
  const keys = [];
  let endWait = 0;
  for (const line of text.split('\n')) {
    for (const raw of line.replace(/#.*/, '').split(/\s+/).filter(Boolean)) {
      const [word, count] = raw.length > 1 && /\*\d+$/.test(raw) ? raw.split(/\*(?=\d+$)/) : [raw, '1'];
      if (word.startsWith('wait:')) {
        endWait += Number(word.slice(5)) * Number(count);
        continue;
      }
      endWait = 0;
      for (let i = 0; i < Number(count); i++) keys.push(keyFor(word));
    }
  }
  return { keys, endWait };
}

// The same script with its repeat counts written out, for a keypaint-replay that reads none.
export function expandRepeats(text) {
  return text.replace(/(^|\s)([^\s#]+)\*(\d+)(?=\s|$)/g, (_, space, word, count) =>
    space + Array(Number(count)).fill(word).join(' '));
}

// The canvas's pixels as RGB bytes, read in the page.
export async function canvasRgb(page) {
  const base64 = await page.evaluate(() => {
    const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data;
    let s = '';
    for (let i = 0; i < data.length; i += 4) s += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return btoa(s);
  });
  return Buffer.from(base64, 'base64');
}

// keypaint-replay's final screen for these scripts, as RGB bytes.
export function replayRgb(replay, scripts, workDir) {
  const file = path.join(workDir, `replay-${process.pid}-${Date.now()}.ppm`);
  execFileSync(replay, ['--screen', file, ...scripts], { cwd: path.dirname(replay), stdio: ['ignore', 'ignore', 'inherit'] });
  const ppm = fs.readFileSync(file);
  fs.rmSync(file);
  const header = ppm.toString('latin1', 0, 20).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  if (!header || Number(header[1]) !== Width || Number(header[2]) !== Height) throw new Error('not a 640x480 PPM');
  return ppm.subarray(header[0].length);
}

// How many pixels differ, and where the first one is.
export function compareRgb(a, b) {
  let differing = 0;
  let first = null;
  for (let i = 0; i < Width * Height; i++) {
    if (a[i * 3] !== b[i * 3] || a[i * 3 + 1] !== b[i * 3 + 1] || a[i * 3 + 2] !== b[i * 3 + 2]) {
      if (first === null) first = { x: i % Width, y: Math.floor(i / Width) };
      differing++;
    }
  }
  return { differing, first };
}

// Opens the page at `address` (null: reloads it) and waits until the program waits for a key (a
// kept session or a link has been replayed by then), or shows the splash of a new picture.
export async function openWaiting(page, address) {
  if (address === null) await page.reload();
  else await page.goto(address);
  await waitReady(page);
}
export async function waitReady(page) {
  await page.waitForFunction(() => window.KP && KP.store && !document.getElementById('screen').hidden &&
    ((KP.test && KP.test.waiting) || KP.store.current().keys === 0), null, { timeout: 30000 });
}

// Types keys (playwright's names) and waits until the page has kept all of them.
export async function typeKept(page, keys) {
  const before = await page.evaluate(() => KP.store.current().keys);
  for (const key of keys) await page.keyboard.press(key);
  await page.waitForFunction((n) => KP.store.current().keys >= n && (!KP.test || KP.test.waiting), before + keys.length,
    { timeout: 30000 });
}

// Types a key script's keys while the page holds them back, then lets the program take them
// and stops it where keypaint-replay's run of the same script ends.
export async function playScript(page, url, scriptText) {
  const { keys, endWait } = parseScript(scriptText);
  await page.goto(url + '?test&hold&new');
  await page.waitForFunction(() => window.KP && !document.getElementById('screen').hidden);
  for (const key of keys) await page.keyboard.press(key);
  await page.evaluate((ms) => KP.test.finish(ms), endWait);
  await page.waitForFunction(() => KP.test.stopped, null, { timeout: 30000 });
}
