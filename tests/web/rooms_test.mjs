// The page's rooms against a real room server (Debian's nats-server, started here on free
// ports and stopped whatever happens): pages in one room end on keypaint-replay's picture of the
// room's keys; a watch page's keys, and messages made up and published straight to the server,
// change nothing; the stored stream holds no readable keys; a server stopped and started again
// loses and doubles nothing; the pen passes only by the rules; a full room says so; the end.
//
// rooms_test.mjs SITE_DIR KEYPAINT_REPLAY SOURCE_DIR
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync, spawn } from 'node:child_process';
import { connect } from '@nats-io/transport-node';
import { jetstreamManager } from '@nats-io/jetstream';
import { serve, launch, canvasRgb, replayRgb, compareRgb, waitReady, parseScript } from './harness.mjs';
import { roomCode, roomServer, roomSite } from './room_server.mjs';

const [site, replay, source] = process.argv.slice(2, 5).map((p) => path.resolve(p));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'keypaint-rooms-test-'));
if (!fs.existsSync(path.join(site, 'room-client.js'))) {
  console.log('SKIP: the page was built without the room client (scripts/build-web.sh bundles it)');
  process.exit(77);
}
if (!fs.existsSync('/usr/sbin/nats-server') && !fs.existsSync('/usr/bin/nats-server')) {
  console.log('SKIP: no nats-server (scripts/setup.sh --test installs it)');
  process.exit(77);
}

const { KPRoomCrypto: C } = roomCode(source);
const server = await roomServer(source, work);
const { ports, store } = server;
const startServer = server.start;
const stopServer = server.stop;
const served = roomSite(site, work, ports);

const checks = [];
function check(name, run) { checks.push({ name, run }); }
function expect(condition, message) { if (!condition) throw new Error(message); }
function samePicture(a, b, what) {
  const { differing, first } = compareRgb(a, b);
  expect(differing === 0, `${what}: ${differing} pixels differ, the first at ${first ? `(${first.x}, ${first.y})` : '-'}`);
}
let scripts = 0;
function replayOf(words) {
  const file = path.join(work, `room-${++scripts}.keys`);
  fs.writeFileSync(file, words.join('\n') + '\n');
  return replayRgb(replay, [file], work);
}

const nc = await connect({ servers: `127.0.0.1:${ports.client}`, reconnect: true, maxReconnectAttempts: -1, reconnectTimeWait: 200 });
const httpServer = await serve(served);
const browser = await launch();
const pageErrors = [];
async function newPage() {
  const p = await browser.context.newPage();
  p.on('pageerror', (e) => pageErrors.push(String(e)));
  p.on('console', (m) => { if (m.type() === 'error') console.log('    console: ' + m.text()); });
  return p;
}

const roomOf = (p) => p.evaluate(() => {
  const r = KP.room;
  return r && r.rules ? { sender: r.sender, holder: r.rules.holder, counted: r.rules.counted, state: r.state, full: r.full,
    words: r.words, line: document.getElementById('room-line').textContent, title: document.title,
    keys: r.rules.keystrokes, lastSeq: r.lastSeq, waiting: KP.test.waiting, pending: r.pending.length, hash: C_hex(r.rules.hash) } : null;
  function C_hex(h) { return h ? [...h].map((b) => b.toString(16).padStart(2, '0')).join('') : ''; }
});
// Waits until every page has published all it had to, has taken the stream's last message, and
// its program waits for a key.
async function settled(pages, atLeast = 1) {
  const deadline = Date.now() + 30000;
  for (;;) {
    const info = await streamInfo();
    const rooms = await Promise.all(pages.map(roomOf));
    if (rooms.every((r) => r && r.lastSeq >= info.state.last_seq && r.lastSeq >= atLeast && r.waiting && r.pending === 0)) {
      return rooms;
    }
    if (Date.now() > deadline) throw new Error(`the pages did not take the stream's ${info.state.last_seq} messages: ${JSON.stringify(rooms.map((r) => r && [r.lastSeq, r.waiting, r.state]))}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}
let roomId = null;
let drawLink = null;
let watchLink = null;
async function streamInfo() {
  const jsm = await jetstreamManager(nc);
  return jsm.streams.info('KEYPAINT_' + roomId);
}
async function storedMessages() {
  const jsm = await jetstreamManager(nc);
  const info = await jsm.streams.info('KEYPAINT_' + roomId);
  const out = [];
  for (let seq = info.state.first_seq; seq <= info.state.last_seq; seq++) {
    out.push(await jsm.streams.getMessage('KEYPAINT_' + roomId, { seq }));
  }
  return out;
}
async function typeKeys(p, text) {
  for (const key of parseScript(text).keys) await p.keyboard.press(key);
}
async function waitFor(p, fn, arg, ms = 30000) {
  await p.waitForFunction(fn, arg, { timeout: ms });
}
const lineOf = (p) => p.$eval('#room-line', (e) => e.textContent);

const maker = await newPage();
const drawer = await newPage();
const watcher = await newPage();
const url = httpServer.url;
let typedFirst = 'Space r r F5*3 Right*30';

// The test vectors the window's side is held to (tests/rooms/vectors.json): the page's links,
// envelope, rules and running hash, with the program's own key script reader counting the keys,
// give the same answers.
check('the shared test vectors: links, sealed messages, the rules and the running hash', async () => {
  // The stored times are nanoseconds past 2^53, which a JavaScript number does not hold
  // exactly: the file writes them as strings of digits, read as BigInts.
  const vectors = JSON.parse(fs.readFileSync(path.join(source, 'tests/rooms/vectors.json'), 'utf8'));
  const p = await newPage();
  await p.goto(url + '?test&new');
  await waitReady(p);
  const wrong = await p.evaluate(async (v) => {
    const C = KPRoomCrypto;
    const wrong = [];
    const countKeys = (t) => {
      const n = lengthBytesUTF8(t);
      stringToUTF8(t, _keypaint_room_words(n), n + 1);
      return _keypaint_room_keys(0);
    };
    for (const l of v.links) {
      const link = await C.parseLink(l.link);
      if (!link || link.role !== l.role || link.room !== v.room || JSON.stringify(link.servers) !== JSON.stringify(v.servers)) {
        wrong.push('link not read: ' + l.link);
        continue;
      }
      const again = C.writeLink(l.page, l.role, link.room, link.readBytes, link.drawBytes, link.servers);
      if (again !== l.link) wrong.push('link written as ' + again);
    }
    for (const b of v.badLinks) if (await C.parseLink(b.link)) wrong.push('bad link read: ' + b.why);
    const keys = (await C.parseLink(v.links[0].link)).keys;
    if (new TextDecoder().decode(keys.aad) !== v.aad) wrong.push('aad');
    const rules = new KPRoom.Rules(v.room, countKeys);
    await rules.start();
    if (C.hex(rules.hash) !== v.hash0) wrong.push('hash0 ' + C.hex(rules.hash));
    for (const m of v.messages) {
      const payload = new Uint8Array(m.payload.match(/../g).map((h) => parseInt(h, 16)));
      const plain = await C.open(keys, payload);
      const what = `message ${m.seq} (${m.note})`;
      if ((plain !== null) !== m.authentic) wrong.push(what + ': authentic ' + (plain !== null));
      if (plain && new TextDecoder().decode(plain) !== m.plaintext) wrong.push(what + ': plaintext');
      if (typeof m.storedNs !== 'string' || !/^[0-9]+$/.test(m.storedNs)) wrong.push(what + ': storedNs not digits');
      const done = plain ? await rules.apply(plain, BigInt(m.storedNs)) : null;
      const counted = !!done && !done.refused && done.kind !== 'seal';
      if (counted !== m.counted) wrong.push(what + ': counted ' + counted);
      if ((rules.holder || '') !== m.holder) wrong.push(what + ': holder ' + rules.holder);
      if (rules.keystrokes !== m.keystrokes) wrong.push(what + ': keystrokes ' + rules.keystrokes);
      if (C.hex(rules.hash) !== m.hash) wrong.push(what + ': hash ' + C.hex(rules.hash));
    }
    // The page's own sealed messages open with the vectors' keys (the window checks the same).
    const link = await C.parseLink(v.links[0].link);
    const mine = await C.seal(link.keys, new TextEncoder().encode('give a1b2c3d4e5f60718 99'));
    if (!(await C.open(link.keys, mine))) wrong.push('a sealed message of the page does not open');
    return wrong;
  }, vectors);
  await p.close();
  expect(wrong.length === 0, wrong.join('; '));
});

// The workers' own AES-256-GCM (room_gcm.js) opens what WebCrypto seals, of every length up to a
// few blocks and with additional data of any length, and nothing changed by a bit.
check("the workers' AES-GCM opens exactly what WebCrypto seals", async () => {
  const { KPRoomGcm } = new Function(fs.readFileSync(path.join(source, 'platform/devices/web/room_gcm.js'), 'utf8') +
    '\nreturn { KPRoomGcm };')();
  const subtle = globalThis.crypto.subtle;
  const random = (n) => globalThis.crypto.getRandomValues(new Uint8Array(n));
  for (let trial = 0; trial < 200; trial++) {
    const key = random(32);
    const aad = trial === 0 ? new TextEncoder().encode('keypaint room 1 ' + 'ab'.repeat(16)) : random(trial % 70);
    const iv = random(12);
    const plain = random((trial * 7) % 300);
    const aes = await subtle.importKey('raw', key, { name: 'AES-GCM' }, false, ['encrypt']);
    const sealed = new Uint8Array(await subtle.encrypt({ name: 'AES-GCM', iv, additionalData: aad }, aes, plain));
    const open = KPRoomGcm.opener(key, aad);
    const opened = open(iv, sealed);
    expect(opened && Buffer.from(opened).equals(Buffer.from(plain)), `trial ${trial}: ${plain.length} bytes, ${aad.length} of data, not opened`);
    const flipped = sealed.slice();
    flipped[(trial * 13) % sealed.length] ^= 1 << (trial % 8);
    expect(open(iv, flipped) === null, `trial ${trial}: a changed bit opened`);
    const otherIv = iv.slice();
    otherIv[trial % 12] ^= 1;
    expect(open(otherIv, sealed) === null, `trial ${trial}: another IV opened`);
  }
});

check('"Draw together" makes a room of the picture as it is, with its two links', async () => {
  await maker.goto(url + '?test&new');
  await waitReady(maker);
  await typeKeys(maker, typedFirst);
  await waitFor(maker, (n) => KP.store.current().keys >= n && KP.test.waiting, parseScript(typedFirst).keys.length);
  const pictureKeys = (p) => p.evaluate(() => new TextDecoder().decode(KP.pictureKeys()));
  const keysBefore = await pictureKeys(maker);
  await maker.click('#room-start');
  await waitFor(maker, () => KP.room && KP.room.rules && KP.room.rules.opened && KP.room.words.length > 0);
  drawLink = await maker.$eval('#room-draw-link', (e) => e.value);
  watchLink = await maker.$eval('#room-watch-link', (e) => e.value);
  const parsed = await C.parseLink(drawLink);
  expect(parsed && parsed.role === 'd' && drawLink.startsWith(url + '#r1.d.'), `the draw link ${drawLink}`);
  expect((await C.parseLink(watchLink)).role === 'w', `the watch link ${watchLink}`);
  roomId = parsed.room;
  const r = (await settled([maker]))[0];
  expect(r.line === 'In a room: 1 here · you hold the pen', `the room's line: ${r.line}`);
  expect(r.title.includes('In a room: 1 here · you hold the pen'), `the title: ${r.title}`);
  // Its own line under the state's, not written over it.
  const boxes = await maker.evaluate(() => ['status', 'room-line'].map((id) => {
    const b = document.getElementById(id).getBoundingClientRect();
    return { top: b.top, bottom: b.bottom, height: b.height };
  }));
  expect(boxes[1].height > 0 && boxes[1].top >= boxes[0].bottom, `the state's line and the room's: ${JSON.stringify(boxes)}`);
  expect(await maker.evaluate(() => KP.store.current().room) === roomId, 'the picture is marked as a room');
  // Its journal's text says so after the keys so far, as a window's does; the keys are the same.
  // Share's link carries the keys, not the room's id.
  const [text, shared] = await maker.evaluate(() => [KP.store.current().text, KP.store.sharedText()]);
  expect(text.includes(`\n# keypaint room ${roomId}\n`), `the maker's journal is not marked: ${JSON.stringify(text)}`);
  expect(await pictureKeys(maker) === keysBefore, "the room's mark changed the picture's keys");
  expect(shared === text.replace(`# keypaint room ${roomId}\n`, ''), "Share's link carries the room's id");
  await maker.click('#room-draw-link-copy');
  await waitFor(maker, () => document.getElementById('room-copied').textContent === 'Copied');
  expect((await maker.evaluate(() => KP.test.said)).includes('Copied'), '"Copied" is said');
});

check('two pages in one room end on the same pixels as keypaint-replay of the room\'s keys', async () => {
  await drawer.goto(drawLink.replace('#', '?test#'));
  await settled([maker, drawer]);
  await maker.focus('#screen');
  await typeKeys(maker, 'Down*20 g g Left*12');
  const [a, b] = await settled([maker, drawer]);
  expect(JSON.stringify(a.words) === JSON.stringify(b.words) && a.hash === b.hash, 'both pages took the same keys');
  const expected = replayOf(a.words);
  samePicture(await canvasRgb(maker), expected, "the maker's canvas against keypaint-replay");
  samePicture(await canvasRgb(drawer), expected, "the joiner's canvas against keypaint-replay");
  expect(b.line.startsWith('In a room: 2 here · the pen: ' + a.sender.slice(0, 4)) || b.line.startsWith('In a room: 1 here'),
    `the joiner's line: ${b.line}`);
  await waitFor(drawer, () => document.getElementById('room-line').textContent.startsWith('In a room: 2 here'), null, 15000);
  expect(await drawer.evaluate(() => KP.store.current().room) === roomId, "the joiner's picture is marked as a room");
  const text = await drawer.evaluate(() => KP.store.current().text);
  expect(new RegExp(`^# keypaint session started [^\n]*\n# keypaint room ${roomId}\n`).test(text),
    `the joiner's journal does not begin as a room's: ${JSON.stringify(text.slice(0, 120))}`);
  // The joiner does not hold the pen: its keys go nowhere.
  const before = (await streamInfo()).state.messages;
  await drawer.focus('#screen');
  await typeKeys(drawer, 'Up*5');
  await new Promise((r) => setTimeout(r, 500));
  expect((await streamInfo()).state.messages === before, 'a page without the pen published its keys');
  samePicture(await canvasRgb(drawer), expected, 'keys typed without the pen changed the picture');
});

check("a watch page's keys and messages made up or replayed change nothing", async () => {
  await watcher.goto(watchLink.replace('#', '?test#'));
  const [was] = await settled([maker, drawer, watcher]);
  const picture = await canvasRgb(maker);
  expect(await watcher.$('#room-buttons').then((e) => e.isHidden()), 'a watch page offers the pen');
  const watching = await lineOf(watcher);
  expect(/^In a room: \d+ here · watching · the pen: /.test(watching), `the watch page's line: ${watching}`);
  // Nor does it offer the touch pad, whose keys would go nowhere.
  await watcher.evaluate(() => window.dispatchEvent(new Event('touchstart')));
  expect(await watcher.$eval('#pad', (e) => e.hidden) && await watcher.$eval('#pad-toggle', (e) => e.disabled),
    'a watch page offers the touch pad');
  expect(await watcher.$eval('#room-draw-link', (e) => e.value) === '', 'a watch page shows a draw link');
  const before = (await streamInfo()).state.messages;
  await watcher.focus('#screen');
  await typeKeys(watcher, 'Right*9 F2');
  await watcher.evaluate(() => { KP.room.say('take'); KP.room.typed('Left Left'); });
  await new Promise((r) => setTimeout(r, 500));
  expect((await streamInfo()).state.messages === before, 'the watch page published');
  const link = await C.parseLink(drawLink);
  const watch = await C.parseLink(watchLink);
  const holder = (await roomOf(maker)).sender;
  const plain = (t) => new TextEncoder().encode(t);
  const forged = [];
  // Sealed with the read key but signed by another drawing key, or not signed at all.
  const other = await C.newRoom();
  const otherLink = await C.parseLink(C.writeLink('', 'd', roomId, link.readBytes, other.drawBytes, ['ws://127.0.0.1:1']));
  forged.push(await C.seal(otherLink.keys, plain(`keys ${holder} 999999 Delete`)));
  const unsigned = await C.seal(link.keys, plain(`keys ${holder} 999998 Delete`));
  unsigned.fill(0, unsigned.length - 64);
  forged.push(unsigned);
  const flipped = await C.seal(link.keys, plain(`keys ${holder} 999997 Delete`));
  flipped[20] ^= 1;
  forged.push(flipped);
  // A watch link's keys cannot sign at all; a message of another room; a stored one again.
  expect(watch.keys.sign === null, 'a watch link carries a private key');
  const elsewhere = await C.parseLink(C.writeLink('', 'd', 'ab'.repeat(16), link.readBytes, link.drawBytes, ['ws://127.0.0.1:1']));
  forged.push(await C.seal(elsewhere.keys, plain(`keys ${holder} 999996 Delete`)));
  const stored = await storedMessages();
  forged.push(stored[stored.length - 1].data, new Uint8Array([1, 2, 3]), new Uint8Array(70000).fill(1));
  for (const bytes of forged) {
    try {
      nc.publish('keypaint.room.' + roomId, bytes);
    } catch (e) {
      // the oversized one the client itself refuses
    }
  }
  await nc.flush();
  const rooms = await settled([maker, drawer, watcher]);
  expect(rooms.every((r) => r.counted === was.counted && r.hash === was.hash), 'a forgery counted');
  const expected = replayOf(rooms[0].words);
  samePicture(picture, expected, "the maker's canvas before the forgeries");
  for (const [p, who] of [[maker, 'maker'], [drawer, 'drawer'], [watcher, 'watcher']]) {
    samePicture(await canvasRgb(p), expected, `the ${who}'s canvas after the forgeries`);
  }
});

check('the stored stream holds no readable keys', async () => {
  const stored = await storedMessages();
  expect(stored.length > 3, `only ${stored.length} messages`);
  const words = (await roomOf(maker)).words.join(' ').split(' ');
  for (const m of stored) {
    const text = Buffer.from(m.data).toString('latin1');
    for (const w of ['keys ', 'open ', 'Right', 'Down', ...words.filter((x) => x.length > 3)]) {
      expect(!text.includes(w), `a stored message shows '${w}'`);
    }
  }
  // Its files on disk too.
  const files = execFileSync('find', [store, '-type', 'f', '-name', '*.blk']).toString().trim().split('\n').filter(Boolean);
  expect(files.length > 0, 'no stream files');
  for (const f of files) expect(!fs.readFileSync(f).toString('latin1').includes('Right'), `${f} shows a key`);
});

check('a server stopped and started again loses nothing and doubles nothing', async () => {
  await stopServer();
  await waitFor(maker, () => document.getElementById('room-line').textContent === 'reconnecting…', null, 15000);
  await maker.focus('#screen');
  await typeKeys(maker, 'Up*7 y y Right*4');
  await startServer();
  await waitFor(maker, () => document.getElementById('room-line').textContent.startsWith('In a room'), null, 30000);
  await waitFor(maker, () => KP.room.words.join(' ').endsWith('Right Right Right Right'), null, 30000);
  const rooms = await settled([maker, drawer, watcher]);
  const all = rooms[0].words.join(' ');
  expect(all.endsWith('Up Up Up Up Up Up Up y y Right Right Right Right'), `the keys typed meanwhile, once each: ...${all.slice(-120)}`);
  const stored = await storedMessages();
  // (The messages made up by the check before carry no id.)
  const ids = stored.map((m) => m.header && m.header.get('Nats-Msg-Id')).filter(Boolean);
  expect(new Set(ids).size === ids.length, 'a message is stored twice');
  expect(rooms.every((r) => r.hash === rooms[0].hash), 'the pages differ after the restart');
  const expected = replayOf(rooms[0].words);
  for (const p of [maker, drawer, watcher]) samePicture(await canvasRgb(p), expected, 'a canvas after the restart');
});

check('the pen passes only by the rules: a take counts 3 s after the last keys, the holder gives it up at once', async () => {
  const link = await C.parseLink(drawLink);
  const plain = (t) => new TextEncoder().encode(t);
  const stranger = C.randomHex(8);
  const holder = (await roomOf(maker)).sender;
  await maker.focus('#screen');
  await typeKeys(maker, 'Left Left Up');
  await waitFor(maker, () => KP.room.words.join(' ').endsWith('Left Left Up'), null, 10000);
  await settled([maker, drawer]);
  // A signed take at once is too soon; the drawer's button is off.
  const js = (await import('@nats-io/jetstream')).jetstream(nc);
  await js.publish('keypaint.room.' + roomId, await C.seal(link.keys, plain(`take ${stranger} 1`)));
  let [a] = await settled([maker, drawer]);
  expect(a.holder === holder, 'a take within 3 s of the last keys counted');
  expect(await drawer.$eval('#room-take', (e) => e.disabled), '"Take the pen" is on within 3 s');
  // After 3 s the drawer's "Take the pen" comes on and takes it.
  await waitFor(drawer, () => !document.getElementById('room-take').disabled, null, 6000);
  await drawer.click('#room-take');
  await waitFor(drawer, () => KP.room.holds(), null, 10000);
  [a] = await settled([maker, drawer]);
  const b = await roomOf(drawer);
  expect(a.holder === b.sender && a.line.includes('the pen: ' + b.sender.slice(0, 4)), `the maker's line: ${a.line}`);
  expect(b.line.endsWith('you hold the pen'), `the drawer's line: ${b.line}`);
  // The maker's keys are dropped now; the drawer's count.
  const before = a.words.length;
  await maker.focus('#screen');
  await typeKeys(maker, 'Down*3');
  await drawer.focus('#screen');
  await typeKeys(drawer, 'Right*6');
  let rooms = await settled([maker, drawer, watcher]);
  expect(rooms[0].words.slice(before).join(' ') === 'Right Right Right Right Right Right', `after the take: ${rooms[0].words.slice(before)}`);
  await drawer.click('#room-give');
  rooms = await settled([maker, drawer, watcher]);
  expect(rooms.every((r) => r.holder === null), 'the pen was not given up');
  expect(rooms[0].line.endsWith('nobody holds the pen'), `the line: ${rooms[0].line}`);
  // Nobody holds it: a take counts at once.
  await maker.click('#room-take');
  await waitFor(maker, () => KP.room.holds(), null, 10000);
  rooms = await settled([maker, drawer, watcher]);
  const expected = replayOf(rooms[0].words);
  for (const p of [maker, drawer, watcher]) samePicture(await canvasRgb(p), expected, 'a canvas after the pen passed');
});

// The window in the same room, at the page's draw link (which names the server's client address
// too), under an Xvfb of its own: it ends on the pixels the pages and keypaint-replay end on.
const keypaint = path.join(path.dirname(replay), 'keypaint');
const hasTool = (t) => { try { execFileSync('which', [t], { stdio: 'ignore' }); return true; } catch (e) { return false; } };
const windowTools = ['Xvfb', 'xdotool', 'import', 'convert'].every(hasTool) && fs.existsSync(keypaint);
check('two pages and a window in one room end on the same pixels as keypaint-replay', async () => {
  if (!windowTools) {
    console.log('    (the window part skipped: no Xvfb, xdotool, ImageMagick or keypaint window)');
    return;
  }
  const displayFile = path.join(work, 'display');
  const fd = fs.openSync(displayFile, 'w');
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-noreset', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', fd] });
  fs.closeSync(fd);
  let win = null;
  let windowProcess = null;
  try {
    const until = Date.now() + 20000;
    while (!fs.readFileSync(displayFile, 'utf8').trim() && Date.now() < until) await new Promise((r) => setTimeout(r, 100));
    const env = Object.assign({}, process.env, { DISPLAY: ':' + fs.readFileSync(displayFile, 'utf8').trim(),
      SDL_AUDIODRIVER: 'dummy', XDG_STATE_HOME: path.join(work, 'state'), XDG_CACHE_HOME: path.join(work, 'cache') });
    delete env.WAYLAND_DISPLAY;
    delete env.SDL_VIDEODRIVER;
    windowProcess = spawn(keypaint, ['--join', drawLink], { cwd: path.dirname(keypaint), env, stdio: 'ignore' });
    const x = (args) => execFileSync(args[0], args.slice(1), { env }).toString().trim();
    for (const started = Date.now(); !win && Date.now() - started < 30000;) {
      try {
        win = x(['xdotool', 'search', '--all', '--onlyvisible', '--pid', String(windowProcess.pid), '--classname', '^keypaint']).split('\n')[0];
      } catch (e) {
        await new Promise((r) => setTimeout(r, 200));
      }
    }
    expect(win, 'the window did not open');
    await maker.focus('#screen');
    await typeKeys(maker, 'Down*6 b b Right*9');
    const [a] = await settled([maker, drawer, watcher]);
    const expected = replayOf(a.words);
    const geometry = Object.fromEntries(x(['xdotool', 'getwindowgeometry', '--shell', win]).split('\n').map((l) => l.split('=')));
    const scale = Math.min(Math.floor(geometry.WIDTH / 640), Math.floor(geometry.HEIGHT / 480));
    const left = (geometry.WIDTH - 640 * scale) / 2;
    const top = (geometry.HEIGHT - 480 * scale) / 2;
    const shot = path.join(work, 'window.ppm');
    const unscaled = path.join(work, 'window-640.ppm');
    let differing = -1;
    for (const started = Date.now(); differing !== 0 && Date.now() - started < 30000;) {
      try {
        x(['import', '-window', win, '-depth', '8', 'ppm:' + shot]);
        x(['convert', shot, '-crop', `${640 * scale}x${480 * scale}+${left}+${top}`, '+repage', '-sample', '640x480!', 'ppm:' + unscaled]);
        const ppm = fs.readFileSync(unscaled);
        const header = ppm.toString('latin1', 0, 20).match(/^P6\s+640\s+480\s+255\s/);
        differing = header ? compareRgb(ppm.subarray(header[0].length), expected).differing : -1;
      } catch (e) {
        differing = -1;
      }
      if (differing !== 0) await new Promise((r) => setTimeout(r, 300));
    }
    expect(differing === 0, `the window differs from keypaint-replay's picture of the room's keys (${differing} pixels)`);
    for (const p of [maker, drawer, watcher]) samePicture(await canvasRgb(p), expected, 'a page beside the window');
  } finally {
    if (windowProcess) windowProcess.kill('SIGKILL');
    xvfb.kill('SIGKILL');
  }
});

check('a room at its limit says so and keeps its picture', async () => {
  const jsm = await jetstreamManager(nc);
  const info = await jsm.streams.info('KEYPAINT_' + roomId);
  await jsm.streams.update('KEYPAINT_' + roomId, Object.assign({}, info.config, { max_msgs: info.state.messages }));
  const before = await canvasRgb(maker);
  await maker.focus('#screen');
  await typeKeys(maker, 'Up*3');
  await waitFor(maker, () => document.getElementById('room-line').textContent === 'This room is full', null, 20000);
  samePicture(await canvasRgb(maker), before, 'the full room changed the picture');
  expect((await maker.evaluate(() => KP.test.said)).includes('This room is full'), 'the full room is not said');
  await jsm.streams.update('KEYPAINT_' + roomId, Object.assign({}, info.config));
});

check('the maker ends the room: everyone is told and keeps the picture', async () => {
  const rooms = await settled([drawer, watcher]);
  const expected = replayOf(rooms[0].words);
  await maker.click('#room-end');
  for (const p of [drawer, watcher]) {
    await waitFor(p, () => document.getElementById('room-line').textContent === 'This room has ended', null, 15000);
    samePicture(await canvasRgb(p), expected, 'a canvas after the end');
  }
  // The watcher's picture is its own now: the touch pad it was touched for comes back.
  await waitFor(watcher, () => !document.getElementById('pad').hidden && !document.getElementById('pad-toggle').disabled, null, 15000);
  const jsm = await jetstreamManager(nc);
  await waitFor(maker, () => KP.room.stopped, null, 15000);
  const gone = await jsm.streams.info('KEYPAINT_' + roomId).then(() => false, () => true);
  expect(gone, 'the stream is still there');
  // Out of the room, the page's keys are its own again.
  await drawer.focus('#screen');
  const keys = await drawer.evaluate(() => KP.store.current().keys);
  await typeKeys(drawer, 'Left');
  await waitFor(drawer, (n) => KP.store.current().keys > n, keys);
});

// A late joiner of a room typed key by key with the holder's seals (every 500 counted messages)
// skips the signatures up to the last authentic seal, as the window's reader does, and ends in
// the sealer's state; a forgery before the last seal (sealed with the read key, but signed by
// another key or not at all) makes it verify everything, and the forgery is still ignored; a
// seal not signed by the drawing key is passed over for the authentic one before it. A past of
// 2000 messages or more is read by the page's workers, in ranges, with the same outcome.
check('a late joiner uses the seals, and a forgery before the last seal makes it verify everything', async () => {
  const cases = [
    { name: 'an honest room', usesSeal: true },
    { name: 'a forgery signed by another key before the last seal', forgery: 'other', usesSeal: false },
    { name: 'an unsigned forgery before the last seal', forgery: 'unsigned', usesSeal: false },
    { name: 'the last seal signed by another key, over a forgery', forgery: 'other', forgedSeal: true, usesSeal: true },
    { name: 'an honest room read by the workers', count: 3300, usesSeal: true },
    { name: 'a forgery in a room read by the workers', count: 3300, forgery: 'other', usesSeal: false },
    { name: 'the last seal forged over a forgery, in a room read by the workers', count: 3300, forgery: 'unsigned', forgeAt: 2700,
      forgedSeal: true, usesSeal: true },
    // Counting for nothing, it changes no hash; its counter must not stop the holder's next keys.
    { name: "a forgery that counts nothing, in the holder's name with the largest counter, just before the last seal",
      forgery: 'counter', forgeAt: 999, usesSeal: true },
    { name: 'the same in a room read by the workers', count: 3300, forgery: 'counter', forgeAt: 2999, usesSeal: true },
  ];
  const js = (await import('@nats-io/jetstream')).jetstream(nc);
  const jsm = await jetstreamManager(nc);
  const encode = (t) => new TextEncoder().encode(t);
  const other = await C.newRoom();
  for (const c of cases) {
    const made = await C.newRoom();
    const link = C.writeLink(url, 'd', made.room, made.readBytes, made.drawBytes, [`ws://127.0.0.1:${ports.ws}`]);
    const keys = (await C.parseLink(link)).keys;
    const otherKeys = (await C.parseLink(C.writeLink('', 'd', made.room, made.readBytes, other.drawBytes, ['ws://127.0.0.1:1']))).keys;
    await jsm.streams.add({ name: 'KEYPAINT_' + made.room, subjects: ['keypaint.room.' + made.room], max_msg_size: 65536 });
    // The stored messages in order ({ text, keys }), the honest hash, and the keys that count.
    const stored = [];
    const sender = C.randomHex(8);
    let n = 0;
    let hash = C.hashStart(made.room);
    const words = [];
    let counted = 0;
    const forgeAt = c.forgeAt || 700;
    const count = c.count || 1200;
    for (let i = 0; i < count; i++) {
      const text = i === 0 ? `open ${sender} ${++n}` : `keys ${sender} ${++n} ${['Right', 'Down', 'F5', 'Left'][i % 4]}`;
      stored.push({ text, keys });
      if (i > 0) words.push(text.split(' ')[3]);
      hash = C.hashNext(hash, encode(text));
      if (c.forgery === 'counter' && i === forgeAt) stored.push({ text: `open ${sender} 9007199254740991`, keys: otherKeys });
      if (++counted % 500 === 0) {
        // The forged seal stands where the holder's last one would, with the honest hash.
        const forged = c.forgedSeal && counted === Math.floor(count / 500) * 500;
        stored.push({ text: `seal ${sender} ${++n} ${stored.length} ${C.hex(hash)}`, keys: forged ? otherKeys : keys });
      }
      if (c.forgery && c.forgery !== 'counter' && i === forgeAt) stored.push({ text: `keys ${sender} ${n + 1} Delete Delete`, keys: c.forgery === 'other' ? otherKeys : keys, unsigned: c.forgery === 'unsigned' });
    }
    const acks = [];
    for (const m of stored) {
      const bytes = await C.seal(m.keys, encode(m.text));
      if (m.unsigned) bytes.fill(0, bytes.length - 64);
      acks.push(js.publish('keypaint.room.' + made.room, bytes));
      if (acks.length >= 200) await Promise.all(acks.splice(0));
    }
    await Promise.all(acks);
    const p = await newPage();
    await p.goto(link.replace('#', '?test#'));
    await waitReady(p);
    await p.waitForFunction((seq) => KP.room && KP.room.lastSeq >= seq && KP.test.waiting, stored.length, { timeout: 30000 });
    const r = await roomOf(p);
    const [used, inWorkers] = await p.evaluate(() => [KP.room.usedSeal, KP.room.pastInWorkers]);
    expect(used === c.usesSeal, `${c.name}: the seal ${used ? 'used' : 'not used'}`);
    expect(inWorkers === count >= 2000, `${c.name}: the past read ${inWorkers ? '' : 'not '}in the workers`);
    expect(r.counted === count && r.hash === C.hex(hash), `${c.name}: ${r.counted} counted, hash ${r.hash}`);
    expect(JSON.stringify(r.words) === JSON.stringify(words), `${c.name}: the keys taken differ`);
    samePicture(await canvasRgb(p), replayOf(words), `${c.name}: the joiner's canvas against keypaint-replay`);
    await p.close();
    await jsm.streams.delete('KEYPAINT_' + made.room);
  }
});

// A late joiner replays the room's past as a resumed session's keys: the splash's second, the
// help window and the undos pass in virtual time, silent, and it ends on the pen holder's
// picture and state; a joiner whose past comes while the splash still waits ends that wait then.
check("a late joiner replays the past (the splash, the help window, undos) to the holder's picture and state", async () => {
  const holder = await newPage();
  await holder.goto(url + '?test&new');
  await waitReady(holder);
  await holder.click('#room-start');
  await waitFor(holder, () => KP.room && KP.room.rules && KP.room.rules.opened && KP.room.holds());
  const link = await holder.$eval('#room-draw-link', (e) => e.value);
  roomId = (await C.parseLink(link)).room;
  await holder.focus('#screen');
  const typed = 'Space r r F1 x Right*20 g g Down*9 F5 Alt-Backspace Alt-Backspace Shift-Alt-Backspace Left*5 b b Up*3';
  await typeKeys(holder, typed);
  await waitFor(holder, () => KP.room.words.join(' ').endsWith('Up Up Up'), null, 15000);
  const joiner = await newPage();
  await joiner.goto(link.replace('#', '?test#'));
  const [a, b] = await settled([holder, joiner]);
  expect(JSON.stringify(a.words) === JSON.stringify(b.words) && a.hash === b.hash, 'the joiner took other keys');
  const expected = replayOf(a.words);
  samePicture(await canvasRgb(holder), expected, "the holder's canvas against keypaint-replay");
  samePicture(await canvasRgb(joiner), expected, "the joiner's canvas against keypaint-replay");
  const state = (p) => p.evaluate(() => document.getElementById('status').textContent);
  expect(await state(joiner) === await state(holder), `the joiner's state '${await state(joiner)}', the holder's '${await state(holder)}'`);
  const seen = await joiner.evaluate(() => ({ pastAt: KP.test.pastAt, delays: KP.test.delays, tones: KP.test.tones.filter((t) => t.hz > 0).length,
    presents: KP.test.presents }));
  expect(seen.pastAt > 0, 'the past was not handed over as one');
  expect(seen.tones === 0, `the past sounded ${seen.tones} tones`);
  // The splash's second: cut short where the past came while it waited.
  const splash = seen.delays[0];
  expect(splash && splash.asked === 1000, `the first delay ${JSON.stringify(splash)}`);
  if (seen.pastAt < splash.end) {
    expect(splash.end - seen.pastAt < 250 && splash.took < 1000, `the splash waited on ${splash.end - seen.pastAt} ms after the past came`);
  } else {
    console.log('    (the past came after the splash had waited its second: the machine is slow)');
  }
  // Nothing shown between the splash and the picture the past drew.
  expect(seen.presents.filter((t) => t > seen.pastAt).length >= 1 && seen.presents.filter((t) => t < seen.pastAt).length <= 1,
    `the canvas was drawn ${seen.presents.length} times`);
  await joiner.close();
  await holder.close();
});

check('a room link that is not one opens a new picture and says so', async () => {
  const p = await newPage();
  const bad = drawLink.slice(0, -3) + '!!!';
  await p.goto(bad.replace('#', '?test#'));
  await waitFor(p, () => KP.test && KP.test.notes.length > 0, null, 30000);
  const notes = await p.evaluate(() => KP.test.notes);
  expect(notes.includes('The room link could not be read: this is a new picture.'), `notes: ${notes}`);
  await p.close();
});

let failed = 0;
try {
  for (const { name, run } of checks) {
    const started = Date.now();
    try {
      expect(pageErrors.length === 0, `a page threw: ${pageErrors.join('; ')}`);
      await run();
      console.log(`ok - ${name} (${Date.now() - started} ms)`);
    } catch (error) {
      failed++;
      console.log(`not ok - ${name}\n    ${error.message}`);
    }
  }
} finally {
  await browser.close().catch(() => {});
  await httpServer.close().catch(() => {});
  await nc.close().catch(() => {});
  await stopServer().catch(() => {});
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`${checks.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
