// The page for a keyboard alone and a screen reader, in a real browser: axe-core's WCAG 2.2 A and
// AA rules and its best practices over every state of the page (no violation); Tab leaving the
// canvas for the controls and coming back, none of it read by the program; the controls, the
// Pictures list and the share box worked by keys; what the live region says after each key; and
// the page's content security policy, which refuses what is not the page's own.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { openWaiting, typeKept } from './harness.mjs';

const AxeTags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa', 'best-practice'];
const Start = 'white · width 2 · solid · step 1 · pen down';
const HelpWords = 'Extended Help Menu. Here are some hints to help you better understand the program.';

// Put into every page before its own scripts: a break of the page's content security policy is
// a console error, which fails the checks, unless a check asked for one.
export function watchPolicy() {
  window.keypaintViolations = [];
  document.addEventListener('securitypolicyviolation', (e) => {
    window.keypaintViolations.push(`${e.effectiveDirective} ${e.blockedURI || 'inline'}`);
    if (!window.keypaintExpectsViolations) {
      console.error(`keypaint-test: content security policy broken: ${e.effectiveDirective} ${e.blockedURI || 'inline'}`);
    }
  });
}

export function addA11yChecks({ check, expect, server, page, inFirefox, pageErrors }) {
  const fresh = server.url + '?test&new';
  const axeSource = inFirefox ? null
    : fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
  const said = () => page.evaluate(() => KP.test.said);
  const focused = () => page.evaluate(() => document.activeElement && (document.activeElement.id || document.activeElement.tagName));
  const untilSaid = (count) => page.waitForFunction((n) => KP.test.said.length >= n, count, { timeout: 5000 });

  // axe-core's violations of the page as it stands, one line each.
  async function violations(state) {
    if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(axeSource);
    const found = await page.evaluate((tags) => axe.run(document, { runOnly: { type: 'tag', values: tags } })
      .then((r) => r.violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)), AxeTags);
    return found.map((v) => `${state}: ${v}`);
  }

  check('axe-core finds no violation of WCAG 2.2 A and AA or of its best practices in any state of the page', async () => {
    const found = [];
    await page.goto(fresh);
    await page.waitForFunction(() => KP.test.said.length > 0 && !document.getElementById('screen').hidden);
    found.push(...await violations('the splash'));
    await page.keyboard.press('Space');
    await page.waitForFunction(() => KP.test.waiting);
    found.push(...await violations('drawing'));
    await page.keyboard.press('F1');
    await page.waitForFunction(() => KP.test.said.some((s) => s.startsWith('Extended Help Menu')));
    found.push(...await violations('the help window'));
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => KP.test.said.includes('Really Quit? (Y/N)'));
    found.push(...await violations('the quit dialog'));
    await page.keyboard.press('y');
    await page.waitForFunction(() => KP.test.ended !== null);
    found.push(...await violations('ended'));

    await openWaiting(page, fresh);
    await typeKept(page, ['Space', 'r', 'r', 'ArrowRight']);
    await page.click('#pictures-open');
    await page.waitForFunction(() => !document.getElementById('pictures').hidden &&
      document.querySelectorAll('#picture-list li').length > 0);
    found.push(...await violations('Pictures'));
    await page.keyboard.press('Escape');
    await page.click('#share');
    await page.waitForFunction(() => !document.getElementById('share-box').hidden);
    found.push(...await violations('the share box'));

    // The touch pad, where the page has one: shown by its own control, or else by hand.
    if (await page.evaluate(() => !!document.getElementById('pad'))) {
      await page.evaluate(() => {
        const pad = document.getElementById('pad');
        const toggle = document.querySelector('[aria-controls="pad"]');
        if (pad.hidden && toggle) toggle.click();
        if (pad.hidden) pad.hidden = false;
      });
      found.push(...await violations('the touch pad'));
    }
    expect(found.length === 0, found.join('\n    '));
  });

  check('Tab and Shift-Tab move the focus from the canvas to the controls and back; the program reads none of it', async () => {
    await openWaiting(page, fresh);
    await typeKept(page, ['Space']);
    expect(await focused() === 'screen', `the page opens with ${await focused()} focused`);
    const canvasRing = () => page.evaluate(() => {
      const style = getComputedStyle(document.getElementById('screen'));
      return { style: style.outlineStyle, width: parseFloat(style.outlineWidth), offset: parseFloat(style.outlineOffset) };
    });
    const visits = [];
    for (let i = 0; i < 5; i++) {
      await page.keyboard.press('Tab');
      visits.push(await focused());
    }
    expect(visits.join() === 'save,new,pictures-open,movie,share', `Tab went to ${visits.join(', ')}`);
    const ring = await page.evaluate(() => {
      const style = getComputedStyle(document.activeElement);
      return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
    });
    expect(ring, 'the focused control shows no focus ring');
    for (let i = 0; i < 5; i++) await page.keyboard.press('Shift+Tab');
    expect(await focused() === 'screen', `Shift-Tab came back to ${await focused()}`);
    // Outside the picture: drawn around the canvas, never over its pixels.
    const { style, width, offset } = await canvasRing();
    expect(style !== 'none' && width >= 2 && offset >= 0, `the canvas's focus ring: ${style} ${width}px, ${offset}px out`);
    const kept = await page.evaluate(() => ({ bytes: KP.test.bytes, text: KP.store.current().text }));
    expect(JSON.stringify(kept.bytes) === '[32]', `the program read ${JSON.stringify(kept.bytes)}`);
    expect(!/\bTab\b/.test(kept.text), `the journal holds ${JSON.stringify(kept.text)}`);
    // The keys go to the program again.
    await typeKept(page, ['F5']);
    expect(JSON.stringify(await page.evaluate(() => KP.test.bytes)) === '[32,0,63]', 'F5 after coming back');
  }, { firefox: true });

  check('the controls, the Pictures list and the share box are worked by keys alone', async () => {
    await openWaiting(page, fresh);
    await typeKept(page, ['Space', 'g', 'g', 'ArrowDown']);
    const id = await page.evaluate(() => KP.store.current().id);
    // Pictures opens with Enter, takes the focus, and ESC gives it back to the canvas.
    await page.focus('#pictures-open');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.getElementById('pictures').hidden);
    expect(await focused() === 'pictures-close', `Pictures opened with ${await focused()} focused`);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.getElementById('pictures').hidden);
    expect(await focused() === 'screen', `ESC left ${await focused()} focused`);
    // Share with the space bar: the link to copy is reached with Tab and selected whole.
    await page.focus('#share');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => !document.getElementById('share-box').hidden);
    const stops = [];
    for (let i = 0; i < 8 && stops[stops.length - 1] !== 'share-link'; i++) {
      await page.keyboard.press('Tab');
      stops.push(await focused());
    }
    expect(stops.includes('share-link'), `Tab never reached the link: ${stops.join(', ')}`);
    const selected = await page.evaluate(() => {
      const f = document.getElementById('share-link');
      return f.selectionStart === 0 && f.selectionEnd === f.value.length && f.value.includes('#k1.');
    });
    expect(selected, 'the link is not selected to copy');
    const after = await page.evaluate(() => ({ id: KP.store.current().id, bytes: KP.test.bytes.length }));
    expect(after.id === id && after.bytes === 5, `the keys reached the program: ${JSON.stringify(after)}`);
  });

  check('the live region says each window, the state once the keys pause, the cursor once it rests, and undo and redo', async () => {
    await page.goto(fresh);
    await untilSaid(1);
    const region = () => page.evaluate(() => {
      const r = document.getElementById('said');
      return { text: r.textContent, elements: r.children.length, live: r.getAttribute('aria-live'), focusable: r.tabIndex >= 0 };
    });
    const first = await region();
    expect(first.text === 'This Is Not Shareware! Press Any Key To Continue', `the splash: "${first.text}"`);
    expect(first.live === 'polite' && !first.focusable, 'the region is not a polite one that takes no keys');
    const rows = [
      { keys: ['Space'], says: [`${Start}. x 319, y 200`], state: Start },
      // Nothing to take back yet: it beeps, and says nothing.
      { keys: ['Alt+Backspace'], says: [] },
      { keys: ['r', 'r'], says: ['red · width 2 · solid · step 1 · pen down'] },
      { keys: ['F5'], says: ['red · width 3 · solid · step 1 · pen down'] },
      { keys: ['F7'], says: ['red · width 3 · solid · step 1 · pen up'], state: 'red · width 3 · solid · step 1 · pen up' },
      // Held down: said once, where the cursor came to rest.
      { keys: Array(25).fill('ArrowRight'), says: ['x 344, y 200'] },
      { keys: ['Alt+Backspace'], says: ['Undone. x 319, y 200'] },
      { keys: ['Shift+Alt+Backspace'], says: ['Redone. x 344, y 200'] },
      { keys: ['F1'], says: [HelpWords] },
      { keys: ['Escape'], says: ['Really Quit? (Y/N)'] },
      { keys: ['n'], says: ['red · width 3 · solid · step 1 · pen up. x 344, y 200'] },
    ];
    for (const row of rows) {
      const before = (await said()).length;
      for (const key of row.keys) await page.keyboard.press(key);
      await untilSaid(before + row.says.length);
      await page.waitForTimeout(700);  // nothing more comes once the cursor has rested
      const now = (await said()).slice(before);
      const ok = now.length === row.says.length && now.every((s, i) => s.startsWith(row.says[i]));
      expect(ok, `after ${row.keys.join(' ')} the region said ${JSON.stringify(now)}`);
      const { text, elements } = await region();
      const last = now.length ? now[now.length - 1] : text;
      expect(text === last && elements === 0, `the region holds "${text}" and ${elements} elements`);
      if (row.state) {
        const shown = await page.evaluate(() => [document.getElementById('status').textContent, document.title]);
        expect(shown[0] === row.state && shown[1] === `keypaint — ${row.state}`, `the status line and title: ${shown}`);
      }
    }
    // After the dialog's N the loop reads a key again: ESC is its end-of-pass read's.
    for (const key of ['Escape', 'Escape', 'y']) await page.keyboard.press(key);
    await page.waitForFunction(() => KP.test.ended !== null);
    await page.waitForTimeout(500);
    const end = await said();
    expect(end[end.length - 1].startsWith('keypaint has ended.'), `at the end it said ${JSON.stringify(end.slice(-2))}`);
    const shown = await page.evaluate(() => [document.getElementById('status').textContent, document.title]);
    expect(shown[0] === '' && shown[1] === 'keypaint', `after the end the status line and title say ${shown}`);
  }, { firefox: true });

  check('a reopened session is said as it stands, never as the splash its replay went through', async () => {
    await openWaiting(page, fresh);
    await typeKept(page, ['Space', 'r', 'r', 'ArrowDown', 'ArrowDown']);
    await openWaiting(page, server.url + '?test');
    await untilSaid(1);
    await page.waitForTimeout(700);
    const now = await said();
    expect(JSON.stringify(now) === JSON.stringify(['red · width 2 · solid · step 1 · pen down. x 319, y 202']),
      `the reopened page said ${JSON.stringify(now)}`);
  }, { firefox: true });

  check("the page's content security policy refuses inline script, eval and others' files", async () => {
    await page.goto(fresh);
    await page.waitForFunction(() => !document.getElementById('screen').hidden);
    const policy = await page.evaluate(() => document.querySelector('meta[http-equiv="Content-Security-Policy"]').content);
    expect(/script-src 'self' 'wasm-unsafe-eval';/.test(policy) && /default-src 'self'/.test(policy) &&
      !/unsafe-inline/.test(policy), `the policy is "${policy}"`);
    const errorsBefore = pageErrors.length;
    const result = await page.evaluate(() => new Promise((resolve) => {
      window.keypaintExpectsViolations = true;
      const inline = document.createElement('script');
      inline.textContent = 'window.inlineRan = true;';
      document.body.append(inline);
      // From a task of the page's own: DevTools' evaluation itself is let through.
      setTimeout(() => {
        try {
          window.evalRan = window.eval('true');
        } catch (e) {
          // refused
        }
      }, 0);
      const other = document.createElement('script');
      other.src = 'http://localhost:9/elsewhere.js';
      document.body.append(other);
      const styled = document.createElement('div');
      styled.setAttribute('style', 'color: red');
      document.body.append(styled);
      setTimeout(() => {
        window.keypaintExpectsViolations = false;
        resolve({ inline: !!window.inlineRan, evalRan: !!window.evalRan, styled: getComputedStyle(styled).color, seen: window.keypaintViolations });
      }, 300);
    }));
    // Firefox reports each refusal as an error of the page too: these were asked for.
    const asked = pageErrors.splice(errorsBefore).filter((e) => !/Content-Security-Policy/.test(e));
    pageErrors.push(...asked);
    expect(!result.inline && !result.evalRan, `ran: inline ${result.inline}, eval ${result.evalRan}`);
    expect(result.styled !== 'rgb(255, 0, 0)', 'a style attribute took effect');
    for (const directive of ['script-src-elem', 'script-src', 'style-src-attr']) {
      expect(result.seen.some((v) => v.startsWith(directive + ' ')), `no ${directive} violation: ${result.seen}`);
    }
  }, { firefox: true });
}
