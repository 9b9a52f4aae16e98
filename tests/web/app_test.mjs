// The page as an installed app, in a real browser: its manifest and icons, and its service
// worker, which opens the page with no network once it has been visited and replaces the kept
// files when a new build is served.
import fs from 'node:fs';
import path from 'node:path';
import { serve, openWaiting, typeKept, canvasRgb } from './harness.mjs';

// A PNG's width and height, from its header.
function pngSize(file) {
  const png = fs.readFileSync(file);
  if (png.toString('latin1', 12, 16) !== 'IHDR') return null;
  return [png.readUInt32BE(16), png.readUInt32BE(20)];
}

export function addAppChecks({ check, expect, expectSamePicture, scriptFile, server, page, launch, site, work }) {
  check('the manifest names the app, opens it standalone, and its icons are 192 and 512 pixels', async () => {
    await page.goto(server.url + '?test&new');
    const manifest = await page.evaluate(async () =>
      (await fetch(document.querySelector('link[rel=manifest]').href)).json());
    expect(manifest.name === 'keypaint' && manifest.display === 'standalone' && manifest.start_url === './',
      `the manifest says ${JSON.stringify(manifest)}`);
    expect(/^#[0-9a-f]{6}$/i.test(manifest.theme_color) && /^#[0-9a-f]{6}$/i.test(manifest.background_color),
      'the colours');
    for (const size of [192, 512]) {
      const icon = manifest.icons.find((i) => i.sizes === `${size}x${size}`);
      expect(icon && icon.type === 'image/png', `no ${size}-pixel icon`);
      const real = pngSize(path.join(site, icon.src));
      expect(real && real[0] === size && real[1] === size, `${icon.src} is ${real}`);
    }
  });

  check('once visited, the page opens and draws with the network off; a new build replaces it at the next visit', async () => {
    const copy = fs.mkdtempSync(path.join(work, 'site-'));
    for (const f of fs.readdirSync(site)) fs.copyFileSync(path.join(site, f), path.join(copy, f));
    let own = await serve(copy);
    const port = new URL(own.url).port;
    const browser = await launch();
    try {
      const p = await browser.context.newPage();
      await openWaiting(p, own.url + '?test&new');
      await p.evaluate(() => navigator.serviceWorker.ready);
      await own.close();
      await openWaiting(p, own.url + '?test');
      await typeKept(p, ['Space', 'r', 'r', 'F5', 'ArrowRight', 'ArrowRight', 'ArrowDown']);
      expectSamePicture(await canvasRgb(p), [scriptFile('offline.keys', 'Space r r F5 Right*2 Down')]);
      // A new build: another page and another worker version on the same address.
      const index = path.join(copy, 'index.html');
      fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>keypaint</title>', '<title>keypaint, built again</title>'));
      const worker = path.join(copy, 'sw.js');
      fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(/const Version = '([0-9a-f]+)'/, "const Version = 'rebuilt'"));
      own = await serve(copy, port);
      await p.goto(own.url + '?test');
      // The tab's title is the page's own, and once the program draws, the pen's state after it.
      const pageTitle = async () => (await p.title()).split(' — ')[0];
      expect(await pageTitle() === 'keypaint', 'the first visit after the build runs the kept page');
      // The visit fetched the new worker, which keeps the new files and drops the old ones.
      const kept = () => p.evaluate(() => caches.keys().then((k) => k.join()));
      for (let tries = 0; await kept() !== 'keypaint-rebuilt'; tries++) {
        expect(tries < 100, `the kept files are ${await kept()}`);
        await p.waitForTimeout(50);
      }
      await p.goto(own.url + '?test');
      expect(await pageTitle() === 'keypaint, built again', `the next visit shows "${await p.title()}"`);
      await own.close();
    } finally {
      await browser.close();
    }
  });
}
