// The page's Share box in a real browser: what it says when the link is copied and when the
// browser will not copy it, its Close and ESC, the system's share sheet where there is one, and
// the canvas, which keeps its size, on phones (touch emulation) and at a desk.
import { chromium } from 'playwright-core';
import { ChromiumBinary, openWaiting, typeKept } from './harness.mjs';
import { TouchSizes } from './touch_test.mjs';

const Copied = 'Link copied';
const NotCopied = 'Not copied (the browser did not let the page): copy the link by hand.';

export function addShareChecks({ check, expect, server }) {
  const fresh = server.url + '?test&new';
  const origin = new URL(server.url).origin;

  // A page in its own context, `size` and touch as given, with what `before` puts in first.
  async function sharePage(browser, size, before = null) {
    const context = await browser.newContext({
      viewport: { width: size.width, height: size.height }, deviceScaleFactor: size.scale || 1,
      hasTouch: !!size.touch, isMobile: !!size.touch,
    });
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
    const page = await context.newPage();
    if (before) await page.addInitScript(before);
    await openWaiting(page, fresh);
    await typeKept(page, ['Space', 'g', 'g', 'ArrowRight', 'ArrowRight']);
    return page;
  }
  const shown = (page) => page.evaluate(() => {
    const box = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    return {
      canvas: box('screen'), share: document.getElementById('share-box').hidden ? null : box('share-box'),
      said: document.getElementById('share-said').textContent, focus: document.activeElement.id,
      pad: [...document.querySelectorAll('#pad button')].filter((b) => b.offsetParent !== null ||
        getComputedStyle(b).position === 'fixed').map((b) => b.getBoundingClientRect()),
      sent: !document.getElementById('share-send').hidden,
    };
  });
  // A tap on a touch screen, a click elsewhere.
  const press = (page, size, selector) => (size.touch ? page.locator(selector).tap() : page.click(selector));
  const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;

  check('Share says "Link copied", shown and spoken, and the canvas keeps its size and stays uncovered, on phones and at a desk', async () => {
    const browser = await chromium.launch({ executablePath: ChromiumBinary, headless: true, args: ['--disable-gpu'] });
    try {
      const sizes = [...TouchSizes.filter((s) => s.width !== 768).map((s) => ({ ...s, touch: true })),
        { name: 'a desk', width: 1280, height: 800, scale: 1 }];
      for (const size of sizes) {
        const page = await sharePage(browser, size);
        const before = await shown(page);
        await press(page, size, '#share');
        await page.waitForFunction(() => document.getElementById('share-said').textContent !== '');
        await page.waitForTimeout(100);  // a frame for anything that would refit the canvas
        const after = await shown(page);
        const where = `on ${size.name}`;
        expect(after.canvas.width === before.canvas.width && after.canvas.height === before.canvas.height,
          `${where} the canvas went from ${before.canvas.width} to ${after.canvas.width} CSS pixels wide`);
        expect(after.said === Copied, `${where} the box says "${after.said}"`);
        expect((await page.evaluate(() => KP.test.said)).includes(Copied), `${where} nothing said ${Copied}`);
        expect(!overlap(after.share, after.canvas), `${where} the box covers the picture: ${JSON.stringify(after.share)}`);
        expect(after.share.left >= 0 && after.share.right <= size.width && after.share.top >= 0 && after.share.bottom <= size.height,
          `${where} the box is cut off: ${JSON.stringify(after.share)}`);
        expect(!after.pad.some((b) => overlap(b, after.share)), `${where} the box covers the touch pad`);
        const link = await page.$eval('#share-link', (f) => f.value);
        expect(await page.evaluate(() => navigator.clipboard.readText()) === link && link.includes('#k1.'),
          `${where} the clipboard does not hold the link`);
        expect(after.focus === 'screen', `${where} the keys went to ${after.focus}, not the canvas`);
        // Close closes it, and gives the keys back.
        await press(page, size, '#share-close');
        const closed = await shown(page);
        expect(closed.share === null && closed.focus === 'screen', `${where} after Close: ${JSON.stringify(closed.share)}, ${closed.focus}`);
        await page.context().close();
      }
    } finally {
      await browser.close();
    }
  });

  check('the share box closes with ESC, and where the browser will not copy, says so and selects the link to copy by hand', async () => {
    const browser = await chromium.launch({ executablePath: ChromiumBinary, headless: true, args: ['--disable-gpu'] });
    try {
      const page = await sharePage(browser, { width: 1280, height: 800 }, () => {
        navigator.clipboard.writeText = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
      });
      await page.click('#share');
      await page.waitForFunction(() => document.getElementById('share-said').textContent !== '');
      const refused = await page.evaluate(() => {
        const f = document.getElementById('share-link');
        return { said: document.getElementById('share-said').textContent, spoken: KP.test.said.slice(-1)[0],
          focus: document.activeElement.id, selected: f.selectionStart === 0 && f.selectionEnd === f.value.length };
      });
      expect(refused.said === NotCopied && refused.spoken === NotCopied, `it said ${JSON.stringify(refused)}`);
      expect(refused.focus === 'share-link' && refused.selected, `the link is not selected to copy: ${JSON.stringify(refused)}`);
      const bytes = await page.evaluate(() => KP.test.bytes.length);
      await page.keyboard.press('Escape');
      const closed = await shown(page);
      expect(closed.share === null && closed.focus === 'screen', `ESC left the box ${JSON.stringify(closed.share)}, ${closed.focus} focused`);
      expect(await page.evaluate(() => KP.test.bytes.length) === bytes, 'the ESC that closed the box reached the program');
      await page.context().close();
    } finally {
      await browser.close();
    }
  });

  check("Share offers the system's share sheet where the browser has one, with the link; cancelling it says nothing", async () => {
    const browser = await chromium.launch({ executablePath: ChromiumBinary, headless: true, args: ['--disable-gpu'] });
    try {
      const none = await sharePage(browser, { width: 412, height: 915, scale: 2, touch: true },
        () => { delete Navigator.prototype.share; delete Navigator.prototype.canShare; });
      await none.click('#share');
      await none.waitForFunction(() => document.getElementById('share-said').textContent !== '');
      expect(!(await shown(none)).sent, 'a browser without a share sheet is offered one');
      await none.context().close();

      const phone = await sharePage(browser, { width: 412, height: 915, scale: 2, touch: true }, () => {
        window.shared = [];
        navigator.share = (data) => {
          window.shared.push(data);
          return window.shared.length === 1 ? Promise.resolve() : Promise.reject(new DOMException('cancelled', 'AbortError'));
        };
      });
      await phone.locator('#share').tap();
      await phone.waitForFunction(() => document.getElementById('share-said').textContent !== '');
      expect((await shown(phone)).sent, 'the share sheet is not offered');
      const link = await phone.$eval('#share-link', (f) => f.value);
      const saidBefore = (await phone.evaluate(() => KP.test.said)).length;
      await phone.locator('#share-send').tap();
      await phone.locator('#share-send').tap();  // and cancelled
      await phone.waitForFunction(() => window.shared.length === 2);
      await phone.waitForTimeout(100);
      const shared = await phone.evaluate(() => window.shared);
      expect(shared[0].url === link, `the sheet was given ${JSON.stringify(shared[0])}`);
      expect((await phone.evaluate(() => KP.test.said)).length === saidBefore &&
        (await shown(phone)).said === Copied, 'a cancelled share sheet said something');
      await phone.context().close();
    } finally {
      await browser.close();
    }
  });
}
