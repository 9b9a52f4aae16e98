// The docs' pictures of the page: docs/drawing.keys drawn in headless Chromium (web.png, beside
// OUT.png); the same with a second picture kept beside it, the share link made, and the list of
// pictures open (OUT.png); and the page on a phone, upright and on its side, with the touch pad
// (web-phone.png, web-phone-landscape.png).
//
// node screenshot.mjs SITE_DIR DOCS_DIR OUT.png
import fs from 'node:fs';
import path from 'node:path';
import { serve, launch, openWaiting, typeKept, parseScript } from './harness.mjs';
import { phonePictures } from './touch_test.mjs';

const [site, docs, out] = process.argv.slice(2).map((p) => path.resolve(p));
const server = await serve(site);
const browser = await launch();
try {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 960, height: 680 });
  await openWaiting(page, server.url + '?new');
  await typeKept(page, parseScript('Space F4 F5*6 Right*40 Down*30').keys);
  await openWaiting(page, server.url + '?new');
  await typeKept(page, parseScript(fs.readFileSync(path.join(docs, 'drawing.keys'), 'utf8')).keys);
  await page.waitForTimeout(1600);  // the list's small picture of this one is kept by then
  await page.screenshot({ path: path.join(path.dirname(out), 'web.png') });
  await page.click('#share');
  await page.waitForSelector('#share-box:not([hidden])');
  // The share box lies over the controls: F3 opens the list.
  await page.keyboard.press('F3');
  await page.waitForSelector('#picture-list li img[src]');
  await page.screenshot({ path: out });
  await phonePictures(server.url, docs, path.dirname(out));
} finally {
  await browser.close();
  await server.close();
}
