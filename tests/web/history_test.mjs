// The page's history slider and its print view in a real browser: every moment the slider shows
// over the canvas is keypaint-replay's picture of the keys up to it, live as it is dragged and
// said as it rests, while the program's own picture and keys stay as they were; letting go puts
// the picture back; "Draw from here" opens a new session of the keys up to the moment, which says
// where it came from, and whose time-lapse plays them from their beginning, and keeps the
// original whole. Printed, the picture alone fills the page.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { openWaiting, waitReady, typeKept, canvasRgb, compareRgb, replayRgb } from './harness.mjs';

export function addHistoryChecks({ check, expect, server, page, replay, work, inFirefox }) {
  const fresh = server.url + '?test&new';
  const kept = (p) => p.evaluate(() => KP.store.current());
  const strokes = ['Space', 'r', 'r', ...Array(30).fill('ArrowRight'), ...Array(20).fill('ArrowDown'), 'b', 'b',
    ...Array(15).fill('ArrowLeft')];
  const words = ['Space', 'r', 'r', ...Array(30).fill('Right'), ...Array(20).fill('Down'), 'b', 'b',
    ...Array(15).fill('Left')];
  const last = strokes.length;
  // The moment view's pixels as RGB bytes, read in the page.
  const momentRgb = async (p) => Buffer.from(await p.evaluate(() => {
    const data = document.getElementById('moment-view').getContext('2d').getImageData(0, 0, 640, 480).data;
    let s = '';
    for (let i = 0; i < data.length; i += 4) s += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return btoa(s);
  }), 'base64');
  function replayOf(at) {
    const file = path.join(work, `moment-${at}.keys`);
    fs.writeFileSync(file, words.slice(0, at).join(' ') + '\n');
    return replayRgb(replay, [file], work);
  }
  const shownAt = (p, at) => p.waitForFunction((n) => KP.test.moment === n, at, { timeout: 10000 });
  function expectSame(a, b, what) {
    const { differing, first } = compareRgb(a, b);
    expect(differing === 0, `${what}: ${differing} pixels differ, the first at ${first && `(${first.x}, ${first.y})`}`);
  }

  check('the history slider shows each moment over the canvas, live as it is dragged, and says it; letting go puts the picture back', async () => {
    await openWaiting(page, fresh);
    await typeKept(page, strokes);
    const before = await canvasRgb(page);
    const bytes = (await page.evaluate(() => KP.test.bytes)).length;
    await page.focus('#history');
    const text = await page.$eval('#history', (s) => [s.max, s.getAttribute('aria-valuetext')]);
    expect(text[0] === String(last) && text[1] === `key ${last} of ${last}`, `the slider starts at ${text}`);
    // By keyboard: Home is the start, each arrow one key on.
    await page.keyboard.press('Home');
    await shownAt(page, 0);
    expectSame(await momentRgb(page), replayOf(0), 'the moment before any key');
    for (let i = 0; i < 33; i++) await page.keyboard.press('ArrowRight');
    await shownAt(page, 33);
    expectSame(await momentRgb(page), replayOf(33), 'the moment after 33 keys');
    await page.waitForFunction(() => KP.test.said.includes('key 33 of 70'), null, { timeout: 5000 });
    expect(await page.$eval('#history-moment', (e) => e.textContent) === 'key 33 of 70', 'the moment in the state line');
    // By pointer: the moments follow the drag, and each one shown is its keys' picture.
    const box = await (await page.$('#history')).boundingBox();
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + box.width * 0.9, y);
    await page.mouse.down();
    const seen = new Set();
    for (let step = 9; step >= 2; step--) {
      await page.mouse.move(box.x + box.width * step / 10, y);
      await page.waitForFunction(() => KP.test.moment === Number(document.getElementById('history').value), null,
        { timeout: 5000 });
      seen.add(await page.evaluate(() => KP.test.moment));
    }
    await page.mouse.up();
    const at = await page.evaluate(() => KP.test.moment);
    expect(seen.size >= 6, `the drag showed only the moments ${[...seen]}`);
    expectSame(await momentRgb(page), replayOf(at), `the moment after ${at} keys, dragged to`);
    expect(!(await page.$eval('#moment-view', (v) => v.hidden)), 'the moment went when the pointer let go on the slider');
    // Anywhere else: the program's picture as it was, which never changed meanwhile.
    await page.mouse.click(box.x - 40 > 0 ? box.x - 40 : 5, 5);
    await page.waitForFunction(() => document.getElementById('moment-view').hidden);
    expectSame(await canvasRgb(page), before, 'the picture after letting go');
    expect((await page.evaluate(() => KP.test.bytes)).length === bytes && (await kept(page)).keys === last,
      'the slider typed keys into the program');
  }, { firefox: true });

  check('Draw from here opens a new session of the keys up to the moment, says where it came from, plays them from their beginning, and keeps the original whole', async () => {
    await openWaiting(page, fresh);
    await typeKept(page, strokes);
    const original = await kept(page);
    await page.focus('#history');
    await page.keyboard.press('Home');
    for (let i = 0; i < 55; i++) await page.keyboard.press('ArrowRight');
    await shownAt(page, 55);
    await page.click('#draw-from');
    await page.waitForFunction((id) => window.KP && KP.store && KP.store.current().id !== id, original.id,
      { timeout: 30000 });
    await waitReady(page);
    const drawn = await kept(page);
    const lines = drawn.text.split('\n');
    expect(/^# keypaint session started \d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/.test(lines[0]) &&
      /^# drawn from the picture started \d{4}-\d\d-\d\d \d\d:\d\d:\d\d at key 55 of 70$/.test(lines[1]),
    `the new session begins ${JSON.stringify(lines.slice(0, 2))}`);
    expect(drawn.keys === 55, `the new session holds ${drawn.keys} keys`);
    expect(await page.evaluate(() => KP.test.fromHistory) > 0, 'it did not open from the history made for it');
    expectSame(await canvasRgb(page), replayOf(55), 'the new session opens on the moment');
    const list = await page.evaluate(() => KP.store.list());
    const first = list.find((s) => s.id === original.id);
    expect(first && first.keys === last && first.bytes === original.text.length, 'the original changed');
    await page.click('#pictures-open');
    await page.waitForSelector('#picture-list li');
    const item = await page.$eval('#picture-list li', (li) => li.textContent);
    expect(/drawn from .* at key 55 of 70/.test(item), `Pictures says ${JSON.stringify(item)}`);
    await page.keyboard.press('Escape');
    // Its time-lapse plays the keys it holds from their beginning.
    if (!inFirefox) {
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#movie')]);
      const saved = path.join(work, 'drawn.gif');
      await download.saveAs(saved);
      const script = path.join(work, 'moment-55.keys');
      fs.writeFileSync(script, words.slice(0, 55).join(' ') + '\n');
      const movie = path.join(work, 'moment-55.gif');
      execFileSync(replay, ['--movie', movie, script], { cwd: path.dirname(replay), stdio: 'ignore' });
      expect(fs.readFileSync(saved).equals(fs.readFileSync(movie)), 'the time-lapse is not of the keys up to the moment');
    }
    // What is typed next is the new session's alone.
    await typeKept(page, ['ArrowUp']);
    expect((await kept(page)).keys === 56, 'the key went elsewhere');
  }, { firefox: true });

  check('printed, the picture alone fills the page with crisp pixels', async () => {
    await openWaiting(page, fresh);
    await typeKept(page, strokes);
    await page.emulateMedia({ media: 'print' });
    try {
      const printed = await page.evaluate(() => {
        const shown = [...document.querySelectorAll('body *')].filter((e) => {
          const r = e.getBoundingClientRect();
          return r.width > 1 && r.height > 1 && getComputedStyle(e).visibility !== 'hidden' &&
            !e.contains(document.getElementById('screen'));
        }).map((e) => e.id || e.tagName);
        const canvas = document.getElementById('screen');
        const r = canvas.getBoundingClientRect();
        return { shown: shown.filter((id) => id !== 'screen'), width: r.width, height: r.height, innerWidth,
          innerHeight, rendering: getComputedStyle(canvas).imageRendering };
      });
      expect(printed.shown.length === 0, `printed beside the picture: ${printed.shown}`);
      const fills = Math.abs(printed.width - printed.innerWidth) < 1 || Math.abs(printed.height - printed.innerHeight) < 1;
      expect(fills && Math.abs(printed.width * 3 - printed.height * 4) < 4,
        `the picture is ${printed.width} by ${printed.height} on a page of ${printed.innerWidth} by ${printed.innerHeight}`);
      expect(printed.rendering === 'pixelated' || printed.rendering === 'crisp-edges', `smoothed: ${printed.rendering}`);
      if (process.env.KEYPAINT_PRINT_PICTURE) await page.screenshot({ path: process.env.KEYPAINT_PRINT_PICTURE });
    } finally {
      await page.emulateMedia({ media: null });
    }
  });
}
