// The page's touch pad in a real browser: Chromium with touch emulation at phone, landscape and
// tablet sizes, driven by touch events as a finger makes them (CDP's Input.dispatchTouchEvent),
// so the taps, a held direction, a slide and a cancelled touch go through the browser's own
// pointer events. The page's journal is held against the taps and its picture against
// keypaint-replay's; the layout is checked for anything cut off, covered or scrolled sideways.
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { ChromiumBinary, canvasRgb, compareRgb, expandRepeats, openWaiting, parseScript, typeKept } from './harness.mjs';

// A phone upright and on its side, a small and a large phone, a tablet; on the small phones, the
// least width the canvas is given with every line under it (the state, the controls and the
// history) and the pad.
export const TouchSizes = [
  { name: 'a 320x568 phone', width: 320, height: 568, scale: 2, canvas: 240 },
  { name: 'a 360x640 phone', width: 360, height: 640, scale: 3, canvas: 336 },
  { name: 'a 412x915 phone', width: 412, height: 915, scale: 2.625 },
  { name: 'a 915x412 phone on its side', width: 915, height: 412, scale: 2.625 },
  { name: 'a 768x1024 tablet', width: 768, height: 1024, scale: 2 },
];
const TouchTarget = 44;

// Everything on the page that a person could not reach or see whole: a pad button or a control
// outside the window, smaller than a fingertip's target, over the canvas or over another
// button; a line under the canvas outside the window or under the pad; the history's slider and
// button smaller than a fingertip's target or not on one line with its label; the page
// scrolling; a canvas whose size is not a whole number of device pixels in the picture's shape.
// Run in the page.
export function layoutProblems() {
  const problems = [];
  const box = (e) => e.getBoundingClientRect();
  const name = (e) => e.getAttribute('aria-label') || e.textContent.trim() || e.id;
  const inside = (r) => r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5;
  const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
  const canvas = document.getElementById('screen');
  const c = box(canvas);
  if (!inside(c)) problems.push(`the canvas is cut off: ${JSON.stringify(c)}`);
  const across = c.width * devicePixelRatio;
  if (Math.abs(across - Math.round(across)) > 0.06 || Math.round(across) % 4 !== 0 ||
      Math.abs(c.height * 4 - c.width * 3) > 0.1) {
    problems.push(`the canvas is ${c.width}x${c.height} CSS pixels at ${devicePixelRatio} device pixels each`);
  }
  if (document.documentElement.scrollWidth > innerWidth) problems.push(`the page is ${document.documentElement.scrollWidth} pixels wide`);
  if (document.documentElement.scrollHeight > innerHeight) problems.push(`the page is ${document.documentElement.scrollHeight} pixels high`);
  // Laid out and seen: not hidden, nor kept in its place unseen.
  const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
  const pad = [...document.querySelectorAll('#pad button')].filter(shown);
  const history = [...document.querySelectorAll('#history-bar button, #history-bar input')].filter(shown);
  const controls = [...document.querySelectorAll('#bar button, #bar a'), ...history].filter(shown);
  for (const b of [...pad, ...controls]) {
    const r = box(b);
    if (!inside(r)) problems.push(`"${name(b)}" is cut off: ${JSON.stringify(r)}`);
    if (overlap(r, c)) problems.push(`"${name(b)}" covers the canvas`);
  }
  for (const b of history) {
    const r = box(b);
    if (r.width < 44 || r.height < 44) problems.push(`"${name(b)}" is ${r.width}x${r.height}`);
    for (const other of controls) {
      if (other !== b && overlap(r, box(other))) problems.push(`"${name(b)}" and "${name(other)}" overlap`);
    }
  }
  const bar = document.getElementById('history-bar');
  if (shown(bar)) {
    const middle = (e) => { const r = box(e); return r.top + r.height / 2; };
    const parts = [bar.querySelector('label'), ...history];
    if (parts.some((e) => Math.abs(middle(e) - middle(parts[0])) > 1)) {
      problems.push(`the history's label, slider and button are not on one line: ${parts.map((e) => JSON.stringify(box(e))).join(' ')}`);
    }
  }
  // The lines under the canvas, each whole in the window and clear of the pad.
  const lines = [...document.getElementById('stage').children].filter((e) => e.id !== 'frame' && shown(e) &&
    !['absolute', 'fixed'].includes(getComputedStyle(e).position) && box(e).height > 0);
  for (const line of lines) {
    const r = box(line);
    if (!inside(r)) problems.push(`the line #${line.id} is cut off: ${JSON.stringify(r)}`);
    if (overlap(r, c)) problems.push(`the line #${line.id} covers the canvas`);
    for (const b of pad) if (overlap(r, box(b))) problems.push(`the line #${line.id} and "${name(b)}" overlap`);
  }
  pad.forEach((b, i) => {
    const r = box(b);
    if (r.width < 44 || r.height < 44) problems.push(`"${name(b)}" is ${r.width}x${r.height}`);
    if (b.scrollWidth > b.clientWidth || b.scrollHeight > b.clientHeight) problems.push(`the text of "${name(b)}" runs out of it`);
    for (const other of [...pad.slice(i + 1), ...controls]) {
      if (overlap(r, box(other))) problems.push(`"${name(b)}" and "${name(other)}" overlap`);
    }
  });
  return problems;
}

// The pad's buttons a person sees now (laid out, and not kept in place unseen), by key, with
// their boxes. Run in the page.
export function seenPadButtons() {
  return [...document.querySelectorAll('#pad button')]
    .filter((b) => b.getClientRects().length > 0 && getComputedStyle(b).visibility !== 'hidden')
    .map((b) => {
      const r = b.getBoundingClientRect();
      return { key: b.dataset.key, top: r.top, width: r.width, height: r.height };
    });
}

// A finger on the page through the browser's own touch input.
function fingers(cdp) {
  const send = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y], id) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 })),
  });
  return {
    down: (...points) => send('touchStart', points),
    move: (...points) => send('touchMove', points),
    up: () => send('touchEnd', []),
    cancel: () => send('touchCancel', []),
  };
}

async function centre(page, selector) {
  const r = await page.locator(selector).boundingBox();
  return [r.x + r.width / 2, r.y + r.height / 2];
}

// The keystrokes of a key script, repeat counts written out.
const words = (text) => expandRepeats(text).replace(/#.*/g, '').split(/\s+/).filter((w) => w && !w.startsWith('wait:'));

export function addTouchChecks({ check, expect, expectSamePicture, scriptFile, server, page, inFirefox }) {
  const fresh = server.url + '?test&new';
  if (inFirefox) {
    addFirefoxCheck({ check, expect, expectSamePicture, scriptFile, page, fresh });
    return async () => {};
  }
  let browser = null;
  const open = async (size, touch = true) => {
    if (!browser) {
      browser = await chromium.launch({
        executablePath: ChromiumBinary, headless: true, chromiumSandbox: process.getuid() !== 0,
        args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'],
      });
    }
    const context = await browser.newContext({
      viewport: { width: size.width, height: size.height }, deviceScaleFactor: size.scale,
      hasTouch: touch, isMobile: touch,
    });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    const finger = fingers(await context.newCDPSession(page));
    return { context, page, finger, errors };
  };
  const bytes = (page) => page.evaluate(() => KP.test.bytes.length);
  // Until the program waits for a key with every key typed read, and its journal kept.
  const settled = async (page, after = '') => {
    try {
      await page.waitForFunction(() => KP.test.waiting && KP.store.current().text.length > 0, null, { timeout: 10000 });
    } catch (error) {
      const state = await page.evaluate(() => ({ bytes: KP.test.bytes, text: KP.store.current().text, phase: KP.programPhase }));
      throw new Error(`the program did not take the keys ${after}: ${JSON.stringify(state)}`);
    }
  };
  const tap = async (t, selector) => {
    const [x, y] = await centre(t.page, selector);
    await t.finger.down([x, y]);
    await t.finger.up();
  };
  const button = (key) => `#pad button[data-key="${key}"]`;

  for (const size of TouchSizes) {
    check(`touch pad on ${size.name}: nothing is cut off, covered or scrolled sideways`, async () => {
      const t = await open(size);
      try {
        await t.page.goto(fresh);
        await t.page.waitForFunction(() => !document.getElementById('pad').hidden, null, { timeout: 10000 });
        const problems = await t.page.evaluate(layoutProblems);
        expect(problems.length === 0, problems.join('; '));
        const width = await t.page.evaluate(() => document.getElementById('screen').getBoundingClientRect().width);
        expect(!size.canvas || width >= size.canvas, `the canvas is ${width} CSS pixels wide, not ${size.canvas}`);
        expect(t.errors.length === 0, t.errors.join('; '));
      } finally {
        await t.context.close();
      }
    });
  }

  // The taps, the keys they stand for, and keypaint-replay's picture of the page's journal. The
  // splash is passed by a tap on the canvas, the help window closed by another; the colours,
  // the steps and the panel are character keys the pad types twice; a held direction repeats and
  // follows the finger from Right onto Down.
  for (const size of [TouchSizes[1], TouchSizes[3], TouchSizes[4]]) {
    check(`touch pad on ${size.name}: taps and a held, sliding direction draw keypaint-replay's picture of the journal`, async () => {
      const t = await open(size);
      try {
        await t.page.goto(fresh);
        await t.page.waitForFunction(() => KP.test.presents.length > 0 && !document.getElementById('pad').hidden);
        await tap(t, '#screen');
        await settled(t.page);
        for (const key of ['colour4', 'wider', 'wider', 'wider', 'stepup4']) await tap(t, button(key));
        await settled(t.page);
        // Held on Right, then slid over PgDn onto Down, a few steps a cell as a thumb slides.
        const path = [];
        for (const key of ['right', 'pgdn', 'down']) path.push(await centre(t.page, button(key)));
        await t.finger.down(path[0]);
        await t.page.waitForTimeout(700);
        for (let leg = 1; leg < path.length; leg++) {
          const [[x0, y0], [x1, y1]] = [path[leg - 1], path[leg]];
          for (let i = 1; i <= 4; i++) await t.finger.move([x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4]);
          await t.page.waitForTimeout(60);
        }
        await t.finger.up();
        for (const key of ['style', 'pgdn', 'colour12', 'pgdn', 'undo', 'redo', 'panel', 'help']) await tap(t, button(key));
        await t.page.waitForFunction(() => KP.programPhase === 2);
        await tap(t, '#screen');
        await settled(t.page);
        // While the program draws, a tap on the canvas types nothing.
        const before = await bytes(t.page);
        await tap(t, '#screen');
        await t.page.waitForTimeout(100);
        expect(await bytes(t.page) === before, 'a tap on the canvas while drawing typed a key');
        expect(await t.page.evaluate(() => document.querySelector('#pad button[data-key="yes"]').disabled),
          'Yes is offered before the quit dialog asks');
        await tap(t, button('quit'));
        await t.page.waitForFunction(() => !document.querySelector('#pad button[data-key="no"]').disabled);
        await tap(t, button('no'));
        await t.page.waitForFunction(() => document.querySelector('#pad button[data-key="no"]').disabled);
        await tap(t, button('end'));
        await settled(t.page);

        const journal = await t.page.evaluate(() => KP.store.current().text);
        const typed = words(journal).join(' ');
        const expected = new RegExp('^Space r r F5 F5 F5 \\+ \\+ (Right ){5,}(PgDn )+(Down )+F4 PgDn Ctrl-r Ctrl-r PgDn ' +
          'Alt-Backspace Shift-Alt-Backspace x x F1 Space Esc Esc n End$');
        expect(expected.test(typed), `the journal holds ${typed}`);
        const rights = typed.split(' ').filter((w) => w === 'Right').length;
        expect(rights >= 5, `held for 700 ms, Right was typed ${rights} times: the repeat did not start`);
        expectSamePicture(await canvasRgb(t.page), [scriptFile(`touch-${size.width}.keys`, journal)]);
        expect(t.errors.length === 0, t.errors.join('; '));
      } finally {
        await t.context.close();
      }
    });
  }

  check('touch pad: the colours are the program\'s own, every button says what it does, and Yes ends the program', async () => {
    const t = await open(TouchSizes[1]);
    try {
      await t.page.goto(fresh);
      await t.page.waitForFunction(() => KP.test.presents.length > 0 && !document.getElementById('pad').hidden);
      const wrong = await t.page.evaluate(() => {
        const at = _keypaint_picture_palette();
        const problems = [];
        document.querySelectorAll('#pad-colours button').forEach((b, i) => {
          const [r, g, bl] = HEAPU8.subarray(at + (i + 1) * 3, at + (i + 2) * 3);
          const shown = getComputedStyle(b).backgroundColor;
          if (shown !== `rgb(${r}, ${g}, ${bl})`) problems.push(`colour ${i + 1} is shown as ${shown}`);
        });
        for (const b of document.querySelectorAll('#pad button')) {
          const label = b.getAttribute('aria-label') || '';
          const seen = b.textContent.replace(/\u00ad/g, '').trim();
          if (label.length < 2 || (seen.length > 1 && !label.startsWith(seen))) problems.push(`"${seen}" is named "${label}"`);
        }
        return problems;
      });
      expect(wrong.length === 0, wrong.join('; '));
      await tap(t, '#screen');
      await settled(t.page);
      await tap(t, button('quit'));
      await t.page.waitForFunction(() => !document.querySelector('#pad button[data-key="yes"]').disabled);
      await tap(t, button('yes'));
      await t.page.waitForFunction(() => KP.test.ended === 0, null, { timeout: 5000 });
      expect(await t.page.evaluate(() => document.getElementById('pad').hidden), 'the pad is still shown after the program ended');
    } finally {
      await t.context.close();
    }
  });

  // A fresh page on `size` with the splash passed by a tap: the program draws.
  const drawingOn = async (size) => {
    const t = await open(size);
    await t.page.goto(fresh);
    await t.page.waitForFunction(() => KP.test.presents.length > 0 && !document.getElementById('pad').hidden);
    await tap(t, '#screen');
    await settled(t.page);
    return t;
  };
  const journal = async (t) => words(await t.page.evaluate(() => KP.store.current().text)).join(' ');

  // The step buttons, by what each says it does: the status line's step after each tap, and the
  // keys they typed (character keys, twice). Step −4 from 1 is refused, and from 2 goes to 0.
  check('touch pad: each step button changes the step by what its label says', async () => {
    const t = await drawingOn(TouchSizes[1]);
    try {
      const rows = [
        ['stepup4', 'Step +4', 5], ['stepup1', 'Step +1', 6], ['stepdown1', 'Step −1', 5],
        ['stepdown4', 'Step −4', 1], ['stepdown4', 'Step −4', 1], ['stepup1', 'Step +1', 2],
        ['stepdown4', 'Step −4', 0], ['stepup4', 'Step +4', 4], ['stepdown1', 'Step −1', 3],
      ];
      for (const [key, label, step] of rows) {
        const seen = await t.page.evaluate((s) => document.querySelector(s).textContent.trim(), button(key));
        expect(seen === label, `the button ${key} says "${seen}"`);
        await tap(t, button(key));
        await settled(t.page, `of ${label}`);
        const status = await t.page.evaluate(() => document.getElementById('status').textContent);
        expect(status.includes(`· step ${step} ·`), `after ${label} the status line says "${status}"`);
      }
      const typed = await journal(t);
      expect(typed === 'Space + + = = - - _ _ _ _ = = _ _ + + - -', `the journal holds ${typed}`);
    } finally {
      await t.context.close();
    }
  });

  // The palette marks the colour the program draws in, whatever typed it, and none while
  // erasing.
  check('touch pad: the palette marks the colour in use, as the program has it', async () => {
    const t = await drawingOn(TouchSizes[1]);
    try {
      const marked = () => t.page.evaluate(() => {
        const buttons = [...document.querySelectorAll('#pad-colours button')];
        const on = buttons.flatMap((b, i) => (b.getAttribute('aria-current') === 'true' ? [i + 1] : []));
        // Seen, not only named: the marked button looks unlike the others.
        const look = (b) => { const s = getComputedStyle(b); return `${s.borderColor} ${s.borderWidth} ${s.boxShadow}`; };
        const unlike = on.every((i) => buttons.every((b, j) => j + 1 === i || look(b) !== look(buttons[i - 1])));
        return { on, unlike };
      });
      const keyboard = async (...keys) => { for (const key of keys) await t.page.keyboard.press(key); };
      const rows = [
        { what: 'at the start', act: async () => {}, on: [15] },
        { what: 'after the red button', act: () => tap(t, button('colour4')), on: [4] },
        { what: 'after Ctrl-B Ctrl-B on the keyboard', act: () => keyboard('Control+KeyB', 'Control+KeyB'), on: [9] },
        { what: 'in erase mode', act: () => tap(t, button('erase')), on: [] },
        { what: 'out of erase mode', act: () => tap(t, button('erase')), on: [9] },
        { what: 'after an undo', act: () => tap(t, button('undo')), on: [9] },
        { what: 'after a second undo', act: () => tap(t, button('undo')), on: [4] },
      ];
      for (const row of rows) {
        await row.act();
        await settled(t.page, row.what);
        const { on, unlike } = await marked();
        expect(JSON.stringify(on) === JSON.stringify(row.on), `${row.what} the palette marks ${JSON.stringify(on)}`);
        expect(unlike, `${row.what} the marked colour looks like the others`);
      }
    } finally {
      await t.context.close();
    }
  });

  // While the dialog asks, Yes and No take the pad (nothing else is read then), big enough to
  // see at once; a second tap on Quit lands on No, wherever Quit is. Once answered, the pad is
  // as it was, and the canvas has not moved.
  for (const size of [TouchSizes[0], TouchSizes[1], TouchSizes[3]]) {
    check(`touch pad on ${size.name}: Yes and No take the pad while the quit dialog asks, No under Quit`, async () => {
      const t = await drawingOn(size);
      try {
        const quit = await centre(t.page, button('quit'));
        const canvasBox = () => t.page.evaluate(() => JSON.stringify(document.getElementById('screen').getBoundingClientRect()));
        const before = await canvasBox();
        await tap(t, button('quit'));
        await t.page.waitForFunction(() => KP.programPhase === 3);
        await t.page.waitForTimeout(100);
        const asking = await t.page.evaluate(seenPadButtons);
        const others = asking.filter((b) => b.key !== 'yes' && b.key !== 'no').length;
        const area = (key) => asking.filter((b) => b.key === key).reduce((a, b) => a + b.width * b.height, 0);
        expect(others === 0, `${others} other pad buttons are shown while the dialog asks`);
        expect(area('yes') >= 6 * 44 * 44 && area('no') >= 6 * 44 * 44, `Yes and No are ${area('yes')} and ${area('no')} square pixels`);
        const under = await t.page.evaluate(([x, y]) => document.elementFromPoint(x, y).closest('button')?.dataset.key, quit);
        expect(under === 'no', `a second tap on Quit lands on ${under}`);
        const problems = await t.page.evaluate(layoutProblems);
        expect(problems.length === 0, problems.join('; '));
        await tap(t, button('no'));
        await t.page.waitForFunction(() => KP.programPhase === 1);
        await settled(t.page);
        const after = await t.page.evaluate(seenPadButtons);
        expect(after.length === 42 && !after.some((b) => b.key === 'yes' || b.key === 'no'),
          `after No the pad shows ${after.map((b) => b.key).join(' ')}`);
        expect(await canvasBox() === before, `the canvas moved from ${before}`);
        const typed = await journal(t);
        expect(typed === 'Space Esc Esc n', `the journal holds ${typed}`);
      } finally {
        await t.context.close();
      }
    });
  }

  check('touch pad on a 320x568 phone: six rows, the last one full', async () => {
    const t = await open(TouchSizes[0]);
    try {
      await t.page.goto(fresh);
      await t.page.waitForFunction(() => !document.getElementById('pad').hidden);
      const rows = new Map();
      for (const b of await t.page.evaluate(seenPadButtons)) rows.set(Math.round(b.top), (rows.get(Math.round(b.top)) || 0) + 1);
      const counts = [...rows.entries()].sort((a, b) => a[0] - b[0]).map((e) => e[1]);
      expect(counts.length <= 6 && counts.at(-1) === counts[0], `the pad's rows hold ${counts.join(', ')} buttons`);
    } finally {
      await t.context.close();
    }
  });

  // The history slider under a finger on the smallest phone: a slide shows the moments over the
  // canvas and says each in the state line's place, with nothing moved nor covered meanwhile;
  // a tap on Draw from here opens the keys up to the moment as a new session.
  check('touch pad on a 320x568 phone: the history slider follows a finger, and Draw from here opens the moment', async () => {
    const t = await drawingOn(TouchSizes[0]);
    try {
      for (let i = 0; i < 12; i++) await tap(t, button('right'));
      await settled(t.page);
      const typed = await t.page.evaluate(() => KP.store.current().keys);
      const layout = () => t.page.evaluate(() => JSON.stringify(['screen', 'state-line', 'bar', 'history-bar']
        .map((id) => document.getElementById(id).getBoundingClientRect())));
      const before = await layout();
      const slider = await t.page.locator('#history').boundingBox();
      const y = slider.y + slider.height / 2;
      const x = (share) => slider.x + 8 + (slider.width - 16) * share;
      await t.finger.down([x(1), y]);
      const seen = new Set();
      for (let share = 0.9; share > 0.25; share -= 0.1) {
        await t.finger.move([x(share), y]);
        // Shown once it moved off the end.
        await t.page.waitForFunction(() => {
          const s = document.getElementById('history');
          return KP.test.moment === Number(s.value) || (KP.test.moment == null && s.value === s.max);
        }, null, { timeout: 5000 });
        seen.add(await t.page.evaluate(() => KP.test.moment));
      }
      await t.finger.up();
      const held = await t.page.evaluate(() => ({
        at: KP.test.moment, moment: document.getElementById('history-moment').textContent,
        status: getComputedStyle(document.getElementById('status')).visibility,
      }));
      seen.delete(undefined);
      seen.delete(null);
      expect(seen.size >= 4 && held.at > 0 && held.at < typed, `the slide showed the moments ${[...seen]} of ${typed}`);
      expect(held.moment === `key ${held.at} of ${typed}` && held.status === 'hidden',
        `while held the state line shows "${held.moment}", the pen's state ${held.status}`);
      expect(await layout() === before, 'the lines or the canvas moved while the slider was held');
      const problems = await t.page.evaluate(layoutProblems);
      expect(problems.length === 0, problems.join('; '));
      const id = await t.page.evaluate(() => KP.store.current().id);
      await tap(t, '#draw-from');
      await t.page.waitForFunction((old) => window.KP && KP.store && KP.store.current().id !== old && KP.test.waiting,
        id, { timeout: 30000 });
      const drawn = await t.page.evaluate(() => KP.store.current().keys);
      expect(drawn === held.at, `the new session holds ${drawn} keys, not ${held.at}`);
    } finally {
      await t.context.close();
    }
  });

  // A finger on the picture while drawing types nothing: it shows a ring around the cursor for a
  // moment, over the canvas and never in it, and the first time a hint of what draws.
  check('touch pad: a tap on the picture while drawing rings the cursor for a moment and hints once, the picture untouched', async () => {
    const t = await drawingOn(TouchSizes[1]);
    try {
      for (const key of ['wider', 'stepup4', 'right', 'right', 'down']) await tap(t, button(key));
      await settled(t.page);
      const picture = await canvasRgb(t.page);
      const typed = await bytes(t.page);
      const ring = () => t.page.evaluate(() => {
        const r = document.getElementById('cursor-ring');
        const c = document.getElementById('screen').getBoundingClientRect();
        const b = r.getBoundingClientRect();
        const hint = document.getElementById('pad-hint');
        return {
          shown: !r.hidden && getComputedStyle(r).visibility !== 'hidden', width: b.width,
          // In the picture's pixels.
          x: (b.left + b.width / 2 - c.left) * 640 / c.width, y: (b.top + b.height / 2 - c.top) * 480 / c.height,
          hint: hint && !hint.hidden ? hint.textContent : '',
        };
      });
      // Right twice and Down once by 5 from (319, 200).
      const cursor = { x: 329, y: 205 };
      const near = (r) => Math.abs(r.x - cursor.x - 0.5) < 4 && Math.abs(r.y - cursor.y - 0.5) < 4;
      await tap(t, '#screen');
      let r = await ring();
      expect(r.shown && near(r) && r.width >= 30, `after a tap the ring is ${JSON.stringify(r)}`);
      expect(/arrows/.test(r.hint), `the hint says "${r.hint}"`);
      await t.page.waitForTimeout(2500);
      r = await ring();
      expect(!r.shown, 'the ring is still shown after 2.5 s');
      // Once: gone at the next tap on the pad, and not shown again.
      await tap(t, button('pen'));
      await tap(t, button('pen'));
      await settled(t.page);
      expect((await ring()).hint === '', 'the hint stays after a tap on the pad');
      await tap(t, '#screen');
      r = await ring();
      expect(r.shown && near(r) && r.hint === '', `after a second tap the ring and hint are ${JSON.stringify(r)}`);
      await t.page.waitForTimeout(100);
      expect(await bytes(t.page) === typed + 4, 'a tap on the picture typed a key');
      const { differing } = compareRgb(await canvasRgb(t.page), picture);
      expect(differing === 0, `${differing} of the canvas's pixels changed`);
      expect(t.errors.length === 0, t.errors.join('; '));
    } finally {
      await t.context.close();
    }
  });

  // Opens a link to `text` in t's tab (whose page makes it) and waits until the page says it is
  // opening the picture: the replay has gone on long enough for a finger to tap meanwhile.
  const openingLink = async (t, text) => {
    await t.page.goto(fresh);
    await t.page.waitForFunction(() => KP.test.presents.length > 0);
    const link = server.url + '?test#' + await t.page.evaluate((s) => KP.store.makeLink(s), text);
    await t.page.goto(link);
    await t.page.waitForFunction(() => document.getElementById('progress').textContent.startsWith('Opening the picture'),
      null, { timeout: 30000 });
  };

  // While a long link is read, before and after the program opens, the screen shows no splash
  // and no help window, though the session passes through them: a tap there is read after the
  // replay, where the program draws, and would be a key nobody meant.
  check('touch pad: taps on the canvas while a long link opens type nothing, and the pad answers the phase the link ends in', async () => {
    const t = await open(TouchSizes[1]);
    try {
      const text = 'Space F1 Space F7 F5*3 Right*40 Down*30 Delete*40000 F1 Space r r Left*25\n';
      await openingLink(t, text);
      let taps = 0;
      while (!(await t.page.evaluate(() => KP.test.waiting && KP.store.current().keys > 0))) {
        await tap(t, '#screen');
        taps++;
        await t.page.waitForTimeout(100);
      }
      await t.page.waitForTimeout(200);
      const seen = await t.page.evaluate(() => ({
        bytes: KP.test.bytes, phase: KP.programPhase,
        yes: document.querySelector('#pad button[data-key="yes"]').disabled,
      }));
      expect(taps > 0 && seen.bytes.length === 0, `${taps} taps while the link opened typed ${JSON.stringify(seen.bytes)}`);
      expect(seen.phase === 1 && seen.yes, `after the link the pad has phase ${seen.phase}, Yes disabled: ${seen.yes}`);
      expectSamePicture(await canvasRgb(t.page), [scriptFile('touch-link.keys', text)]);
      expect(t.errors.length === 0, t.errors.join('; '));
    } finally {
      await t.context.close();
    }
  });

  // The page is laid out around the canvas as the program will have it from the moment a long
  // link's replay shows the canvas: when the program opens, nothing moves, so a finger aimed at
  // the canvas meanwhile lands on it, not on a control or a pad button that took its place.
  for (const size of [TouchSizes[1], TouchSizes[3]]) {
    check(`touch pad on ${size.name}: the canvas stays where it is while a long link opens and after`, async () => {
      const t = await open(size);
      try {
        const text = 'F7 F5*3 Right*40 Delete*40000 Left*25\n';
        await openingLink(t, text);
        const box = () => t.page.evaluate(() => {
          const r = document.getElementById('screen').getBoundingClientRect();
          return { left: r.left, top: r.top, width: r.width, height: r.height };
        });
        const opening = await box();
        await t.page.waitForFunction(() => KP.test.waiting && KP.store.current().keys > 0, null, { timeout: 30000 });
        await t.page.waitForTimeout(200);
        const opened = await box();
        const under = await t.page.evaluate(([x, y]) => {
          const e = document.elementFromPoint(x, y);
          return e ? e.id || e.tagName : 'nothing';
        }, [opening.left + opening.width / 2, opening.top + opening.height / 2]);
        expect(JSON.stringify(opening) === JSON.stringify(opened),
          `the canvas was at ${JSON.stringify(opening)} while the link opened, then at ${JSON.stringify(opened)}`);
        expect(under === 'screen', `where the canvas's middle was while the link opened, the program shows ${under}`);
        expect(t.errors.length === 0, t.errors.join('; '));
      } finally {
        await t.context.close();
      }
    });
  }

  // Each way a held direction can be let go of without the finger lifting on it stops the
  // repeat at once, and nothing is typed after it.
  const stops = [
    { name: 'a cancelled touch', stop: (t) => t.finger.cancel(), lifted: true },
    { name: 'the finger leaving the pad', stop: async (t, [x]) => { await t.finger.move([x, 2]); } },
    { name: 'a second finger on another button', stop: (t, at) => t.finger.down(at, t.other) },
    {
      name: 'the tab hidden', stop: (t) => t.page.evaluate(() => {
        Object.defineProperty(document, 'hidden', { value: true, configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      }),
    },
  ];
  check('touch pad: a cancelled touch, a finger leaving the pad, a second finger and a hidden tab each stop a held direction', async () => {
    const t = await open(TouchSizes[1]);
    try {
      await t.page.goto(fresh);
      await t.page.waitForFunction(() => KP.test.presents.length > 0 && !document.getElementById('pad').hidden);
      await tap(t, '#screen');
      await settled(t.page);
      t.other = await centre(t.page, button('pen'));
      const up = await centre(t.page, button('up'));
      for (const row of stops) {
        const start = await bytes(t.page);
        await t.finger.down(up);
        await t.page.waitForTimeout(650);
        await row.stop(t, up);
        await t.page.waitForTimeout(50);
        const stopped = await bytes(t.page);
        await t.page.waitForTimeout(300);
        const later = await bytes(t.page);
        if (!row.lifted) await t.finger.up();
        await t.page.waitForTimeout(50);
        const afterwards = await bytes(t.page);
        const ups = (stopped - start) / 2;
        expect(ups >= 3, `${row.name}: Up was typed ${ups} times before it`);
        expect(later === stopped, `${row.name}: ${(later - stopped) / 2} more keys were typed after it`);
        // Nor does the second finger's button type (the browser clicks for the first finger only).
        expect(afterwards === later, `${row.name}: lifting the fingers typed ${afterwards - later} bytes`);
        await t.page.evaluate(() => {
          delete document.hidden;
        });
      }
      await settled(t.page);
      const typed = words(await t.page.evaluate(() => KP.store.current().text));
      expect(typed.every((w) => w === 'Space' || w === 'Up'), `the journal holds ${typed.join(' ')}`);
      expect(t.errors.length === 0, t.errors.join('; '));
    } finally {
      await t.context.close();
    }
  });

  check('touch pad: hidden on a screen without touch until asked for, and the choice kept', async () => {
    const t = await open({ width: 1280, height: 900, scale: 1 }, false);
    try {
      await t.page.goto(fresh);
      await t.page.waitForFunction(() => !document.getElementById('screen').hidden);
      const state = () => t.page.evaluate(() => ({
        hidden: document.getElementById('pad').hidden,
        pressed: document.getElementById('pad-toggle').getAttribute('aria-pressed'),
      }));
      let s = await state();
      expect(s.hidden && s.pressed === 'false', `without touch the pad is ${JSON.stringify(s)}`);
      await t.page.click('#pad-toggle');
      s = await state();
      expect(!s.hidden && s.pressed === 'true', `asked for, the pad is ${JSON.stringify(s)}`);
      const problems = await t.page.evaluate(layoutProblems);
      expect(problems.length === 0, problems.join('; '));
      // The keyboard still types with the pad shown, and a mouse click on a pad button leaves it
      // the canvas's.
      await t.page.click(button('wider'));
      await t.page.keyboard.press('Space');
      await settled(t.page);
      expect(await t.page.evaluate(() => document.activeElement.id) === 'screen', 'a pad button took the focus');
      await t.page.reload();
      await t.page.waitForFunction(() => !document.getElementById('screen').hidden);
      s = await state();
      expect(!s.hidden, 'after a reload the pad asked for is hidden again');
      await t.page.click('#pad-toggle');
      await t.page.reload();
      await t.page.waitForFunction(() => !document.getElementById('screen').hidden);
      s = await state();
      expect(s.hidden, 'after a reload the pad put away is shown again');
    } finally {
      await t.context.close();
    }
  });

  return async () => {
    if (browser) await browser.close();
  };
}

// Firefox over WebDriver BiDi emulates a touch screen and a finger that goes down, waits and
// lifts, but has no cancelled touch nor a second finger to give: the pad's layout on a phone,
// its first touch, a tap on the canvas and a held direction.
function addFirefoxCheck({ check, expect, expectSamePicture, scriptFile, page, fresh }) {
  // A touch screen given or taken away reloads the page (puppeteer's setViewport does): the
  // next page is opened only once that one has started, as a person would, since a page left
  // while it loads has its service worker's answers cut off, which Firefox reports as an error
  // of the page ("Failed to load ''").
  async function viewAs(viewport) {
    await page.setViewport(viewport);
    await page.waitForFunction(() => document.readyState === 'complete' && (location.protocol === 'about:' ||
      (window.KP && (!document.getElementById('screen').hidden || !document.getElementById('ended').hidden))));
  }
  check('touch pad on a 360x640 phone in Firefox: the first touch shows it whole, and a tap and a held direction draw the journal\'s picture', async () => {
    const centreOf = (selector) => page.evaluate((s) => {
      const r = document.querySelector(s).getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    }, selector);
    await viewAs({ width: 360, height: 640, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
    try {
      await page.goto(fresh);
      await page.waitForFunction(() => window.KP && KP.test.presents.length > 0);
      await page.touchscreen.tap(180, 4);  // above the canvas
      await page.waitForFunction(() => !document.getElementById('pad').hidden);
      const problems = await page.evaluate(layoutProblems);
      expect(problems.length === 0, problems.join('; '));
      await page.touchscreen.tap(...await centreOf('#screen'));
      await page.waitForFunction(() => KP.test.waiting && KP.test.bytes.length === 1);
      await page.touchscreen.tap(...await centreOf('#pad button[data-key="colour2"]'));
      await page.touchscreen.touchStart(...await centreOf('#pad button[data-key="down"]'));
      await page.waitForTimeout(700);
      await page.touchscreen.touchEnd();
      await page.waitForFunction(() => KP.test.waiting);
      const journal = await page.evaluate(() => KP.store.current().text);
      const typed = words(journal).join(' ');
      expect(/^Space g g (Down ){5,}$/.test(typed + ' '), `the journal holds ${typed}`);
      expectSamePicture(await canvasRgb(page), [scriptFile('touch-firefox.keys', journal)]);
    } finally {
      await viewAs({ width: 1280, height: 1010 });
    }
  }, { firefox: true });
}

// The README's pictures of the page on a phone, upright and on its side, with docs/drawing.keys
// drawn: web-phone.png and web-phone-landscape.png in `outDir`.
export async function phonePictures(serverUrl, docs, outDir) {
  const { keys } = parseScript(fs.readFileSync(path.join(docs, 'drawing.keys'), 'utf8'));
  const browser = await chromium.launch({ executablePath: ChromiumBinary, headless: true, args: ['--disable-gpu'] });
  try {
    for (const [size, file] of [[TouchSizes[1], 'web-phone.png'], [TouchSizes[3], 'web-phone-landscape.png']]) {
      const context = await browser.newContext({
        viewport: { width: size.width, height: size.height }, deviceScaleFactor: 2, hasTouch: true, isMobile: true,
      });
      const page = await context.newPage();
      await openWaiting(page, serverUrl + '?new');
      await typeKept(page, keys);
      await page.waitForFunction(() => !document.getElementById('pad').hidden);
      await page.screenshot({ path: path.join(outDir, file) });
      await context.close();
    }
  } finally {
    await browser.close();
  }
}
