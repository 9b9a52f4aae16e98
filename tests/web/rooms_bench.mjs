// The rooms' figures (a measurement, not a test): a key typed on the pen holder's page to the
// other page's canvas (median and 99th percentile), the pen holder's page's cost with twenty
// watchers against one, a late joiner of a room of 100,000 keys, and the page's CPU in a room
// while nobody types. The room server is the test's own, on loopback.
//
// rooms_bench.mjs SITE_DIR SOURCE_DIR [--keys N] [--join-profiles DIR] [--join-only] [--joins N]
// --join-profiles keeps a CPU profile of each late joiner's page (Chromium's, sampled every
// 200 µs) in DIR, as join-1.cpuprofile and join-8000.cpuprofile (the words a message), for
// Chromium's DevTools. --join-only measures the late joiners alone, --joins N times each.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { connect } from '@nats-io/transport-node';
import { jetstream, jetstreamManager, DeliverPolicy, StorageType, DiscardPolicy } from '@nats-io/jetstream';
import { serve, launch, waitReady } from './harness.mjs';
import { roomCode, roomServer, roomSite } from './room_server.mjs';

const [site, source] = process.argv.slice(2, 4).map((p) => path.resolve(p));
const at = process.argv.indexOf('--keys');
const typedKeys = at > 0 ? Number(process.argv[at + 1]) : 300;
const profilesAt = process.argv.indexOf('--join-profiles');
const profiles = profilesAt > 0 ? path.resolve(process.argv[profilesAt + 1]) : null;
const joinOnly = process.argv.includes('--join-only');
const joinsAt = process.argv.indexOf('--joins');
const joins = joinsAt > 0 ? Number(process.argv[joinsAt + 1]) : 1;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'keypaint-rooms-bench-'));
const { KPRoomCrypto: C } = roomCode(source);
const server = await roomServer(source, work);
const served = roomSite(site, work, server.ports);
const http = await serve(served);
const browser = await launch();
const nc = await connect({ servers: `127.0.0.1:${server.ports.client}` });
const encoder = new TextEncoder();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
async function cpuMs(page) {
  const cdp = await browser.context.newCDPSession(page);
  await cdp.send('Performance.enable');
  return async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration').value * 1000;
  };
}
async function opened(url) {
  const p = await browser.context.newPage();
  await p.goto(url);
  await waitReady(p);
  return p;
}
async function caughtUp(p, seq) {
  try {
    await p.waitForFunction((s) => KP.room && KP.room.lastSeq >= s && KP.test.waiting &&
      KP.room.pending.length === 0, seq, { timeout: 120000 });
  } catch (e) {
    const state = await p.evaluate(() => KP.room && [KP.room.lastSeq, KP.test.waiting, KP.room.pending.length, KP.room.state]);
    throw new Error(`not caught up with ${seq}: ${JSON.stringify(state)}`);
  }
}
async function lastSeq(room) {
  const jsm = await jetstreamManager(nc);
  return (await jsm.streams.info('KEYPAINT_' + room)).state.last_seq;
}

// A watcher as a page is one, seen from the server: the stream read from its start, and its
// presence every 10 s.
async function watcher(link) {
  const js = jetstream(nc);
  const consumer = await js.consumers.get('KEYPAINT_' + link.room, { deliver_policy: DeliverPolicy.All });
  const messages = await consumer.consume();
  (async () => { for await (const m of messages) await C.open(link.keys, m.data); })().catch(() => {});
  const sender = C.randomHex(8);
  const here = async () => nc.publish('keypaint.here.' + link.room, await C.sealPresence(link.keys, `here ${sender} w`));
  await here();
  const timer = setInterval(here, 10000);
  return () => { clearInterval(timer); messages.stop(); };
}

const figures = {};

if (!joinOnly) {
  // The maker's page, a room made of it, and a second page at its draw link.
  const maker = await opened(http.url + '?test&new');
  await maker.keyboard.press('Space');
  await maker.waitForFunction(() => KP.store.current().keys >= 1 && KP.test.waiting);
  await maker.click('#room-start');
  await maker.waitForFunction(() => KP.room && KP.room.rules && KP.room.rules.opened && KP.room.holds());
  const drawLink = await maker.$eval('#room-draw-link', (e) => e.value);
  const link = await C.parseLink(drawLink);
  console.log('room made');
  const other = await opened(drawLink.replace('#', '?test#'));
  await caughtUp(other, await lastSeq(link.room));
  await maker.focus('#screen');

  // Each key typed on the maker's page, to the first picture the other page puts on its canvas
  // after it, on one clock (each page's time origin added).
  await other.evaluate(() => {
    window.shown = [];
    const presented = KP.presented;
    KP.presented = () => { window.shown.push(performance.timeOrigin + performance.now()); presented(); };
  });
  await maker.evaluate(() => {
    window.typedAt = [];
    window.addEventListener('keydown', () => window.typedAt.push(performance.timeOrigin + performance.now()), true);
  });
  async function typeSpaced(count, gapMs) {
    for (let i = 0; i < count; i++) {
      await maker.keyboard.press(i % 80 < 40 ? 'ArrowRight' : 'ArrowLeft');
      await sleep(gapMs);
    }
  }
  await typeSpaced(typedKeys, 40);
  await caughtUp(other, await lastSeq(link.room));
  const typedAt = await maker.evaluate(() => window.typedAt);
  const shown = await other.evaluate(() => window.shown);
  const latencies = [];
  for (let i = 0; i < typedAt.length; i++) {
    const next = typedAt[i + 1] ?? Infinity;
    const first = shown.find((t) => t >= typedAt[i] && t < next);
    if (first !== undefined) latencies.push(first - typedAt[i]);
  }
  latencies.sort((a, b) => a - b);
  figures.keyToOtherCanvas = { keys: typedAt.length, shown: latencies.length, medianMs: +percentile(latencies, 0.5).toFixed(1),
    p99Ms: +percentile(latencies, 0.99).toFixed(1) };
  console.log('a key on one page to the other page\'s canvas:', JSON.stringify(figures.keyToOtherCanvas));

  // The pen holder's page's cost of typing, with one watcher and with twenty.
  const cpu = await cpuMs(maker);
  async function typingCost(watchers) {
    const stops = [];
    for (let i = 0; i < watchers; i++) stops.push(await watcher(link));
    await sleep(1000);
    const before = await cpu();
    await typeSpaced(typedKeys, 40);
    await caughtUp(maker, await lastSeq(link.room));
    const ms = (await cpu()) - before;
    stops.forEach((s) => s());
    return ms;
  }
  await other.close();
  const one = await typingCost(1);
  const twenty = await typingCost(20);
  figures.holderCpu = { keys: typedKeys, oneWatcherMs: +one.toFixed(0), twentyWatchersMs: +twenty.toFixed(0),
    ratio: +(twenty / one).toFixed(2) };
  console.log('the pen holder\'s page typing, CPU:', JSON.stringify(figures.holderCpu));

  // Nobody types: the page's CPU over 10 s in a room, and alone.
  async function idleCpu(page) {
    const read = await cpuMs(page);
    await sleep(1000);
    const before = await read();
    await sleep(10000);
    return ((await read()) - before) / 100;  // percent of a core
  }
  const alone = await opened(http.url + '?test&new');
  await alone.keyboard.press('Space');
  figures.idleCpuPercent = { inRoom: +(await idleCpu(maker)).toFixed(2), alone: +(await idleCpu(alone)).toFixed(2) };
  console.log('CPU while nobody types (% of a core over 10 s):', JSON.stringify(figures.idleCpuPercent));
  await alone.close();
}

// A late joiner of a room of 100,000 keys: made here, as a pen holder typing one key a message
// would make it, and as a maker's first keys (words in messages of 48 KiB).
async function bigRoom(perMessage) {
  const made = await C.newRoom();
  const drawLink = C.writeLink(http.url, 'd', made.room, made.readBytes, made.drawBytes, [`ws://127.0.0.1:${server.ports.ws}`]);
  const big = await C.parseLink(drawLink);
  const jsm = await jetstreamManager(nc);
  await jsm.streams.add({ name: 'KEYPAINT_' + big.room, subjects: ['keypaint.room.' + big.room], storage: StorageType.File,
    max_msg_size: 65536, max_msgs: 4200000, discard: DiscardPolicy.New, duplicate_window: 120e9 });
  const js = jetstream(nc);
  const sender = C.randomHex(8);
  let n = 0;
  // Every message counts; the pen holder seals every 500 of them, as a page does.
  const texts = [];
  let hash = C.hashStart(big.room);
  const counted = (text) => {
    texts.push(text);
    hash = C.hashNext(hash, encoder.encode(text));
    if (++counted.n % 500 === 0) texts.push(`seal ${sender} ${++n} ${texts.length} ${C.hex(hash)}`);
  };
  counted.n = 0;
  counted(`open ${sender} ${++n}`);
  counted(`keys ${sender} ${++n} Space r r`);
  const words = [];
  for (let i = 0; i < 100000; i++) words.push(['Right', 'Down', 'Left', 'Up'][Math.floor(i / 50) % 4]);
  for (let i = 0; i < words.length; i += perMessage) counted(`keys ${sender} ${++n} ${words.slice(i, i + perMessage).join(' ')}`);
  const acks = [];
  for (const t of texts) {
    acks.push(js.publish('keypaint.room.' + big.room, await C.seal(big.keys, encoder.encode(t))));
    if (acks.length >= 1000) await Promise.all(acks.splice(0));
  }
  await Promise.all(acks);
  const seq = await lastSeq(big.room);
  const page = await browser.context.newPage();
  const cdp = profiles && await browser.context.newCDPSession(page);
  if (cdp) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
    await cdp.send('Profiler.start');
  }
  const started = Date.now();
  await page.goto(drawLink.replace('#', '?test#'));
  await caughtUp(page, seq);
  const ms = Date.now() - started;
  if (cdp) {
    const { profile } = await cdp.send('Profiler.stop');
    fs.mkdirSync(profiles, { recursive: true });
    fs.writeFileSync(path.join(profiles, `join-${perMessage}.cpuprofile`), JSON.stringify(profile));
  }
  await page.close();
  return { messages: texts.length, ms };
}
figures.lateJoiner = { oneKeyAMessage: [], firstKeys: [] };
for (let i = 0; i < joins; i++) {
  figures.lateJoiner.oneKeyAMessage.push(await bigRoom(1));
  figures.lateJoiner.firstKeys.push(await bigRoom(8000));
}
console.log('a late joiner of a 100,000-key room (from opening the link):', JSON.stringify(figures.lateJoiner));

console.log(JSON.stringify(figures));
await browser.close();
await http.close();
await nc.close();
await server.stop();
fs.rmSync(work, { recursive: true, force: true });
