// The page's kept sessions in a real browser: a reload, a restart of the browser and a second
// tab open on the right picture; New picture and Pictures; Save time-lapse against
// keypaint-replay --movie; share links, good and broken; storage that is refused or garbled.
// Every picture is held against keypaint-replay's for the same keys.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { openWaiting, waitReady, typeKept, canvasRgb, parseScript } from './harness.mjs';

const PartlyRead = 'Part of a kept picture could not be read: it opens as far as it could be read.';
const NotOpened = 'A kept picture could not be opened: this is a new picture, and the old one stays in Pictures.';
const NotKept = 'The picture is not being kept right now: the browser refused to store the last keys ' +
  '(its storage may be full). The page keeps trying; leave it open until this line goes.';
const BadLink = 'The link could not be read: this is a new picture.';
const CannotKeep = 'This browser does not let the page keep the picture: it is lost when the page closes.';

export function addSessionChecks({ check, expect, expectSamePicture, scriptFile, server, page, launch, replay, work }) {
  const fresh = server.url + '?test&new';
  const again = server.url + '?test';
  const kept = (p) => p.evaluate(() => KP.store.current());
  const notes = (p) => p.evaluate(() => KP.test.notes);
  const listed = (p) => p.evaluate(() => KP.store.list().then((l) => l.map((s) => ({ id: s.id, keys: s.keys }))));
  // window.longestTask: the longest task the page's thread ran, from the page's start on.
  const watchLongTasks = (p) => p.addInitScript(() => {
    window.longestTask = 0;
    new PerformanceObserver((list) => {
      for (const task of list.getEntries()) window.longestTask = Math.max(window.longestTask, task.duration);
    }).observe({ type: 'longtask', buffered: true });
  });
  // Save time-lapse on `p`, whose GIF must be byte for byte keypaint-replay --movie's of the
  // session's script; its name and size.
  async function saveFilm(p, name) {
    const [download] = await Promise.all([p.waitForEvent('download', { timeout: 60000 }), p.click('#movie')]);
    const saved = path.join(work, `${name}-saved.gif`);
    await download.saveAs(saved);
    const script = path.join(work, `${name}.keys`);
    fs.writeFileSync(script, (await kept(p)).text);
    const movie = path.join(work, `${name}.gif`);
    execFileSync(replay, ['--movie', movie, script], { cwd: path.dirname(replay), stdio: 'ignore' });
    expect(fs.readFileSync(saved).equals(fs.readFileSync(movie)), 'the GIFs differ');
    return { name: download.suggestedFilename(), size: fs.statSync(saved).size };
  }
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

  check('New picture starts afresh and keeps the old one; Pictures lists both and opens the old one', async () => {
    const fileA = await draw(page, textA, strokesA);
    const old = await kept(page);
    await page.click('#new');
    await waitReady(page);
    expect((await kept(page)).text === '' && (await kept(page)).id !== old.id, 'a new session');
    await typeKept(page, strokesB);
    await page.click('#pictures-open');
    await page.waitForSelector('#picture-list li');
    const items = await page.$$eval('#picture-list li', (lis) => lis.map((li) => li.innerText));
    expect(/open here/.test(items[0]) && /^56 keys · 0:\d\d$/m.test(items[1]), `the list shows ${JSON.stringify(items.slice(0, 2))}`);
    expect(await page.$eval('#picture-list li:nth-child(2) img', (img) => img.src.startsWith('blob:')),
      'the old picture has its small picture');
    // It is the drawing beneath the help panel, not the panel's yellow.
    const yellow = await page.$eval('#picture-list li:nth-child(2) img', async (img) => {
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.naturalWidth;
      c.height = img.naturalHeight;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const d = g.getImageData(0, 0, c.width, c.height).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] > 200 && d[i + 1] > 200 && d[i + 2] < 128) n++;
      return n;
    });
    expect(yellow === 0, `the small picture has ${yellow} yellow pixels`);
    expect(await page.$eval('#picture-list li img', (img) => img.src.startsWith('blob:')),
      'the picture open here, just drawn, has no small picture');
    // Keys typed while the list is open are not the program's.
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('Escape');
    expect((await kept(page)).keys === strokesB.length, 'a key typed into the list reached the program');
    // F3 opens the list too, and closes it, and the program never reads it.
    const bytesBefore = (await page.evaluate(() => KP.test.bytes)).length;
    await page.keyboard.press('F3');
    await page.waitForSelector('#pictures', { state: 'visible' });
    await page.keyboard.press('F3');
    await page.waitForSelector('#pictures', { state: 'hidden' });
    await page.keyboard.press('F3');
    await page.waitForSelector('#picture-list li:nth-child(2) button');
    expect((await page.evaluate(() => KP.test.bytes)).length === bytesBefore && (await kept(page)).keys === strokesB.length,
      'F3 reached the program');
    await page.click('#picture-list li:nth-child(2) button');  // Open
    await waitReady(page);
    expect((await kept(page)).id === old.id, 'the old session is open again');
    expectSamePicture(await canvasRgb(page), [fileA]);
    // The picture open here comes first, though another was drawn on since.
    await page.keyboard.press('F3');
    await page.waitForSelector('#picture-list li');
    const first = await page.$eval('#picture-list li', (li) => li.textContent);
    expect(/open here/.test(first), `the list begins with ${JSON.stringify(first)}`);
    await page.keyboard.press('Escape');
  });

  // What IndexedDB holds of session `id`: its record and its pieces.
  const stored = (p, id) => p.evaluate((which) => new Promise((resolve, reject) => {
    const r = indexedDB.open('keypaint');
    r.onerror = () => reject(r.error);
    r.onsuccess = () => {
      const tx = r.result.transaction(['sessions', 'pieces'], 'readonly');
      const meta = tx.objectStore('sessions').get(which);
      const pieces = tx.objectStore('pieces').index('session').count(which);
      tx.oncomplete = () => {
        r.result.close();
        resolve({ kept: meta.result !== undefined, pieces: pieces.result });
      };
    };
  }), id);

  check("Pictures' Delete takes a picture out of the list at once, Undo brings it back whole, and once its time is up it is forgotten, after a reload too", async () => {
    const fileB = await draw(page, textB, strokesB);
    const b = await kept(page);
    await draw(page, textA, strokesA);
    const a = await kept(page);
    // A page that has neither open, with a short time to undo in.
    const start = async () => {
      await openWaiting(page, fresh);
      await page.evaluate(() => { KP.test.undoDeleteMs = 2000; });
      await page.keyboard.press('F3');
      await page.waitForSelector('#picture-list li');
    };
    const listedIds = async () => (await listed(page)).map((s) => s.id);
    const button = (s, what) => page.locator(`#picture-list li[data-session="${s.id}"]`)
      .getByRole('button', { name: new RegExp(`^${what} the picture of \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d`) });
    await start();
    await button(b, 'Delete').click();
    await page.waitForSelector('#pictures-undo:not([hidden])');
    expect(!(await listedIds()).includes(b.id), 'the deleted picture is still listed');
    expect(await page.evaluate(() => document.activeElement.id) === 'pictures-undo-button', 'the focus is not on Undo');
    expect((await page.evaluate(() => KP.test.said)).some((w) => / is deleted\. Undo brings it back\.$/.test(w)),
      'nothing said the picture was deleted');
    await page.keyboard.press('Enter');  // Undo
    await page.waitForSelector('#pictures-undo', { state: 'hidden' });
    expect((await listedIds()).includes(b.id), 'Undo did not bring the picture back');
    await page.waitForTimeout(2500);  // past the first deletion's time
    expect((await stored(page, b.id)).pieces > 0, 'the picture brought back was forgotten');
    await button(b, 'Open').click();
    await waitReady(page);
    expect((await kept(page)).id === b.id, 'the picture brought back does not open');
    expectSamePicture(await canvasRgb(page), [fileB]);

    // Both deleted, and the page reloaded before their time is up: out of the list, still
    // stored; the first page to start after their time forgets them.
    await start();
    await button(b, 'Delete').click();
    await page.waitForSelector('#pictures-undo:not([hidden])');
    await button(a, 'Delete').click();
    await page.waitForFunction((ids) => KP.store.list().then((l) => !l.some((s) => ids.includes(s.id))), [a.id, b.id]);
    await openWaiting(page, again);
    const now = await listedIds();
    expect(!now.includes(a.id) && !now.includes(b.id), 'a deleted picture came back after a reload');
    expect((await stored(page, a.id)).kept, 'a deleted picture was forgotten before its time');
    await page.waitForTimeout(2500);
    await openWaiting(page, again);
    await page.waitForFunction(() => KP.store.list().then(() => true));
    for (const id of [a.id, b.id]) {
      let left = await stored(page, id);
      for (let tries = 0; tries < 20 && (left.kept || left.pieces > 0); tries++) {
        await page.waitForTimeout(100);
        left = await stored(page, id);
      }
      expect(!left.kept && left.pieces === 0, `a deleted picture is still stored: ${JSON.stringify(left)}`);
    }
  });

  check('Save time-lapse downloads keypaint-YYYY-MM-DD-HHMMSS.gif, the bytes of keypaint-replay --movie', async () => {
    await draw(page, textA, strokesA);
    const { name } = await saveFilm(page, 'session');
    expect(/^keypaint-\d{4}-\d\d-\d\d-\d{6}\.gif$/.test(name), `named ${name}`);
    expect((await page.evaluate(() => KP.test.waiting)), 'the program goes on waiting for keys');
    await typeKept(page, ['ArrowUp']);
  });

  check('a film whose program sits in a window for minutes leaves the page its thread while it is encoded, and is still byte for byte the replay\'s', async () => {
    // The help's stars for twenty minutes: tens of thousands of frames between two keys.
    const text = 'Space F1 wait:1200000 Esc n Right*5\n';
    await openWaiting(page, fresh);
    const link = server.url + '?test#' + await page.evaluate((t) => KP.store.makeLink(t), text);
    const visitor = await page.context().newPage();
    try {
      await watchLongTasks(visitor);
      await openWaiting(visitor, link);
      await visitor.evaluate(() => { window.longestTask = 0; });
      const { size } = await saveFilm(visitor, 'held');
      const longest = await visitor.evaluate(() => window.longestTask);
      expect(longest < 200, `a task held the page's thread for ${longest} ms while the film was made`);
      console.log(`    (the longest task ${longest} ms, a GIF of ${size} bytes)`);
    } finally {
      await visitor.close();
    }
  });

  check('Play and Save time-lapse asked for together each give their own film: the link\'s keys, and the whole session', async () => {
    await draw(page, textA, strokesA);
    const link = server.url + '?test#' + await page.evaluate((t) => KP.store.makeLink(t), (await kept(page)).text);
    const visitor = await page.context().newPage();
    try {
      await openWaiting(visitor, link);
      await typeKept(visitor, ['ArrowUp', 'ArrowUp', 'ArrowLeft']);
      const session = await kept(visitor);
      // The film shown is read from its blob (the page's policy lets nothing fetch one).
      await visitor.evaluate(() => {
        const make = URL.createObjectURL;
        window.blobs = new Map();
        URL.createObjectURL = (blob) => { const url = make(blob); window.blobs.set(url, blob); return url; };
      });
      // Both in one task: the second is asked for before the program has made the first.
      const [download] = await Promise.all([visitor.waitForEvent('download'), visitor.evaluate(() => {
        document.getElementById('play').click();
        document.getElementById('movie').click();
      })]);
      await visitor.waitForSelector('#movie-view:not([hidden])');
      const played = Buffer.from(await visitor.evaluate(async () => {
        const bytes = new Uint8Array(await window.blobs.get(document.getElementById('movie-view').src).arrayBuffer());
        return Array.from(bytes);
      }));
      const saved = path.join(work, 'both-saved.gif');
      await download.saveAs(saved);
      const film = (name, text) => {
        const script = path.join(work, `${name}.keys`);
        fs.writeFileSync(script, text);
        const gif = path.join(work, `${name}.gif`);
        execFileSync(replay, ['--movie', gif, script], { cwd: path.dirname(replay), stdio: 'ignore' });
        return fs.readFileSync(gif);
      };
      expect(played.equals(film('both-link', session.text.slice(0, session.linkBytes))), "Play did not show the link's film");
      expect(fs.readFileSync(saved).equals(film('both-whole', session.text)), 'Save time-lapse did not save the whole session');
    } finally {
      await visitor.close();
    }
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

  check('a link that takes seconds to replay leaves the page its thread, says how far it is, and keeps the keys typed meanwhile; so does its Play', async () => {
    // A clear of the screen is among the slowest keys: forty thousand take seconds to replay.
    const text = 'Space F7 F5*3 Right*40 Down*30 Delete*40000 r r Left*25\n';
    const typed = ['g', 'g', 'ArrowDown', 'ArrowDown', 'ArrowDown'];
    await openWaiting(page, fresh);
    const link = server.url + '?test#' + await page.evaluate((t) => KP.store.makeLink(t), text);
    const visitor = await page.context().newPage();
    try {
      await watchLongTasks(visitor);
      const started = Date.now();
      await visitor.goto(link);
      await visitor.waitForFunction(() => document.getElementById('progress').textContent.startsWith('Opening the picture'),
        null, { timeout: 30000 });
      for (const key of typed) await visitor.keyboard.press(key);
      await visitor.waitForFunction((n) => KP.store && KP.store.current().keys >= n && KP.test.waiting,
        parseScript(text).keys.length + typed.length, { timeout: 60000 });
      const took = Date.now() - started;
      const seen = await visitor.evaluate(() => ({
        longest: window.longestTask, line: document.getElementById('progress').textContent,
        said: KP.test.notes,
      }));
      expect(seen.longest < 200, `a task held the page's thread for ${seen.longest} ms`);
      expect(seen.line === '' && seen.said.length === 0, `the lines under the canvas: ${JSON.stringify(seen)}`);
      expectSamePicture(await canvasRgb(visitor), [scriptFile('heavy.keys', text), scriptFile('typed.keys', 'g g Down*3')]);
      // Play replays the link's keys once more, for its time-lapse, and leaves the page its
      // thread the same way.
      await visitor.evaluate(() => { window.longestTask = 0; });
      await visitor.click('#play');
      await visitor.waitForFunction(() => document.getElementById('progress').textContent.startsWith('Making the time-lapse'),
        null, { timeout: 30000 });
      await visitor.waitForSelector('#movie-view:not([hidden])', { timeout: 60000 });
      const filming = await visitor.evaluate(() => ({
        longest: window.longestTask, line: document.getElementById('progress').textContent,
      }));
      expect(filming.longest < 200 && filming.line === '', `while the time-lapse was made: ${JSON.stringify(filming)}`);
      console.log(`    (opened in ${took} ms, the longest task ${seen.longest} ms, ${filming.longest} ms while filmed)`);
    } finally {
      await visitor.close();
    }
  });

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

  // Puts a session into the page's storage as a page would have left it, and opens it in `p`.
  async function plant(p, session, pieces, meta, local) {
    await p.evaluate(({ session, pieces, meta, local }) => new Promise((resolve, reject) => {
      const r = indexedDB.open('keypaint');
      r.onsuccess = () => {
        const tx = r.result.transaction(['sessions', 'pieces'], 'readwrite');
        if (meta) tx.objectStore('sessions').put(meta);
        for (const piece of pieces) tx.objectStore('pieces').add(Object.assign({ session }, piece));
        tx.oncomplete = () => {
          r.result.close();
          if (local !== null) localStorage.setItem('keypaint.unconfirmed.' + session, local);
          sessionStorage.setItem('keypaint.session', session);
          resolve();
        };
        tx.onabort = () => reject(tx.error);
      };
    }), { session, pieces, meta, local });
    await openWaiting(p, again);
  }
  const head = '# keypaint session started 2026-12-25 10:08:03\n';
  const first = head + 'Space r r F5 F5 F5 ';
  const rights = 'Right '.repeat(30);
  const downs = 'Down '.repeat(10);
  const lefts = 'Left '.repeat(5);
  const at = (...texts) => texts.join('').length;

  check("stored pieces that do not fit together open as far as they fit, with a line; nothing is deleted", async () => {
    const ok = (session) => ({ id: session, started: 1, updated: Date.now(), keys: 0, bytes: 0, linkBytes: 0 });
    const cases = [
      ['a relaxed transaction lost in a crash, the pieces after it in localStorage',
        [{ at: 0, text: first }, { at: at(first), text: rights }], ok,
        JSON.stringify([{ at: at(first, rights, downs), text: lefts }]), 'Space r r F5*3 Right*30', true],
      ['a piece far past the end, of markup',
        [{ at: 0, text: first }, { at: at(first), text: rights }, { at: 1e9, text: '<img src=x onerror=alert(1)>' }], ok,
        null, 'Space r r F5*3 Right*30', true],
      ['a piece that is not text, and a good one after it',
        [{ at: 0, text: first }, { at: at(first), text: rights }, { at: at(first, rights), text: 42 },
          { at: at(first, rights), text: downs }], ok,
        JSON.stringify([{ at: at(first, rights, downs), text: lefts }]), 'Space r r F5*3 Right*30', true],
      ['localStorage that is not JSON',
        [{ at: 0, text: first }, { at: at(first), text: rights }], ok, '[{"at":', 'Space r r F5*3 Right*30', true],
      ['the last pieces only in localStorage, all fitting',
        [{ at: 0, text: first }], ok, JSON.stringify([{ at: at(first), text: rights }, { at: at(first, rights), text: downs }]),
        'Space r r F5*3 Right*30 Down*10', false],
      ['no record of the session beside its pieces',
        [{ at: 0, text: first }, { at: at(first), text: rights }], () => null, null, 'Space r r F5*3 Right*30', false],
      ['a garbled record of the session',
        [{ at: 0, text: first }, { at: at(first), text: rights }], (id) => ({ id, started: 'yesterday' }), null,
        'Space r r F5*3 Right*30', false],
    ];
    for (const [name, pieces, meta, local, script, partly] of cases) {
      const p = await page.context().newPage();
      const errors = [];
      p.on('pageerror', (e) => errors.push(String(e)));
      try {
        await openWaiting(p, fresh);
        const id = 'planted-' + Math.random().toString(36).slice(2);
        await plant(p, id, pieces, meta(id), local);
        const said = await notes(p);
        expect((await kept(p)).id === id, `${name}: another session was opened`);
        expect(JSON.stringify(said) === JSON.stringify(partly ? [PartlyRead] : []), `${name}: the page said ${JSON.stringify(said)}`);
        const file = scriptFile('planted.keys', script);
        expectSamePicture(await canvasRgb(p), [file]);
        // What could not be read no longer stands in front of the keys typed next.
        await typeKept(p, ['ArrowUp', 'ArrowUp']);
        await p.waitForFunction(() => KP.store.settled());
        expect((await listed(p)).some((s) => s.id === id), `${name}: the session is no longer listed`);
        await openWaiting(p, again);
        expect((await kept(p)).id === id && (await notes(p)).length === 0, `${name}: the second opening`);
        expectSamePicture(await canvasRgb(p), [file, scriptFile('up2.keys', 'Up*2')]);
        expect(errors.length === 0, `${name}: the page threw ${errors}`);
      } finally {
        await p.close();
      }
    }
  }, { firefox: true });

  check('a kept session the program cannot read opens a new picture, and stays kept', async () => {
    await openWaiting(page, fresh);
    const id = 'unreadable-' + Math.random().toString(36).slice(2);
    await plant(page, id, [{ at: 0, text: head + 'Space Bogus Right ' }],
      { id, started: 1, updated: Date.now(), keys: 3, bytes: 0, linkBytes: 0 }, null);
    expect(JSON.stringify(await notes(page)) === JSON.stringify([NotOpened]), `the page said ${await notes(page)}`);
    expect((await kept(page)).id !== id && (await kept(page)).text === '', 'not a new picture');
    expect((await listed(page)).some((s) => s.id === id), 'the session was deleted');
  });

  check('a picture near what it can hold says on the status line how many keys are left, and once full takes no more', async () => {
    // 3,999,986 keystrokes: the drawing has room for four more.
    const text = 'Space ' + 'q*100000 '.repeat(39) + 'q*99985';
    const link = again + '#' + await page.evaluate((t) => KP.store.makeLink(t), text);
    const p = await page.context().newPage();
    try {
      await openWaiting(p, link);
      const line = () => p.evaluate(() => document.getElementById('status').textContent);
      await p.waitForFunction(() => document.getElementById('status').textContent.startsWith('4 keys left'));
      expect((await line()).startsWith('4 keys left before this picture is full — '), `the line said ${await line()}`);
      const before = await p.evaluate(() => KP.store.current().keys);
      await typeKept(p, ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown']);
      for (let i = 0; i < 3; ++i) await p.keyboard.press('ArrowDown');
      await p.waitForFunction(() => KP.test.waiting && document.getElementById('status').textContent.startsWith('This picture'));
      expect((await line()).startsWith('This picture is full: it takes no more keys; New picture starts another — '),
        `the line said ${await line()}`);
      expect(await p.evaluate(() => KP.store.current().keys) === before + 4, 'keys past the cap were kept');
      expect(await p.title() === 'keypaint — ' + await line(), `the title is ${await p.title()}`);
      // Said once, with the state it comes with, and not put out by the state a moment later.
      await p.waitForTimeout(600);
      const said = await p.evaluate(() => KP.test.said);
      const full = said.filter((s) => s.startsWith('This picture is full'));
      const state = (await line()).split(' — ')[1];
      expect(full.length === 1 && said[said.length - 1] === full[0] && full[0].includes('. ' + state),
        `the live region said ${JSON.stringify(said.slice(-3))}`);
    } finally {
      await p.close();
    }
  });

  check('refused storage: the page draws as ever and says once that it cannot keep the picture', async () => {
    const refusals = [
      ['refused', () => { IDBFactory.prototype.open = () => { throw new DOMException('refused', 'SecurityError'); }; }],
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

  // Storage that fills up as a real quota does: each write's request goes through, then its
  // transaction aborts with QuotaExceededError. localStorage may be full too. The page's
  // window.kpFull and window.kpLocalFull turn them on; a new page starts with space.
  function fillable() {
    window.kpFull = false;
    window.kpLocalFull = false;
    const full = () => new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    for (const name of ['add', 'put']) {
      const real = IDBObjectStore.prototype[name];
      IDBObjectStore.prototype[name] = function (...args) {
        const request = real.apply(this, args);
        if (window.kpFull) {
          const tx = this.transaction;
          Object.defineProperty(tx, 'error', { get: full, configurable: true });
          request.addEventListener('success', () => { try { tx.abort(); } catch (e) { /* already over */ } });
        }
        return request;
      };
    }
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (...args) {
      if (window.kpLocalFull) throw full();
      return setItem.apply(this, args);
    };
    window.kpPersistAsked = false;
    if (window.StorageManager && StorageManager.prototype.persist) {
      const persist = StorageManager.prototype.persist;
      StorageManager.prototype.persist = function () {
        window.kpPersistAsked = true;
        return persist.call(this);
      };
    }
  }

  check('full storage: the page keeps every key, says so while it lasts, and tries again until they are kept', async () => {
    const partA = ['Space', 'r', 'r', 'F5', 'F5', ...Array(20).fill('ArrowRight')];
    const partB = ['g', 'g', ...Array(15).fill('ArrowDown'), 'F4'];
    const partC = [...Array(12).fill('ArrowLeft')];
    const textAB = 'Space r r F5*2 Right*20 g g Down*15 F4';
    const cases = [
      ['IndexedDB full, space back while the page is open', { localFull: false, closed: false }],
      ['IndexedDB and localStorage full, space back while the page is open', { localFull: true, closed: false }],
      ['IndexedDB full, the tab closed before space is back', { localFull: false, closed: true }],
    ];
    const noteShown = (p) => p.evaluate((line) => document.getElementById('note').textContent.includes(line), NotKept);
    for (const [name, { localFull, closed }] of cases) {
      const p = await page.context().newPage();
      await p.addInitScript(fillable);
      let other = null;
      try {
        await openWaiting(p, fresh);
        await typeKept(p, partA);
        await p.waitForFunction(() => KP.store.settled());
        const id = (await kept(p)).id;
        const askedToKeep = await p.evaluate(() => window.kpPersistAsked || navigator.storage.persisted());
        await p.evaluate((local) => { window.kpFull = true; window.kpLocalFull = local; }, localFull);
        await typeKept(p, partB);
        await p.waitForFunction(() => KP.test.notes.length > 0);
        expect(JSON.stringify(await notes(p)) === JSON.stringify([NotKept]) && await noteShown(p),
          `${name}: the page said ${JSON.stringify(await notes(p))}`);
        expect((await p.evaluate(() => KP.test.waiting)), `${name}: the program stopped`);
        if (closed) {
          await p.close();
          other = await page.context().newPage();
          await openWaiting(other, again);
          expect((await kept(other)).id === id, `${name}: another session was opened`);
          expectSamePicture(await canvasRgb(other), [scriptFile('full.keys', textAB)]);
          expect(askedToKeep, `${name}: the browser was not asked to keep the storage`);
          continue;
        }
        if (localFull) {
          // The keys typed meanwhile are only in the page: closing it asks first.
          const asked = new Promise((resolve, reject) => {
            p.once('dialog', resolve);
            setTimeout(() => reject(new Error(`${name}: the page closed without asking`)), 5000);
          });
          // Not waited for: a page that stays open never finishes closing in Firefox.
          p.close({ runBeforeUnload: true }).catch(() => {});
          const question = await asked;
          expect(question.type() === 'beforeunload', `${name}: asked ${question.type()}`);
          await question.dismiss();
        }
        // Writing goes on as soon as there is room.
        await p.waitForTimeout(1500);
        await p.evaluate(() => { window.kpFull = false; window.kpLocalFull = false; });
        await p.waitForFunction(() => KP.store.settled(), null, { timeout: 40000 });
        expect(!(await noteShown(p)), `${name}: the line stays once the keys are kept`);
        await typeKept(p, partC);
        await p.waitForFunction(() => KP.store.settled());
        await openWaiting(p, again);
        expect((await kept(p)).id === id, `${name}: another session was opened`);
        expectSamePicture(await canvasRgb(p), [scriptFile('full.keys', textAB + ' Left*12')]);
        expect(askedToKeep, `${name}: the browser was not asked to keep the storage`);
      } finally {
        if (!p.isClosed()) await p.close();
        if (other) await other.close();
      }
    }
  }, { firefox: true });

  // A browser that blocks this site's storage of every kind, as a person may set it to.
  async function blockingBrowser() {
    const profile = fs.mkdtempSync(path.join(work, 'blocking-'));
    fs.mkdirSync(path.join(profile, 'Default'));
    fs.writeFileSync(path.join(profile, 'Default', 'Preferences'),
      JSON.stringify({ profile: { default_content_setting_values: { cookies: 2 } } }));
    return launch(profile);
  }

  check('where storage is blocked, a link opens on its picture and says once that it cannot be kept', async () => {
    await openWaiting(page, fresh);
    const linkA = await page.evaluate((t) => KP.store.makeLink(t), textA);
    const linkB = await page.evaluate((t) => KP.store.makeLink(t), textB);
    const browser = await blockingBrowser();
    try {
      const p = await browser.context.newPage();
      const errors = [];
      p.on('pageerror', (e) => errors.push(String(e)));
      await openWaiting(p, again + '#' + linkA);
      expect(await p.evaluate(() => { try { return !localStorage; } catch (e) { return true; } }), 'storage is not blocked');
      const fileA = scriptFile('a.keys', textA);
      expectSamePicture(await canvasRgb(p), [fileA]);
      expect(JSON.stringify(await notes(p)) === JSON.stringify([CannotKeep]), `the page said ${JSON.stringify(await notes(p))}`);
      // Another link pasted into the tab: the keys typed here would be lost, so the page asks.
      await typeKept(p, ['ArrowUp']);
      const asked = p.waitForEvent('dialog');
      await p.evaluate((hash) => { location.hash = hash; }, linkB);
      const question = await asked;
      await question.dismiss();
      await p.waitForTimeout(200);
      expect(p.url().endsWith('#' + linkA), `a No left the address at ${p.url().slice(0, 80)}`);
      expectSamePicture(await canvasRgb(p), [fileA, scriptFile('up1.keys', 'Up')]);
      p.once('dialog', (d) => d.accept());
      const loaded = p.waitForEvent('load');
      await p.evaluate((hash) => { location.hash = hash; }, linkB);
      await loaded;
      await waitReady(p);
      expectSamePicture(await canvasRgb(p), [scriptFile('b.keys', textB)]);
      expect(JSON.stringify(await notes(p)) === JSON.stringify([CannotKeep]), `the page said ${JSON.stringify(await notes(p))}`);
      expect(errors.length === 0, `the page threw ${errors}`);
    } finally {
      await browser.close();
    }
  });

  check('a link pasted into a tab that shows the page opens on its picture; the picture drawn there stays kept', async () => {
    await openWaiting(page, fresh);
    const link = await page.evaluate((t) => KP.store.makeLink(t), textA);
    const fileB = await draw(page, textB, strokesB);
    const own = await kept(page);
    let dialogs = 0;
    const dismiss = (d) => { dialogs++; d.dismiss(); };
    page.on('dialog', dismiss);
    try {
      // Typed just before the paste, with no time to reach IndexedDB.
      for (const key of ['ArrowDown', 'ArrowDown']) await page.keyboard.press(key);
      const loaded = page.waitForEvent('load');
      await page.evaluate((hash) => { location.hash = hash; }, link);
      await loaded;
      await waitReady(page);
      expect(dialogs === 0, 'the page asked before opening the link');
      expect((await kept(page)).id !== own.id && (await kept(page)).linkBytes > 0, 'the link was not opened');
      expectSamePicture(await canvasRgb(page), [scriptFile('a.keys', textA)]);
      await page.evaluate((id) => sessionStorage.setItem('keypaint.session', id), own.id);
      await openWaiting(page, again);
      expect((await kept(page)).id === own.id, 'the session drawn before the link is gone');
      expectSamePicture(await canvasRgb(page), [fileB, scriptFile('down2.keys', 'Down*2')]);
    } finally {
      page.off('dialog', dismiss);
    }
  });

  check('a session that cannot be written again as one piece goes on being kept piece by piece', async () => {
    const p = await page.context().newPage();
    // Deleting is what rewriting a session takes and what appending never does.
    await p.addInitScript(() => {
      const real = IDBObjectStore.prototype.delete;
      IDBObjectStore.prototype.delete = function (...args) {
        const request = real.apply(this, args);
        const tx = this.transaction;
        if (this.name === 'pieces') request.addEventListener('success', () => { try { tx.abort(); } catch (e) { /* over */ } });
        return request;
      };
    });
    try {
      await openWaiting(p, fresh);
      const id = 'pieces-' + Math.random().toString(36).slice(2);
      await plant(p, id, [{ at: 0, text: first }, { at: at(first), text: rights }],
        { id, started: 1, updated: Date.now(), keys: 0, bytes: 0, linkBytes: 0 }, null);
      await typeKept(p, ['ArrowDown', 'ArrowDown']);
      await p.waitForFunction(() => KP.store.settled());
      expect((await notes(p)).length === 0, `the page said ${JSON.stringify(await notes(p))}`);
      await openWaiting(p, again);
      expect((await kept(p)).id === id, 'another session was opened');
      expectSamePicture(await canvasRgb(p), [scriptFile('pieces.keys', 'Space r r F5*3 Right*30 Down*2')]);
    } finally {
      await p.close();
    }
  }, { firefox: true });
}
