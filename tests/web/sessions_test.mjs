// The page's kept sessions in a real browser: a reload, a restart of the browser and a second
// tab open on the right picture; New picture and Pictures; Save time-lapse against
// keypaint-replay --movie; share links, good and broken; storage that is refused or garbled.
// Every picture is held against keypaint-replay's for the same keys.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { openWaiting, waitReady, typeKept, canvasRgb, parseScript } from './harness.mjs';

const Garbled = 'A kept picture could not be read and was dropped.';
const BadLink = 'The link could not be read: this is a new picture.';
const CannotKeep = 'This browser does not let the page keep the picture: it is lost when the page closes.';

export function addSessionChecks({ check, expect, expectSamePicture, scriptFile, server, page, launch, replay, work }) {
  const fresh = server.url + '?test&new';
  const again = server.url + '?test';
  const kept = (p) => p.evaluate(() => KP.store.current());
  const notes = (p) => p.evaluate(() => KP.test.notes);
  const listed = (p) => p.evaluate(() => KP.store.list().then((l) => l.map((s) => ({ id: s.id, keys: s.keys }))));
  // Draws a few strokes in a fresh session; the script and its file for keypaint-replay.
  async function draw(p, text, keys) {
    await openWaiting(p, fresh);
    await typeKept(p, keys);
    return scriptFile(`${text}.keys`, text);
  }
  const strokesA = ['Space', 'r', 'r', 'F5', 'F5', 'F5', ...Array(30).fill('ArrowRight'), ...Array(20).fill('ArrowDown')];
  const textA = 'Space r r F5*3 Right*30 Down*20';
  const strokesB = ['Space', 'g', 'g', 'F4', ...Array(25).fill('ArrowLeft'), 'F2', ...Array(15).fill('ArrowUp')];
  const textB = 'Space g g F4 Left*25 F2 Up*15';

  check('a reload opens on the same picture, with no key typed, and the keys go on being kept', async () => {
    const file = await draw(page, textA, strokesA);
    const before = await kept(page);
    await openWaiting(page, again);
    const after = await kept(page);
    expect(after.id === before.id && after.text === before.text, `the same session after the reload: ${JSON.stringify([before, after])}`);
    expect((await page.evaluate(() => KP.test.bytes)).length === 0, 'no key was read from the keyboard');
    expectSamePicture(await canvasRgb(page), [file]);
    await typeKept(page, ['ArrowDown', 'ArrowDown', 'ArrowDown']);
    await openWaiting(page, again);
    expectSamePicture(await canvasRgb(page), [file, scriptFile('down3.keys', 'Down*3')]);
  }, { firefox: true });

  check("Alt-Backspace takes back a step, Shift-Alt-Backspace puts it back, kept as typed; never the browser's", async () => {
    const text = 'Space r r F5*3 Right*30 Down*10 Alt-Backspace Alt-Backspace Shift-Alt-Backspace g g Left*5';
    await openWaiting(page, fresh);
    await page.evaluate(() => {
      window.edits = [];
      window.addEventListener('keydown', (e) => { if (e.code === 'Backspace') window.edits.push(e.defaultPrevented); });
    });
    await typeKept(page, parseScript(text).keys);
    const file = scriptFile('undo.keys', text);
    expectSamePicture(await canvasRgb(page), [file]);
    const journal = (await kept(page)).text;
    expect(journal.split(/\s+/).join(' ').includes(' Down Alt-Backspace Alt-Backspace Shift-Alt-Backspace g '),
      `kept as ${JSON.stringify(journal)}`);
    expect(JSON.stringify(await page.evaluate(() => window.edits)) === '[true,true,true]', 'the browser saw an undo key');
    // After a reload the steps before it are still there to take back.
    await openWaiting(page, again);
    expectSamePicture(await canvasRgb(page), [file]);
    await typeKept(page, ['Alt+Backspace']);
    expectSamePicture(await canvasRgb(page), [file, scriptFile('undo1.keys', 'Alt-Backspace')]);
  }, { firefox: true });

  check('a session opens at its last checkpoint, from the undo history kept beside its script', async () => {
    const text = 'Space F5*3 Right*250 Down*200 b b Left*300 F4 Up*150 Alt-Backspace';
    await openWaiting(page, fresh);
    await typeKept(page, parseScript(text).keys);
    await page.evaluate(() => KP.store.saveHistory());
    await openWaiting(page, again);
    const from = await page.evaluate(() => KP.test.fromHistory);
    expect(from > 900, `the history stood for ${from} keys`);
    const file = scriptFile('history.keys', text);
    expectSamePicture(await canvasRgb(page), [file]);
    await typeKept(page, ['Alt+Backspace', 'Shift+Alt+Backspace', 'Alt+Backspace']);
    expectSamePicture(await canvasRgb(page), [file, scriptFile('more.keys', 'Alt-Backspace Shift-Alt-Backspace Alt-Backspace')]);
  });

  check('a restart of the browser on the same profile opens on the last picture', async () => {
    const profile = fs.mkdtempSync(path.join(work, 'profile-'));
    let browser = await launch(profile);
    let p = await browser.context.newPage();
    const file = await draw(p, textB, strokesB);
    await browser.close();
    browser = await launch(profile);
    try {
      p = await browser.context.newPage();
      await openWaiting(p, again);
      expectSamePicture(await canvasRgb(p), [file]);
    } finally {
      await browser.close();
    }
  });

  check('two tabs each keep their own session, and each reload reopens its own', async () => {
    const other = await page.context().newPage();
    try {
      const fileA = await draw(page, textA, strokesA);
      const a = await kept(page);
      await openWaiting(other, again);  // the newest session the first tab does not hold
      const newest = (await listed(page)).find((s) => s.id !== a.id);
      expect((await kept(other)).id === newest.id, 'the second tab opened the newest session not open');
      const fileB = await draw(other, textB, strokesB);
      await openWaiting(page, again);
      await openWaiting(other, again);
      expectSamePicture(await canvasRgb(page), [fileA]);
      expectSamePicture(await canvasRgb(other), [fileB]);
    } finally {
      await other.close();
    }
  });

  check('New picture starts afresh and keeps the old one; Pictures lists both, opens and deletes', async () => {
    const fileA = await draw(page, textA, strokesA);
    const old = await kept(page);
    await page.click('#new');
    await waitReady(page);
    expect((await kept(page)).text === '' && (await kept(page)).id !== old.id, 'a new session');
    await typeKept(page, strokesB);
    await page.click('#pictures-open');
    await page.waitForSelector('#picture-list li');
    const items = await page.$$eval('#picture-list li', (lis) => lis.map((li) => li.textContent));
    expect(/open here/.test(items[0]) && / 56 keys/.test(items[1]), `the list shows ${JSON.stringify(items.slice(0, 2))}`);
    expect(await page.$eval('#picture-list li:nth-child(2) img', (img) => img.src.startsWith('blob:')),
      'the old picture has its small picture');
    // Keys typed while the list is open are not the program's.
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('Escape');
    expect((await kept(page)).keys === strokesB.length, 'a key typed into the list reached the program');
    await page.click('#pictures-open');
    await page.waitForSelector('#picture-list li:nth-child(2) button');
    await page.click('#picture-list li:nth-child(2) button');  // Open
    await waitReady(page);
    expect((await kept(page)).id === old.id, 'the old session is open again');
    expectSamePicture(await canvasRgb(page), [fileA]);
    // Deleting the other one takes a yes to the question.
    const count = (await listed(page)).length;
    page.once('dialog', (d) => d.dismiss());
    await page.click('#pictures-open');
    const deleteB = page.locator('#picture-list li', { hasNotText: 'open here' }).first().getByText('Delete');
    await deleteB.click();
    await page.waitForTimeout(100);
    expect((await listed(page)).length === count, 'a No deleted the picture');
    page.once('dialog', (d) => d.accept());
    await deleteB.click();
    await page.waitForFunction((n) => KP.store.list().then((l) => l.length === n - 1), count);
    await page.keyboard.press('Escape');
  });

  check('Save time-lapse downloads keypaint-YYYY-MM-DD-HHMMSS.gif, the bytes of keypaint-replay --movie', async () => {
    await draw(page, textA, strokesA);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#movie')]);
    expect(/^keypaint-\d{4}-\d\d-\d\d-\d{6}\.gif$/.test(download.suggestedFilename()), `named ${download.suggestedFilename()}`);
    const saved = path.join(work, 'saved.gif');
    await download.saveAs(saved);
    const script = path.join(work, 'session.keys');
    fs.writeFileSync(script, (await kept(page)).text);
    const movie = path.join(work, 'movie.gif');
    execFileSync(replay, ['--movie', movie, script], { cwd: path.dirname(replay), stdio: 'ignore' });
    expect(fs.readFileSync(saved).equals(fs.readFileSync(movie)), 'the GIFs differ');
    expect((await page.evaluate(() => KP.test.waiting)), 'the program goes on waiting for keys');
    await typeKept(page, ['ArrowUp']);
  });

  check('Share: a link that opens on the picture elsewhere, with Play; the visitor draws on in a session of their own', async () => {
    const file = await draw(page, textA, strokesA);
    const sender = await kept(page);
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(server.url).origin });
    await page.click('#share');
    await page.waitForFunction(() => document.getElementById('share-link').value.includes('#k1.'));
    const link = await page.$eval('#share-link', (f) => f.value);
    expect(link === page.url(), 'the link is in the address bar');
    expect(await page.evaluate(() => navigator.clipboard.readText()) === link, 'the link is not on the clipboard');
    // The sender's reload goes on with their session, not with a copy of it.
    await openWaiting(page, null);
    expect((await kept(page)).id === sender.id, 'the sender reopened their own session');
    const visitor = await launch();
    try {
      const p = await visitor.context.newPage();
      await openWaiting(p, link);
      expectSamePicture(await canvasRgb(p), [file]);
      expect(await p.isVisible('#play'), 'Play is shown');
      await p.click('#play');
      await p.waitForSelector('#movie-view:not([hidden])');
      await p.keyboard.press('Space');  // ends the film; not a key for the program
      await p.waitForSelector('#movie-view', { state: 'hidden' });
      await typeKept(p, ['ArrowUp', 'ArrowUp']);
      const mine = await kept(p);
      expect(mine.text.startsWith(sender.text) && mine.id !== sender.id, "the visitor's session goes on from the sender's");
      await openWaiting(p, null);
      expectSamePicture(await canvasRgb(p), [file, scriptFile('up2.keys', 'Up*2')]);
      expect((await kept(page)).text === sender.text, "the sender's session is untouched");
    } finally {
      await visitor.close();
    }
  });

  check('a link of a 100,000-key session opens on its picture, well inside the address limits', async () => {
    // A session with few runs, the hardest to pack: every key other than the one before.
    const words = ['Right', 'Down', 'Left', 'Up', 'F5', 'Shift-F5', 'r', 'g', 'b', 'y', 'F4', 'PgDn', 'Home', 'End'];
    let seed = 7;
    const lines = ['Space'];
    for (let keys = 1; keys < 100000;) {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      const count = 1 + (seed >> 16) % 3;
      lines.push(words[(seed >> 8) % words.length] + (count > 1 ? `*${count}` : ''));
      keys += count;
    }
    const text = lines.join('\n') + '\n';
    await openWaiting(page, fresh);
    const link = server.url + '?test#' + await page.evaluate((t) => KP.store.makeLink(t), text);
    // Chromium takes addresses up to 2 MB, Firefox up to 1 MB.
    expect(link.length < 512 * 1024, `the link is ${link.length} characters`);
    const visitor = await page.context().newPage();
    try {
      await openWaiting(visitor, link);
      expect((await kept(visitor)).keys >= 100000, 'the whole session was opened');
      const file = path.join(work, 'long.keys');
      fs.writeFileSync(file, text);
      expectSamePicture(await canvasRgb(visitor), [file]);
    } finally {
      await visitor.close();
    }
    console.log(`    (a link of 100,000 keys: ${link.length} characters)`);
  }, { firefox: true });

  check('broken links open a new picture with one line, and change nothing kept', async () => {
    await openWaiting(page, fresh);
    const good = await page.evaluate(() => KP.store.makeLink('Space r r Right*10'));
    const unknown = await page.evaluate(() => KP.store.makeLink('Space Bogus Right'));
    const bomb = await page.evaluate(() => KP.store.makeLink('Right '.repeat(3 << 20)));
    // Keys are counted before any is replayed: 67 million of them from 79 characters of link
    // kept the page busy for most of an hour, and runs of different keys share one step.
    const counted = await page.evaluate(() => KP.store.makeLink('Space ' + 'Delete*100000 '.repeat(671)));
    const runs = await page.evaluate(() => KP.store.makeLink('Space ' + 'r g '.repeat(2000000)));
    // Firefox opens no address over 1 MiB; these million characters are about the most it takes.
    const random = Buffer.alloc(750000).map(() => Math.floor(Math.random() * 256)).toString('base64url');
    const cases = [
      ['garbage', 'k1.!!not base64!!'],
      ['not deflate', 'k1.' + Buffer.from('plain text, not packed').toString('base64url')],
      ['truncated', good.slice(0, good.length - 6)],
      ['another version', good.replace(/^k1\./, 'k9.')],
      ['unknown words', unknown],
      ['unpacks to 18 MiB', bomb],
      ['67 million keys in repeat counts', counted],
      ['four million and one keys in runs of different keys', runs],
      ['a million characters of noise', 'k1.' + random],
    ];
    const before = await listed(page);
    for (const [name, hash] of cases) {
      const p = await page.context().newPage();
      const errors = [];
      p.on('pageerror', (e) => errors.push(String(e)));
      try {
        await openWaiting(p, again + '#' + hash);
        const said = await notes(p);
        expect(said.length === 1 && said[0] === BadLink, `${name}: the page said ${JSON.stringify(said)}`);
        expect((await kept(p)).text === '' && errors.length === 0, `${name}: not a new picture, or ${errors}`);
        const line = await p.evaluate(() => {
          const note = document.getElementById('note');
          const canvas = document.getElementById('screen').getBoundingClientRect();
          const under = note.getBoundingClientRect().top >= canvas.bottom;
          return { text: note.innerText, elements: note.children.length, under };
        });
        expect(line.text === BadLink && line.elements === 0 && line.under, `${name}: the line shown is ${JSON.stringify(line)}`);
      } finally {
        await p.close();
      }
    }
    expect(JSON.stringify(await listed(page)) === JSON.stringify(before), 'what was kept changed');
  }, { firefox: true });

  check('garbled stored data is dropped with a line, never replayed', async () => {
    await draw(page, textA, strokesA);
    const id = (await kept(page)).id;
    await page.evaluate((session) => new Promise((resolve) => {
      const r = indexedDB.open('keypaint');
      r.onsuccess = () => {
        const tx = r.result.transaction('pieces', 'readwrite');
        tx.objectStore('pieces').add({ session, at: 1e9, text: '<img src=x onerror=alert(1)>' });
        tx.oncomplete = resolve;
      };
    }), id);
    await openWaiting(page, again);
    expect(JSON.stringify(await notes(page)) === JSON.stringify([Garbled]), `the page said ${await notes(page)}`);
    expect((await kept(page)).text === '' && (await kept(page)).id !== id, 'a new session');
    expect(!(await listed(page)).some((s) => s.id === id), 'the garbled session is still kept');
  });

  check('refused or full storage: the page draws as ever and says once that it cannot keep the picture', async () => {
    const refusals = [
      ['refused', () => { IDBFactory.prototype.open = () => { throw new DOMException('refused', 'SecurityError'); }; }],
      ['full', () => {
        IDBObjectStore.prototype.add = function () { throw new DOMException('full', 'QuotaExceededError'); };
      }],
    ];
    for (const [name, refuse] of refusals) {
      const p = await page.context().newPage();
      await p.addInitScript(refuse);
      try {
        await openWaiting(p, fresh);
        for (const key of strokesA) await p.keyboard.press(key);
        await p.waitForFunction(() => KP.test.bytes.length === 109 && KP.test.waiting);  // arrows and F5 are two bytes
        expectSamePicture(await canvasRgb(p), [scriptFile('a.keys', textA)]);
        const said = await notes(p);
        expect(JSON.stringify(said) === JSON.stringify([CannotKeep]), `${name}: the page said ${JSON.stringify(said)}`);
      } finally {
        await p.close();
      }
    }
  });
}
