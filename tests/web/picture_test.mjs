// A picture's own keys on the page: Save picture's PNG holds the keys the window's F12 would
// write for the same journal; Open… and a drop open a PNG saved here or by the window (through
// keypaint-replay, the window's encoder) as a new session that goes on drawing, with its undo;
// and a table of PNGs that open nothing says why, the session open here left as it was.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import crypto from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { openWaiting, waitReady, typeKept, canvasRgb, parseScript, replayRgb } from './harness.mjs';

const Keyword = 'keypaint keys';

// The chunks of a PNG file, in order.
function chunksOf(png) {
  const chunks = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    chunks.push({ type: png.toString('latin1', at + 4, at + 8), data: png.subarray(at + 8, at + 8 + length) });
    at += 12 + length;
  }
  return chunks;
}
function keysOf(png) {
  const chunk = chunksOf(png).find((c) => c.type === 'zTXt' && c.data.toString('latin1', 0, Keyword.length + 1) === Keyword + '\0');
  return chunk ? zlib.inflateSync(chunk.data.subarray(Keyword.length + 2)).toString('latin1') : null;
}
const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}
// The PNG `png` with its keys' chunk (if any) replaced by one holding `packed`.
function withKeysChunk(png, packed) {
  const parts = [png.subarray(0, 8)];
  for (const c of chunksOf(png).filter((k) => k.type !== 'zTXt')) {
    if (c.type === 'IDAT' && packed) {
      parts.push(chunk('zTXt', Buffer.concat([Buffer.from(Keyword + '\0\0', 'latin1'), packed])));
      packed = null;
    }
    parts.push(chunk(c.type, c.data));
  }
  return Buffer.concat(parts);
}

export function addPictureChecks({ check, expect, expectSamePicture, scriptFile, server, page, replay, work }) {
  const fresh = server.url + '?test&new';
  const textA = 'Space r r F5*3 Right*30 Down*20';
  const keysA = parseScript(textA).keys;
  // keypaint-replay's PNG of `scripts`, as the window's encoder writes it, keys and all.
  function windowPng(name, scripts) {
    const file = path.join(work, name);
    execFileSync(replay, ['--screen', file, ...scripts], { cwd: path.dirname(replay), stdio: ['ignore', 'ignore', 'inherit'] });
    return file;
  }
  async function openFile(p, file) {
    await p.setInputFiles('#open-file', file);
  }
  const noteOf = (p) => p.waitForFunction(() => KP.test.pictureNote, null, { timeout: 30000 }).then((h) => h.jsonValue());

  check('Save picture\'s PNG holds the keys the window writes for the same journal; Open… opens it as a new session that goes on, with its undo', async () => {
    await openWaiting(page, fresh);
    await typeKept(page, keysA);
    const journal = (await page.evaluate(() => KP.store.current())).text;
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
    const saved = path.join(work, 'page-saved.png');
    await download.saveAs(saved);
    const keys = keysOf(fs.readFileSync(saved));
    const fromWindow = keysOf(fs.readFileSync(windowPng('window-of-journal.png', [scriptFile('page-journal.keys', journal)])));
    expect(keys !== null && keys === fromWindow, `the page's keys ${JSON.stringify(keys)}, the window's ${JSON.stringify(fromWindow)}`);
    // The window's reader takes it: keypaint-replay (which --resume shares) draws its picture.
    expectSamePicture(replayRgb(replay, [saved], work), [scriptFile('a.keys', textA)]);
    const before = await page.evaluate(() => KP.store.current().id);
    await openWaiting(page, fresh);
    await openFile(page, saved);
    await page.waitForFunction((id) => KP.store.current().id !== id && KP.store.current().text.length > 0, before, { timeout: 30000 });
    await waitReady(page);
    const file = scriptFile('a.keys', textA);
    expectSamePicture(await canvasRgb(page), [file]);
    expect(await page.evaluate(() => KP.test.fromHistory) > 0, 'the opening replayed the keys again instead of taking the check\'s history');
    // Kept as a session of its own keys: with the check's history beside it, and drawn from no moment.
    const kept = await page.evaluate(() => new Promise((resolve) => {
      const id = KP.store.current().id;
      const r = indexedDB.open('keypaint');
      r.onsuccess = () => {
        const tx = r.result.transaction(['sessions', 'histories']);
        const meta = tx.objectStore('sessions').get(id);
        const history = tx.objectStore('histories').get(id);
        tx.oncomplete = () => {
          r.result.close();
          resolve({ from: meta.result && meta.result.from !== undefined, history: !!history.result });
        };
      };
    }));
    expect(!kept.from && kept.history, `the opened picture was kept ${JSON.stringify(kept)}`);
    await typeKept(page, ['g', 'g', 'ArrowLeft', 'ArrowLeft', 'Alt+Backspace', 'Alt+Backspace', 'Alt+Backspace']);
    expectSamePicture(await canvasRgb(page), [file, scriptFile('a-more.keys', 'g g Left Left Alt-Backspace*3')]);
  });

  check('a PNG the window saved opens on the page, dropped on it too', async () => {
    const file = scriptFile('b.keys', 'Space b b F4 Left*25 F2 Up*15');
    const png = windowPng('window.png', [file]);
    await openWaiting(page, fresh);
    const before = await page.evaluate(() => KP.store.current().id);
    const bytes = fs.readFileSync(png).toString('base64');
    await page.evaluate((b64) => {
      const file = new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], 'window.png', { type: 'image/png' });
      const data = new DataTransfer();
      data.items.add(file);
      document.getElementById('screen').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, bytes);
    await page.waitForFunction((id) => KP.store.current().id !== id && KP.store.current().text.length > 0, before, { timeout: 30000 });
    await waitReady(page);
    expectSamePicture(await canvasRgb(page), [file]);
  });

  // Both are done at the program's next wait: the second asked for before the first was taken
  // up must not take its place (the time-lapse was never made, and Open… never answered).
  check('Save time-lapse and Open… asked for while the program is busy are both done', async () => {
    const file = scriptFile('c.keys', 'Space g g Left*20 Down*10');
    const png = windowPng('busy.png', [file]);
    await openWaiting(page, fresh);
    await typeKept(page, keysA);
    const before = await page.evaluate(() => KP.store.current().id);
    const text = (await page.evaluate(() => KP.store.current())).text;
    // Keys the program takes a second or more to read, then the time-lapse asked for.
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 60000 }), (async () => {
      await page.evaluate(() => {
        for (let i = 0; i < 40000; i++) KP.typeKey('Delete', 'Delete', 0);
        document.getElementById('movie').click();
      });
      await openFile(page, png);
    })()]);
    const saved = path.join(work, 'busy.gif');
    await download.saveAs(saved);
    const movie = path.join(work, 'busy-replay.gif');
    execFileSync(replay, ['--movie', movie, scriptFile('busy-journal.keys', text)], { cwd: path.dirname(replay), stdio: 'ignore' });
    expect(fs.readFileSync(saved).equals(fs.readFileSync(movie)), 'the time-lapse is not of the session as it was');
    await page.waitForFunction((id) => KP.store.current().id !== id && KP.store.current().text.length > 0, before, { timeout: 30000 });
    await waitReady(page);
    expectSamePicture(await canvasRgb(page), [file]);
  });

  check('PNGs that open nothing say why, and the picture open here stays', async () => {
    const a = fs.readFileSync(windowPng('a.png', [scriptFile('a.keys', textA)]));
    const overCap = 'Space' + ' Right*100000'.repeat(40);
    const cases = [
      ['no keys', withKeysChunk(a, null), "'x.png' holds no drawing to go on with: keypaint saved no keys in it"],
      ['keys of another picture', withKeysChunk(a, zlib.deflateSync('Space r r F5*3 Right*31 Down*20')),
        "the keys in 'x.png' do not give its picture: "],
      ['a keys chunk over its size', withKeysChunk(a, crypto.randomBytes((4 << 20) + 1)),
        "the keys in 'x.png' are refused: they take more than 4 MiB in it"],
      ['keys that unpack past the limit', withKeysChunk(a, zlib.deflateSync(Buffer.alloc((16 << 20) + 1, 32))),
        "the keys in 'x.png' are refused: they unpack to more than 16 MiB"],
      ['keys over the keystroke cap', withKeysChunk(a, zlib.deflateSync(overCap)),
        "the keys in 'x.png' are refused: more than 4000000 keystrokes"],
      ['not a PNG', Buffer.from('GIF89a'), "cannot open 'x.png': it is not a PNG picture"],
    ];
    await openWaiting(page, fresh);
    await typeKept(page, ['Space', 'ArrowRight']);
    const here = await page.evaluate(() => KP.store.current());
    for (const [name, png, said] of cases) {
      const file = path.join(work, 'x.png');
      fs.writeFileSync(file, png);
      await page.evaluate(() => { KP.test.pictureNote = null; });
      await openFile(page, file);
      const note = await noteOf(page);
      expect(note.startsWith(said), `${name}: said ${JSON.stringify(note)}`);
      const now = await page.evaluate(() => KP.store.current());
      expect(now.id === here.id && now.text === here.text, `${name}: the session open here changed`);
    }
    await typeKept(page, ['ArrowDown']);
    expectSamePicture(await canvasRgb(page), [scriptFile('here.keys', 'Space Right Down')]);
  });
}
