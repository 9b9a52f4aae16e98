// The web page in a real browser: Debian's Chromium, headless, typing real key events into the
// built page and reading its canvas back. The pictures are held against keypaint-replay's for
// the same keys, so the page is checked to be the same program, pixel for pixel. With --firefox
// the checks marked for it run in Debian's Firefox ESR instead: drawing, the keys the page takes
// from the browser, a reload, undo and share links, where the two browsers' engines differ most.
//
// node web_test.mjs SITE_DIR KEYPAINT_REPLAY DOCS_DIR [--firefox]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {
  Width, Height, serve, launch, parseScript, expandRepeats, canvasRgb, replayRgb, compareRgb, playScript,
  openWaiting, waitReady,
} from './harness.mjs';
import { addSessionChecks } from './sessions_test.mjs';
import { addPictureChecks } from './picture_test.mjs';
import { addAppChecks } from './app_test.mjs';
import { addTouchChecks } from './touch_test.mjs';
import { addGamepadChecks } from './gamepad_test.mjs';
import { addA11yChecks, watchPolicy } from './a11y_test.mjs';
import { addHistoryChecks } from './history_test.mjs';
import { addShareChecks } from './share_test.mjs';
import { launchFirefox } from './firefox.mjs';

const [site, replay, docs] = process.argv.slice(2, 5).map((p) => path.resolve(p));
const inFirefox = process.argv[5] === '--firefox';
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'keypaint-web-test-'));
const FailureLines = 'Program terminated!  Either the driver is not in this\n' +
  "directory, or you don't have a vga monitor.\n";

const checks = [];
function check(name, run, { firefox = false } = {}) { checks.push({ name, run, firefox }); }
function expect(condition, message) { if (!condition) throw new Error(message); }
function expectSamePicture(canvas, scripts) {
  const { differing, first } = compareRgb(canvas, replayRgb(replay, scripts, work));
  expect(differing === 0, `${differing} pixels differ from keypaint-replay's, the first at ` +
    (first ? `(${first.x}, ${first.y})` : '-'));
}
function scriptFile(name, text) {
  const file = path.join(work, name);
  fs.writeFileSync(file, expandRepeats(text));
  return file;
}
// Types a script into a fresh page and compares the canvas where the replay of it ends.
async function samePictureAsReplay(page, url, files) {
  await playScript(page, url, files.map((f) => fs.readFileSync(f, 'utf8')).join('\n'));
  expectSamePicture(await canvasRgb(page), files);
}
const bytesOf = (page) => page.evaluate(() => KP.test.bytes);

const server = await serve(site);
// The browser the checks run in, and start again or beside it, in `keptProfile` or a fresh one.
const launchBrowser = (keptProfile = null) => (inFirefox ? launchFirefox(keptProfile) : launch([], keptProfile));
const browser = await launchBrowser();
const page = await browser.context.newPage();
const pageErrors = [];
page.on('pageerror', (e) => pageErrors.push(String(e)));
page.on('crash', () => pageErrors.push('the page crashed'));
page.on('console', (m) => {
  if (m.type() !== 'error') return;
  console.log('    console: ' + m.text());
  if (m.text().startsWith('keypaint-test: content security policy broken')) pageErrors.push(m.text());
});
await page.addInitScript(watchPolicy);

// The README's key scripts, as the pictures target replays them.
for (const [picture, scripts, firefox] of [['splash', ['splash'], true],
  ['drawing', ['drawing'], true], ['help', ['drawing', 'help']], ['quit', ['drawing', 'quit']]]) {
  check(`docs/${picture}: the canvas equals keypaint-replay's picture`, () =>
    samePictureAsReplay(page, server.url, scripts.map((s) => path.join(docs, `${s}.keys`))), { firefox });
}

check('the splash is drawn, beeps 800 Hz once a second later for 20 ms, and waits', async () => {
  await page.goto(server.url + '?test&new');
  await page.waitForFunction(() => KP.test.tones.length >= 2, null, { timeout: 5000 });
  await page.waitForTimeout(100);
  const t = await page.evaluate(() => KP.test);
  const [on, off] = t.tones;
  expect(t.tones.length === 2 && on.hz === 800 && off.hz === 0, `tones ${JSON.stringify(t.tones)}`);
  const afterSplash = on.t - t.presents[0];
  // Generous bounds: a loaded machine may be late, never early (the splash is timed once it is
  // on the canvas, a little after its delay began).
  expect(afterSplash >= 990 && afterSplash < 1500, `the beep came ${afterSplash} ms after the splash`);
  expect(off.t - on.t >= 19.5 && off.t - on.t < 40, `the beep lasted ${off.t - on.t} ms`);
  expect(t.bytes.length === 0, 'nothing was read yet');
  const splash = scriptFile('splash-only.keys', 'wait:1500');
  expectSamePicture(await canvasRgb(page), [splash]);
});

check('the first key brings up the help panel, and turns the sound on', async () => {
  // Waited for without a question to the page: playwright's questions count as gestures.
  const beepOver = page.waitForEvent('console', (m) => m.text() === 'keypaint-test: tone 0');
  await page.goto(server.url + '?test&new');
  await beepOver;
  const before = await page.evaluate(() => KP.test.audioState());
  await page.keyboard.press('Space');
  await page.evaluate(() => KP.test.finish(0));
  await page.waitForFunction(() => KP.test.stopped);
  expect(before === 'suspended', `the sound was ${before} before any key (autoplay is blocked)`);
  // The key asks the context to resume, which the browser does a moment later.
  await page.waitForFunction(() => KP.test.audioState() === 'running', null, { timeout: 5000 }).catch(() => {});
  const after = await page.evaluate(() => KP.test.audioState());
  expect(after === 'running', `the sound is ${after} after the first key`);
  expectSamePicture(await canvasRgb(page), [scriptFile('space.keys', 'Space')]);
});

check('strokes in several colours, widths and styles; F2 backgrounds; the help window and its key', () =>
  samePictureAsReplay(page, server.url, [scriptFile('strokes.keys', `
    Space r r F5*20 Right*40 g g F4 Down*30 Ctrl-B Ctrl-B F4 F5*30 Left*25 y y Shift-F4
    Shift-F5*10 PgDn*12 F6 Up*20 F6 F2 F2 F2 w w F7 Backspace F7 End*15 F2 F2
    F1 x Home*8 c c F10 Right*9 F10 = = + + Down*5 Alt-Minus Up*3 ; x Delete p p Right*3`)]), { firefox: true });

check("the help window's stars reach the canvas at the page's frames, with no key typed", async () => {
  await page.goto(server.url + '?test&new');
  await page.waitForFunction(() => KP.test.tones.length >= 2, null, { timeout: 5000 });
  await page.keyboard.press('Space');
  await page.waitForFunction(() => KP.test.waiting);
  await page.keyboard.press('F1');
  await page.waitForFunction(() => !KP.test.waiting);
  await page.evaluate(() => { KP.test.presents = []; });
  // Only a display frame puts a delay's picture on the canvas: the program reads no key meanwhile.
  await page.waitForFunction(() => KP.test.presents.length >= 20, null, { timeout: 5000 });
  expect((await bytesOf(page)).length === 3, 'only Space and F1 were read');
});

check('a burst of hundreds of keys typed while the program is busy is read whole, in order', async () => {
  const text = 'Space F4 F5*150 ' + 'Right Down '.repeat(90) + 'Left*120 Up*60';
  const { keys } = parseScript(text);
  await page.goto(server.url + '?test&new');
  await page.waitForFunction(() => !document.getElementById('screen').hidden);
  // Typed during the splash's first second, then into dotted bands 300 pixels wide.
  for (const key of keys) await page.keyboard.press(key);
  await page.evaluate(() => KP.test.finish(0));
  await page.waitForFunction(() => KP.test.stopped, null, { timeout: 30000 });
  const expected = [0x20, 0, 0x3E, ...Array(150).fill([0, 0x3F]).flat(),
    ...Array(90).fill([0, 0x4D, 0, 0x50]).flat(), ...Array(120).fill([0, 0x4B]).flat(),
    ...Array(60).fill([0, 0x48]).flat()];
  const read = await bytesOf(page);
  expect(keys.length > 500, 'a burst of several hundred keys');
  expect(JSON.stringify(read) === JSON.stringify(expected),
    `read ${read.length} bytes, expected ${expected.length}; first difference at ` +
    read.findIndex((b, i) => b !== expected[i]));
  expectSamePicture(await canvasRgb(page), [scriptFile('burst.keys', text)]);
});

check("the browser's own meaning of the program's keys is blocked; F11, F12 and Tab stay the browser's", async () => {
  await page.goto(server.url + '?test&new');
  await page.waitForFunction(() => !document.getElementById('screen').hidden);
  await page.evaluate(() => {
    window.seen = [];
    window.addEventListener('keydown', (e) => window.seen.push([e.code, e.defaultPrevented]));
    window.stillHere = true;
  });
  const blocked = ['F1', 'F5', 'Control+KeyR', 'Control+KeyP', 'Control+KeyB', 'Control+KeyG',
    'Backspace', 'ArrowDown', 'PageDown', 'PageUp', 'Space', 'Alt+KeyF', 'Slash', 'Quote'];
  // Tab last: it takes the focus away from the canvas, and the keys after it with it.
  for (const key of [...blocked, 'F11', 'F12', 'Tab']) await page.keyboard.press(key);
  // Ctrl and Shift alone are the browser's too; Alt alone is blocked (it opens menus).
  const theBrowsers = ['F11', 'F12', 'Tab', 'ControlLeft', 'ShiftLeft'];
  const seen = await page.evaluate(() => window.seen);
  const wrong = seen.filter(([code, prevented]) => prevented === theBrowsers.includes(code));
  expect(seen.length === blocked.length + 3 + 5, `saw ${seen.length} key events`);
  expect(wrong.length === 0, `wrongly handled: ${JSON.stringify(wrong)}`);
  expect(await page.evaluate(() => window.stillHere === true), 'the page was reloaded');
}, { firefox: true });

check('Save picture downloads keypaint-YYYY-MM-DD-HHMMSS.png with the picture in 16 colours', async () => {
  const text = 'Space n n F5*12 Right*30 Down*20 F2 F2 F2';
  await playScript(page, server.url, text);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  expect(/^keypaint-\d{4}-\d\d-\d\d-\d{6}\.png$/.test(download.suggestedFilename()),
    `named ${download.suggestedFilename()}`);
  const file = path.join(work, 'saved.png');
  await download.saveAs(file);
  const rgb = decodePalettePng(fs.readFileSync(file));
  const { differing } = compareRgb(rgb, replayRgb(replay, [scriptFile('saved.keys', text)], work));
  expect(differing === 0, `${differing} pixels of the saved picture differ from keypaint-replay's`);
});

check('ESC Y ends the program and the page says so; a reload opens it before the ESC, the link a new picture', async () => {
  await page.goto(server.url + '?test&new');
  await page.waitForFunction(() => !document.getElementById('screen').hidden);
  for (const key of ['Space', 'Escape', 'y']) await page.keyboard.press(key);
  await page.waitForFunction(() => KP.test.ended !== null, null, { timeout: 5000 });
  const state = await page.evaluate(() => ({
    ended: KP.test.ended,
    canvas: document.getElementById('screen').hidden,
    line: document.getElementById('ended').innerText,
    again: !!document.querySelector('#ended a'),
  }));
  expect(state.ended === 0, `exit code ${state.ended}`);
  expect(state.canvas, 'the canvas is still shown');
  expect(state.line.startsWith('keypaint has ended') && state.again, `the page says "${state.line}"`);
  const ended = await page.evaluate(() => KP.store.current().id);
  await openWaiting(page, null);
  expect(await page.evaluate(() => KP.store.current().id) === ended, 'the reload opened another session');
  expectSamePicture(await canvasRgb(page), [scriptFile('space.keys', 'Space')]);
  for (const key of ['Escape', 'y']) await page.keyboard.press(key);
  await page.waitForFunction(() => KP.test.ended !== null, null, { timeout: 5000 });
  await page.click('#again');
  await waitReady(page);
  expect(await page.evaluate(() => KP.store.current().keys === 0), 'the link opened no new picture');
});

check("without a valid driver file the page shows the program's two failure lines", async () => {
  for (const driver of [null, 'not a driver\n']) {
    const copy = fs.mkdtempSync(path.join(work, 'site-'));
    for (const f of fs.readdirSync(site)) if (f !== 'vga.drv') fs.copyFileSync(path.join(site, f), path.join(copy, f));
    if (driver) fs.writeFileSync(path.join(copy, 'vga.drv'), driver);
    const other = await serve(copy);
    try {
      await page.goto(other.url + '?test&new');
      await page.waitForFunction(() => KP.test.ended !== null, null, { timeout: 5000 });
      const state = await page.evaluate(() => ({
        text: document.getElementById('terminal').textContent,
        canvas: document.getElementById('screen').hidden,
        ended: KP.test.ended,
        said: KP.test.said,
      }));
      expect(state.text === FailureLines, `the page shows ${JSON.stringify(state.text)}`);
      // The lines are read out where they stand; no window was shown to be spoken of.
      expect(state.said.every((s) => s.startsWith('keypaint has ended.')), `the live region said ${JSON.stringify(state.said)}`);
      expect(state.canvas && state.ended === 0, 'no canvas, exit code 0');
    } finally {
      await other.close();
    }
  }
});

addSessionChecks({ check, expect, expectSamePicture, scriptFile, server, page, launch: launchBrowser, replay, work });
addPictureChecks({ check, expect, expectSamePicture, scriptFile, server, page, replay, work });
addAppChecks({ check, expect, expectSamePicture, scriptFile, server, page, launch: launchBrowser, site,
  source: path.dirname(docs), work });
const closeTouch = addTouchChecks({ check, expect, expectSamePicture, scriptFile, server, page, inFirefox });
addGamepadChecks({ check, expect, expectSamePicture, server, context: browser.context, work });
addA11yChecks({ check, expect, server, page, inFirefox, pageErrors });
addHistoryChecks({ check, expect, server, page, replay, work, inFirefox });
addShareChecks({ check, expect, server });

// The PNG the page saves, decoded: 4-bit palette rows without filtering, as the page writes
// them (anything else is a failure here).
function decodePalettePng(png) {
  let at = 8;
  let header = null;
  let palette = null;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') header = body;
    if (type === 'PLTE') palette = body;
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  expect(header && header.readUInt32BE(0) === Width && header.readUInt32BE(4) === Height &&
    header[8] === 4 && header[9] === 3, 'a 640x480 PNG of 4-bit palette colours');
  expect(palette && palette.length === 48, 'a palette of 16 colours');
  const raw = zlib.inflateSync(Buffer.concat(data));
  const rgb = Buffer.alloc(Width * Height * 3);
  for (let y = 0; y < Height; y++) {
    const row = y * (Width / 2 + 1);
    expect(raw[row] === 0, 'rows without filtering');
    for (let x = 0; x < Width; x++) {
      const byte = raw[row + 1 + (x >> 1)];
      const index = x & 1 ? byte & 15 : byte >> 4;
      palette.copy(rgb, (y * Width + x) * 3, index * 3, index * 3 + 3);
    }
  }
  return rgb;
}

// KEYPAINT_WEB_ONLY=REGEX runs only the checks whose names match it (in Firefox too, beyond the
// few it runs by default).
const only = process.env.KEYPAINT_WEB_ONLY;
const selected = only ? checks.filter((c) => new RegExp(only).test(c.name))
  : checks.filter((c) => !inFirefox || c.firefox);
let failed = 0;
for (const { name, run } of selected) {
  const started = Date.now();
  try {
    // A page that threw would only time out in every later check.
    expect(pageErrors.length === 0, `the page threw: ${pageErrors.join('; ')}`);
    await run();
    console.log(`ok - ${name} (${Date.now() - started} ms)`);
  } catch (error) {
    failed++;
    console.log(`not ok - ${name}\n    ${error.message}`);
  }
}
await closeTouch();
// What the last check left counts too.
const leftOver = pageErrors.length > 0;
if (leftOver) console.log(`not ok - after the last check, the page threw: ${pageErrors.join('; ')}`);
await browser.close();
await server.close();
fs.rmSync(work, { recursive: true, force: true });
console.log(`${selected.length - failed} passed, ${failed + (leftOver ? 1 : 0)} failed`);
process.exit(failed || leftOver ? 1 : 0);
