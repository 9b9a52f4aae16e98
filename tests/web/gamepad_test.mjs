// A gamepad in the page: the test stands in for the browser's Gamepad API (navigator.getGamepads
// and its connect events, and the tab's visibility), presses and holds in real time, and holds
// the canvas against keypaint-replay's picture of the journal the page kept.
import fs from 'node:fs';
import path from 'node:path';
import { canvasRgb } from './harness.mjs';

// Put in the page before its own scripts: pads the test plugs in, presses and unplugs.
function standIn() {
  const pads = [];
  let hidden = false;
  let focused = true;
  Object.defineProperty(Navigator.prototype, 'getGamepads', { configurable: true, value: () => pads.slice() });
  Object.defineProperty(Document.prototype, 'hidden', { configurable: true, get: () => hidden });
  Object.defineProperty(Document.prototype, 'hasFocus', { configurable: true, value: () => focused });
  Object.defineProperty(Document.prototype, 'visibilityState', {
    configurable: true, get: () => (hidden ? 'hidden' : 'visible'),
  });
  const send = (type, pad) => {
    const event = new Event(type);
    Object.defineProperty(event, 'gamepad', { value: pad });
    window.dispatchEvent(event);
  };
  // Frames asked for by anyone, to see that an idle page asks for none.
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (f) => { window.testPads.frames++; return request(f); };
  window.testPads = {
    frames: 0,
    plug(index, mapping = 'standard') {
      pads[index] = {
        index, id: `test pad ${index}`, connected: true, mapping, timestamp: performance.now(),
        buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
        axes: [0, 0, 0, 0],
      };
      send('gamepadconnected', pads[index]);
    },
    button(index, button, down) {
      Object.assign(pads[index].buttons[button], { pressed: down, touched: down, value: down ? 1 : 0 });
    },
    stick(index, x, y) { pads[index].axes.splice(0, 2, x, y); },
    unplug(index) {
      const pad = pads[index];
      pad.connected = false;
      pads[index] = null;
      send('gamepaddisconnected', pad);
    },
    hide(yes) {
      hidden = yes;
      document.dispatchEvent(new Event('visibilitychange'));
    },
    // Another window took the keyboard (the tab is still shown), or gave it back.
    focus(yes) {
      focused = yes;
      window.dispatchEvent(new Event(yes ? 'focus' : 'blur'));
    },
  };
}

// The standard layout's buttons.
const A = 0;
const B = 1;
const RB = 5;
const Start = 9;
const Up = 12;
const Down = 13;
const Right = 15;

export function addGamepadChecks({ check, expect, expectSamePicture, server, context, work }) {
  async function openWithPads(address = server.url + '?test&new') {
    const page = await context.newPage();
    await page.addInitScript(standIn);
    await page.goto(address);
    // After the splash's beep, when the splash reads the first key at once.
    await page.waitForFunction(() => window.KP && KP.test.tones.length >= 2, null, { timeout: 5000 });
    return page;
  }
  const pause = (page, ms) => page.waitForTimeout(ms);
  const bytes = (page) => page.evaluate(() => KP.test.bytes.length);
  const press = async (page, pad, button, ms = 100) => {
    await page.evaluate(([p, b]) => testPads.button(p, b, true), [pad, button]);
    await pause(page, ms);
    await page.evaluate(([p, b]) => testPads.button(p, b, false), [pad, button]);
    await pause(page, 100);
  };
  const stick = async (page, x, y, ms) => {
    await page.evaluate(([sx, sy]) => testPads.stick(0, sx, sy), [x, y]);
    await pause(page, ms);
    await page.evaluate(() => testPads.stick(0, 0, 0));
    await pause(page, 100);
  };
  const words = (text) => text.replace(/#.*/g, '').split(/\s+/).filter((w) => w && !w.startsWith('wait:'));
  const count = (list, word) => list.filter((w) => w === word).length;

  check('a gamepad draws: a stroke, the pen, undo, a colour, the quit dialog answered, an unplug and a hidden tab while held', async () => {
    const page = await openWithPads();
    try {
      await page.evaluate(() => testPads.plug(0));
      await pause(page, 100);
      await press(page, 0, Right, 700);  // passes the splash, then draws
      await press(page, 0, A);  // the pen up
      await stick(page, 0, 1, 600);  // down, not drawing
      await press(page, 0, A);  // the pen down
      await stick(page, -1, 0, 600);  // left, drawing
      await press(page, 0, B);  // takes the leftward run back
      await press(page, 0, RB);  // white to blue
      await stick(page, 0, -1, 600);  // up, in blue
      await press(page, 0, Start);
      await page.waitForFunction(() => KP.test.waiting && KP.test.bytes.slice(-2).join() === '27,27');
      await press(page, 0, B);  // no
      await page.waitForFunction(() => KP.test.bytes.at(-1) === 0x6E);

      // Unplugged while a direction is held: the repeat stops at once.
      await page.evaluate(() => testPads.button(0, 15, true));
      await pause(page, 700);
      await page.evaluate(() => testPads.unplug(0));
      const atUnplug = await bytes(page);
      await pause(page, 400);
      const afterUnplug = await bytes(page);
      // A pad plugged in after the start; the tab hidden while it holds a direction, then shown
      // with the direction still held, which types nothing more until pressed again.
      await page.evaluate(() => testPads.plug(1));
      await pause(page, 100);
      await page.evaluate(() => testPads.button(1, 13, true));
      await pause(page, 700);
      await page.evaluate(() => testPads.hide(true));
      const atHide = await bytes(page);
      await pause(page, 400);
      await page.evaluate(() => testPads.hide(false));
      await pause(page, 400);
      const afterHide = await bytes(page);
      await page.evaluate(() => testPads.button(1, 13, false));
      await pause(page, 100);
      // A pad of another layout does nothing.
      await page.evaluate(() => testPads.plug(2, ''));
      const beforeOther = await bytes(page);
      await press(page, 2, A, 200);
      await press(page, 2, Right, 700);
      const afterOther = await bytes(page);
      await press(page, 1, Up, 100);

      await page.evaluate(() => KP.test.finish(0));
      await page.waitForFunction(() => KP.test.stopped, null, { timeout: 30000 });
      const journal = await page.evaluate(() => KP.store.current().text);
      const typed = words(journal);
      const where = `the journal: ${typed.join(' ')}`;
      expect(count(typed, 'Right') >= 8, `a held d-pad repeats; ${where}`);
      expect(count(typed, 'Down') >= 6, `a held stick repeats; ${where}`);
      expect(count(typed, 'F7') === 2 && count(typed, 'Alt-Backspace') === 1, `the pen and undo; ${where}`);
      expect(count(typed, 'b') === 2 && count(typed, 'Esc') === 2 && count(typed, 'n') === 1,
        `the colour, typed twice, and the dialog; ${where}`);
      expect(count(typed, 'Up') >= 5 && typed.at(-1) === 'Up', `the second pad; ${where}`);
      expect(afterUnplug - atUnplug <= 2, `${afterUnplug - atUnplug} bytes read after the unplug`);
      expect(afterHide - atHide <= 2, `${afterHide - atHide} bytes read after the tab was hidden`);
      expect(afterOther === beforeOther, 'a pad of another layout typed');
      const file = path.join(work, 'gamepad.keys');
      fs.writeFileSync(file, journal);
      expectSamePicture(await canvasRgb(page), [file]);

      // Nothing is asked of the browser once no pad is plugged in and the program waits.
      await page.evaluate(() => { testPads.unplug(1); testPads.unplug(2); });
      await pause(page, 100);
      const frames = await page.evaluate(() => testPads.frames);
      await pause(page, 500);
      expect(await page.evaluate(() => testPads.frames) === frames, 'an idle page without pads asks for frames');
    } finally {
      await page.close();
    }
  });

  // As the keyboard does: a window that loses the keyboard stops a held direction at once, and
  // types nothing until it has it back and a button is pressed again.
  check('a gamepad types only while the page has the focus: a held direction stops at a blur', async () => {
    const page = await openWithPads();
    try {
      await page.evaluate(() => testPads.plug(0));
      await pause(page, 100);
      await press(page, 0, Right);  // passes the splash
      await page.evaluate(() => testPads.button(0, 15, true));
      await pause(page, 700);
      await page.evaluate(() => testPads.focus(false));
      const atBlur = await bytes(page);
      await pause(page, 400);
      const afterBlur = await bytes(page);
      await press(page, 0, A, 200);
      await press(page, 0, Down, 700);
      const pressedUnfocused = await bytes(page);
      await page.evaluate(() => testPads.focus(true));
      await pause(page, 400);
      const backStillHeld = await bytes(page);
      await page.evaluate(() => testPads.button(0, 15, false));
      await pause(page, 100);
      await press(page, 0, Up);
      await page.waitForFunction(() => KP.test.waiting && KP.test.bytes.at(-1) === 0x48);
      expect(afterBlur - atBlur <= 2, `${afterBlur - atBlur} bytes read after the blur`);
      expect(pressedUnfocused === afterBlur, `${pressedUnfocused - afterBlur} bytes typed by presses without the focus`);
      expect(backStillHeld === pressedUnfocused, `${backStillHeld - pressedUnfocused} bytes typed by a direction held since the blur`);
      const typed = words(await page.evaluate(() => KP.store.current().text));
      expect(count(typed, 'F7') === 0 && count(typed, 'Down') === 0 && typed.at(-1) === 'Up', `the journal: ${typed.join(' ')}`);
    } finally {
      await page.close();
    }
  });

  check('a gamepad types nothing while the history slider shows a moment over the canvas, and again once it is let go', async () => {
    const page = await openWithPads();
    try {
      await page.evaluate(() => testPads.plug(0));
      await pause(page, 100);
      await press(page, 0, Right);  // passes the splash
      await press(page, 0, Down);
      await page.waitForFunction(() => KP.test.waiting);
      await page.focus('#history');
      await page.keyboard.press('Home');
      await page.waitForFunction(() => KP.test.moment === 0);
      const before = await bytes(page);
      await press(page, 0, Down, 300);
      await press(page, 0, A);
      const shown = await bytes(page);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => KP.test.moment === null);
      await press(page, 0, Down);
      await page.waitForFunction((n) => KP.test.waiting && KP.test.bytes.length > n, shown);
      expect(shown === before, `${shown - before} bytes typed by the pad beneath the moment shown`);
    } finally {
      await page.close();
    }
  });

  // While a long link is read, before the program opens on it, the keyboard's keys are kept for
  // after it: so are the pad's.
  check("a gamepad's presses while a long link opens are kept for after it, as keys typed then are", async () => {
    const text = 'Space F1 Space F7 F5*3 Right*40 Down*30 Delete*40000 F1 Space r r Left*25\n';
    const first = await openWithPads();
    const link = server.url + '?test#' + await first.evaluate((s) => KP.store.makeLink(s), text);
    await first.close();
    const page = await context.newPage();
    await page.addInitScript(standIn);
    try {
      await page.goto(link);
      await page.waitForFunction(() => document.getElementById('progress').textContent.startsWith('Opening the picture'),
        null, { timeout: 30000 });
      await page.evaluate(() => testPads.plug(0));
      await pause(page, 100);
      await press(page, 0, A);
      await press(page, 0, Down);
      const during = await page.evaluate(() => document.getElementById('progress').textContent !== '');
      expect(during, 'the link was read before the presses: nothing was tried');
      await page.waitForFunction(() => KP.test.waiting && KP.store.current().text.length > 0, null, { timeout: 30000 });
      await page.waitForFunction(() => KP.test.bytes.length >= 4, null, { timeout: 5000 }).catch(() => {});
      const typed = words(await page.evaluate(() => KP.store.current().text));
      expect(typed.slice(-2).join(' ') === 'F7 Down', `the journal ends ${typed.slice(-6).join(' ')}`);
    } finally {
      await page.close();
    }
  });

  check('a gamepad ends the program: Start asks, A answers yes', async () => {
    const page = await openWithPads();
    try {
      await page.evaluate(() => testPads.plug(0));
      await pause(page, 100);
      await press(page, 0, Right);
      await press(page, 0, Start);
      await page.waitForFunction(() => KP.test.waiting && KP.test.bytes.slice(-2).join() === '27,27');
      await press(page, 0, A);
      await page.waitForFunction(() => KP.test.ended !== null, null, { timeout: 5000 });
      expect(await page.evaluate(() => KP.test.ended) === 0, 'the exit code');
      const typed = words(await page.evaluate(() => KP.store.current().text));
      expect(typed.join(' ') === 'Right Esc Esc y', `the journal: ${typed.join(' ')}`);
    } finally {
      await page.close();
    }
  });
}
