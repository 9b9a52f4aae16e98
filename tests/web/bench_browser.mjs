// keypaint-bench's portable cases built for a browser's worker (keypaint-bench-browser.js, with
// its .wasm and .data), run in Debian's Chromium or, with --firefox, Firefox ESR: the times of
// bench/wasm_ratios.sh in the browsers the page runs in. A worker, so that no long case holds up
// the page's own thread. Prints the cases' lines as keypaint-bench-portable prints them, and
// exits with the program's status.
//
// node bench_browser.mjs WASM_BUILD_DIR [--firefox] [keypaint-bench-portable's options...]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchFirefox } from './firefox.mjs';
import { launch, serve } from './harness.mjs';

const [built, ...rest] = process.argv.slice(2);
const firefox = rest.includes('--firefox');
const options = rest.filter((arg) => arg !== '--firefox');

const Worker = `
self.onmessage = (message) => {
  self.Module = {
    arguments: message.data,
    print: (line) => postMessage({ line }),
    printErr: (line) => postMessage({ error: line }),
    onExit: (status) => postMessage({ status }),
  };
  importScripts('keypaint-bench-browser.js');
};`;

// The options go to the worker as JSON, never as markup.
const Page = `<!doctype html><meta charset="utf-8"><title>keypaint-bench</title><script>
window.benchStatus = null;
const worker = new Worker('worker.js');
worker.onmessage = ({ data }) => {
  if ('line' in data) console.log(data.line);
  if ('error' in data) console.error(data.error);
  if ('status' in data) window.benchStatus = data.status;
};
worker.onerror = (event) => { console.error(event.message); window.benchStatus = 1; };
worker.postMessage(JSON.parse(document.currentScript.dataset.options));
</script>`;

if (!fs.existsSync(path.join(built, 'keypaint-bench-browser.wasm'))) {
  console.log(`SKIP: no keypaint-bench-browser in ${built} (scripts/build-web.sh builds it)`);
  process.exit(77);
}
const root = fs.mkdtempSync(path.join(os.tmpdir(), 'keypaint-bench-'));
for (const file of ['keypaint-bench-browser.js', 'keypaint-bench-browser.wasm', 'keypaint-bench-browser.data'])
  fs.copyFileSync(path.join(built, file), path.join(root, file));
fs.writeFileSync(path.join(root, 'worker.js'), Worker);
fs.writeFileSync(path.join(root, 'favicon.ico'), '');
const escaped = JSON.stringify(options).replace(/&/g, '&amp;').replace(/"/g, '&quot;');
fs.writeFileSync(path.join(root, 'index.html'), Page.replace('<script>', `<script data-options="${escaped}">`));

const server = await serve(root);
const browser = firefox ? await launchFirefox() : await launch();
let status = 1;
try {
  const page = await browser.context.newPage();
  page.on('console', (message) =>
    (message.type() === 'error' ? process.stderr : process.stdout).write(`${message.text()}\n`));
  await page.goto(server.url);
  await page.waitForFunction(() => window.benchStatus !== null, null, { timeout: 0 });
  status = await page.evaluate(() => window.benchStatus);
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(root, { recursive: true, force: true });
}
process.exit(status);
