// The page as an installed app, in a real browser: its manifest and icons, and its service
// worker, which opens the page with no network once it has been visited and replaces the kept
// files when a new build is served, never keeping files of two builds together.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { serve, openWaiting, typeKept, canvasRgb } from './harness.mjs';

// A PNG's width and height, from its header.
function pngSize(file) {
  const png = fs.readFileSync(file);
  if (png.toString('latin1', 12, 16) !== 'IHDR') return null;
  return [png.readUInt32BE(16), png.readUInt32BE(20)];
}

export function addAppChecks({ check, expect, expectSamePicture, scriptFile, server, page, launch, site, source, work }) {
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

  // A new build of the page in `folder`: another title, and its service worker written again by
  // the build's own writer, with the version of the files as they now are.
  function rebuild(folder, title) {
    const index = path.join(folder, 'index.html');
    fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace(/<title>[^<]*<\/title>/, `<title>${title}</title>`));
    const worker = path.join(folder, 'sw.js');
    const names = [...fs.readFileSync(worker, 'utf8').match(/const Files = \[([^\]]*)\]/)[1].matchAll(/'([^']+)'/g)]
      .map((m) => m[1]).filter((n) => n !== './');
    const web = path.join(source, 'platform', 'devices', 'web');
    execFileSync('cmake', [`-DSITE=${folder}`, `-DTEMPLATE=${path.join(web, 'service_worker.js')}`,
      `-DFILES=${names.join(',')}`, '-P', path.join(web, 'write_service_worker.cmake')]);
    return { version: fs.readFileSync(worker, 'utf8').match(/const Version = '([0-9a-f]+)'/)[1], names };
  }
  const sha256 = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');

  check('once visited, the page opens and draws with the network off; a new build replaces it at the next visit, never mixed', async () => {
    const servers = [
      ['a server that lets nothing be cached', { cacheable: false, halfDeployed: false }],
      ['a server that lets the browser keep every file for an hour', { cacheable: true, halfDeployed: false }],
      ['a new service worker served before the new page', { cacheable: true, halfDeployed: true }],
    ];
    for (const [name, { cacheable, halfDeployed }] of servers) {
      const copy = fs.mkdtempSync(path.join(work, 'site-'));
      for (const f of fs.readdirSync(site)) fs.copyFileSync(path.join(site, f), path.join(copy, f));
      let own = await serve(copy, 0, { cacheable });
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
        const oldIndex = fs.readFileSync(path.join(copy, 'index.html'));
        const { version, names } = rebuild(copy, 'keypaint, built again');
        const keptNames = () => p.evaluate(() => caches.keys().then((k) => k.join()));
        const firstKept = await keptNames();
        if (halfDeployed) {
          // The new worker arrives while the server still has the old page: the worker is not
          // installed, and the page goes on from the files it kept.
          const newIndex = fs.readFileSync(path.join(copy, 'index.html'));
          fs.writeFileSync(path.join(copy, 'index.html'), oldIndex);
          own = await serve(copy, port, { cacheable });
          const state = await p.evaluate(async () => {
            const registration = await navigator.serviceWorker.getRegistration();
            await registration.update().catch(() => {});
            const worker = registration.installing;
            if (!worker) return 'none';
            await new Promise((resolve) => {
              const see = () => { if (worker.state !== 'installing') resolve(); };
              worker.onstatechange = see;
              see();
            });
            return worker.state;
          });
          expect(state === 'redundant', `${name}: the half-deployed build's worker is ${state}`);
          expect(await keptNames() === firstKept, `${name}: the kept files are ${await keptNames()}`);
          await own.close();
          fs.writeFileSync(path.join(copy, 'index.html'), newIndex);
        }
        own = await serve(copy, port, { cacheable });
        await p.goto(own.url + '?test');
        // The tab's title is the page's own, and once the program draws, the pen's state after it.
        const pageTitle = async () => (await p.title()).split(' — ')[0];
        expect(await pageTitle() === 'keypaint', `${name}: the first visit after the build runs the kept page`);
        // The visit fetched the new worker, which keeps the new files and drops the old ones.
        for (let tries = 0; await keptNames() !== 'keypaint-' + version; tries++) {
          expect(tries < 100, `${name}: the kept files are ${await keptNames()}`);
          await p.waitForTimeout(50);
        }
        const kept = await p.evaluate(async (cacheName) => {
          const cache = await caches.open(cacheName);
          const hashes = {};
          for (const request of await cache.keys()) {
            const bytes = await (await cache.match(request)).arrayBuffer();
            hashes[new URL(request.url).pathname] = [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))]
              .map((b) => b.toString(16).padStart(2, '0')).join('');
          }
          return hashes;
        }, 'keypaint-' + version);
        const mixed = Object.entries(kept).filter(([file, hash]) =>
          hash !== sha256(path.join(copy, file === '/' ? 'index.html' : file.slice(1))));
        expect(Object.keys(kept).length === names.length + 1, `${name}: kept ${Object.keys(kept)}`);
        expect(mixed.length === 0, `${name}: kept from another build: ${mixed.map(([f]) => f)}`);
        await p.goto(own.url + '?test');
        expect(await pageTitle() === 'keypaint, built again', `${name}: the next visit shows "${await p.title()}"`);
        await own.close();
      } finally {
        await browser.close();
      }
    }
  });
}
