// Drawing together (KPRoom): a room is one JetStream stream of sealed, signed messages on the
// room server, and every participant draws the same keys in the stream's order. This file holds
// the rules every participant applies alike (Rules: the first open, the pen, the cap, the end,
// the running hash) and the page's side of one room (Room: the connection, the stream read from
// its start, what this page publishes, presence). The program reads only the room's counted keys,
// handed to it as key script words (web_room.cpp); what is typed here goes to the room through
// Room.typed, published while this page holds the pen and dropped otherwise. room_controls.js
// shows it.
'use strict';

var KPRoom = (function () {
  const C = KPRoomCrypto;
  const MostKeystrokes = 4000000;       // as a session's replay takes (KeystrokeCount)
  // A take counts this long after the pen's last activity (BigInt of nanoseconds, as the stream's
  // times are; written as calls, which the page's minifier reads).
  const PenIdleMs = 3000;
  const PenIdleNs = BigInt(PenIdleMs) * BigInt(1000000);
  const Zero = BigInt(0);
  const MostWordsBytes = 48 * 1024;     // one keys message's words
  const SealEvery = 500;                // counted messages between the pen holder's seals
  const HereEveryMs = 10000;
  const HereForMs = 25000;
  const MostSenders = 1000;
  const FirstRetryMs = 250;
  const LastRetryMs = 8000;
  const PublishWaitMs = 5000;
  const Kinds = new Set(['open', 'keys', 'take', 'give', 'end', 'seal']);
  const Plain = /^([a-z]+) ([0-9a-f]{16}) ([1-9][0-9]{0,15})(?: ([\s\S]*))?$/;
  const SealRest = /^([1-9][0-9]{0,15}) ([0-9a-f]{64})$/;

  const encoder = new TextEncoder();
  const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

  // A plaintext's text, strictly UTF-8, or null. Most are ASCII, read here without a call to the
  // browser's decoder, which costs a late joiner's page a microsecond or two a message.
  function textOf(bytes) {
    let ascii = bytes.length <= 4096;
    for (let i = 0; i < bytes.length && ascii; i++) ascii = bytes[i] < 0x80;
    if (ascii) return String.fromCharCode.apply(null, bytes);
    try {
      return strictUtf8.decode(bytes);
    } catch (e) {
      return null;
    }
  }

  // A plaintext's fields, or null when it is not of the form every participant reads.
  function parsePlain(bytes) {
    const text = textOf(bytes);
    if (text === null) return null;
    const m = Plain.exec(text);
    if (!m || !Kinds.has(m[1])) return null;
    const n = Number(m[3]);
    if (!Number.isSafeInteger(n)) return null;
    const kind = m[1];
    const rest = m[4];
    if (kind === 'keys') {
      if (rest === undefined || rest === '') return null;
    } else if (kind === 'seal') {
      const s = rest === undefined ? null : SealRest.exec(rest);
      if (!s || !Number.isSafeInteger(Number(s[1]))) return null;
      return { kind, sender: m[2], n, seq: Number(s[1]), hash: s[2] };
    } else if (rest !== undefined) {
      return null;
    }
    return { kind, sender: m[2], n, words: rest };
  }

  // The room's state as the stream's authentic messages make it, the same for everyone.
  // `countKeys(words)` is the keystrokes of a keys message's words, or -1 when they do not read
  // as a key script (the program's own reader says).
  class Rules {
    constructor(room, countKeys) {
      this.room = room;
      this.countKeys = countKeys;
      this.counts = new Map();
      this.opened = false;
      this.maker = null;
      this.holder = null;
      this.penAt = Zero;       // the stream time (ns) of the pen's last activity
      this.lastN = new Map();
      this.keystrokes = 0;
      this.ended = false;
      this.counted = 0;      // messages that counted
      this.hash = null;
      this.counterOf = null;   // the last message's sender, if it raised its counter
      this.counterWas = undefined;
      this.doubtful = null;    // what applyDoubting took back
    }

    async start() {
      this.hash = C.hashStart(this.room);
    }

    // The rules as they are now, to go on from apart from these (the key counts remembered are
    // shared: they are the program's, whoever asks).
    copy() {
      const c = Object.assign(Object.create(Rules.prototype), this);
      c.lastN = new Map(this.lastN);
      return c;
    }

    // countKeys, remembered for short words (a room typed key by key says the same few words
    // again and again; the program's reader counts the same words alike).
    count(words) {
      if (words.length > 64) return this.countKeys(words);
      let n = this.counts.get(words);
      if (n === undefined) {
        n = this.countKeys(words);
        if (this.counts.size < 4096) this.counts.set(words, n);
      }
      return n;
    }

    // One message's plaintext, stored at `stampNs`: what it did, or null when it was ignored.
    // `{ kind, sender, n, words?, seal? }`: words for counted keys, seal for a seal (which never
    // counts). `refused` names keys from the holder that the room did not take (the cap, words
    // that do not read).
    async apply(plaintext, stampNs) {
      return this.applyNow(plaintext, stampNs);
    }
    // A message not yet verified: applied, but when it counts for nothing (so that no hash
    // vouches for it) its counter, all it would change, is taken back, and `doubtful` says
    // which it was ({ sender, n }, else null) for its signature to say later whether it stands.
    applyDoubting(plaintext, stampNs) {
      this.doubtful = null;
      this.counterOf = null;
      const counted = this.counted;
      const p = this.applyNow(plaintext, stampNs);
      const sender = this.counterOf;
      if (this.counted !== counted || sender === null) return p;
      this.doubtful = { sender, n: this.lastN.get(sender) };
      if (this.counterWas === undefined) this.lastN.delete(sender);
      else this.lastN.set(sender, this.counterWas);
      return p;
    }
    // The counter of a message found authentic after all: raised as its verified reading would.
    raise(counter) {
      const last = this.lastN.get(counter.sender);
      if (last === undefined || counter.n > last) this.lastN.set(counter.sender, counter.n);
    }
    applyNow(plaintext, stampNs) {
      const p = parsePlain(plaintext);
      if (!p) return null;
      const last = this.lastN.get(p.sender);
      if (last !== undefined && p.n <= last) return null;
      this.lastN.set(p.sender, p.n);
      this.counterOf = p.sender;  // whose counter this message raised, from counterWas
      this.counterWas = last;
      if (this.ended) return null;
      let counts = false;
      if (!this.opened) {
        if (p.kind !== 'open') return null;
        this.opened = true;
        this.maker = p.sender;
        this.holder = p.sender;
        this.penAt = stampNs;
        counts = true;
      } else if (p.kind === 'keys') {
        if (p.sender !== this.holder) return null;
        const count = this.count(p.words);
        if (count < 0 || this.keystrokes + count > MostKeystrokes) return Object.assign(p, { refused: true });
        this.keystrokes += count;
        this.penAt = stampNs;
        counts = true;
      } else if (p.kind === 'take') {
        if (p.sender === this.holder) return null;
        if (this.holder !== null && stampNs - this.penAt < PenIdleNs) return null;
        this.holder = p.sender;
        this.penAt = stampNs;
        counts = true;
      } else if (p.kind === 'give') {
        if (p.sender !== this.holder) return null;
        this.holder = null;
        counts = true;
      } else if (p.kind === 'end') {
        if (p.sender !== this.maker) return null;
        this.ended = true;
        this.holder = null;
        counts = true;
      } else if (p.kind === 'seal') {
        return p;
      } else {
        return null;  // a later open
      }
      if (counts) {
        this.hash = C.hashNext(this.hash, plaintext);
        this.counted++;
      }
      return p;
    }
  }

  // The words of a key script (a kept session's text), as one line of words for the room: no
  // comments, no pauses, one space between words.
  function scriptWords(text) {
    const words = [];
    for (const line of text.split('\n')) {
      for (const word of line.replace(/#.*/, '').split(/\s+/)) {
        if (word && !word.startsWith('wait:')) words.push(word);
      }
    }
    return words;
  }
  // Words in runs of at most MostWordsBytes (the words are ASCII).
  function chunkWords(words) {
    const chunks = [];
    let chunk = '';
    for (const w of words) {
      if (chunk && chunk.length + 1 + w.length > MostWordsBytes) {
        chunks.push(chunk);
        chunk = '';
      }
      chunk = chunk ? chunk + ' ' + w : w;
    }
    if (chunk) chunks.push(chunk);
    return chunks;
  }

  // The stream time of a JetStream message, in nanoseconds, exactly as its reply subject gives
  // it ($JS.ACK.[domain.hash.]stream.consumer.delivered.sequence.deliveredSequence.time.pending),
  // and how many more the stream held when it came.
  function replyOf(m) {
    const t = m.reply ? m.reply.split('.') : [];
    if (t.length === 9) t.splice(2, 0, '_', '');
    return { stamp: /^[0-9]{1,20}$/.test(t[9] || '') ? BigInt(t[9]) : Zero, pending: Number(t[10]) || 0 };
  }

  // A message's effect with the rules' pen and running hash right after it (what this page seals).
  function after(rules, p) {
    if (p) p.after = { holder: rules.holder, hash: rules.hash };
    return p;
  }

  // The rules applied ahead to the past's messages as they come, decrypted but not yet verified:
  // each one's effect, the running hash before each, and the rules as they were every
  // SnapshotEvery messages, so that the state at a seal is had again without going over the
  // whole past twice.
  const SnapshotEvery = 512;
  // The messages that counted for nothing are `doubtful` ({ index, sender, n }): their counters
  // are left out until their signatures are checked (Rules.applyDoubting).
  class Ahead {
    constructor(rules) {
      this.rules = rules;
      this.events = [];
      this.hashes = [];
      this.snapshots = [];
      this.doubtful = [];
    }
    add(plain, stamp) {
      const rules = this.rules;
      if (this.events.length % SnapshotEvery === 0) this.snapshots.push(rules.copy());
      this.hashes.push(rules.hash);
      this.events.push(plain ? this.applied(rules, plain, stamp, this.events.length) : null);
    }
    applied(rules, plain, stamp, index) {
      const p = rules.applyDoubting(plain, stamp);
      const doubtful = rules.doubtful;
      if (doubtful && index === this.events.length) this.doubtful.push({ index, sender: doubtful.sender, n: doubtful.n });
      return after(rules, p);
    }
    // The rules and the effects of the first `count` messages, with the counters of those that
    // counted for nothing taken back where their signatures (`authentic(index)`) are not the
    // drawing key's.
    async at(count, plains, stamps, authentic) {
      const k = Math.floor(count / SnapshotEvery);
      const rules = this.snapshots[k].copy();
      const events = this.events.slice(0, k * SnapshotEvery);
      for (let i = k * SnapshotEvery; i < count; i++) events.push(plains[i] ? this.applied(rules, plains[i], stamps[i], i) : null);
      const doubtful = this.doubtful.filter((d) => d.index < count);
      const stands = await Promise.all(doubtful.map((d) => authentic(d.index)));
      doubtful.forEach((d, i) => {
        if (stands[i]) rules.raise(d);
        else events[d.index] = null;
      });
      return { rules, events };
    }
  }

  // Opens stored messages for a late joiner's catching up, in order-preserving batches, in a few
  // workers of the site's own (room_worker.js) off the page's thread; on the page's thread where
  // there are no workers. open(messages, verify) is a promise of their plaintexts (null for any
  // not authentic), in order. Or the workers read the stream's past themselves (readPast).
  const Batch = 1000;
  // A past of this many messages or more is read by up to this many workers, about RangesEach
  // ranges each, taken in turn.
  const WorkersReadFrom = 2000;
  const WorkersReading = 4;
  const RangesEach = 3;
  class Opener {
    constructor(link, useWorkers, most = 4) {
      this.keys = link.keys;
      this.workers = [];
      this.waiting = new Map();
      this.next = 0;
      this.id = 0;
      this.reading = null;
      if (!useWorkers || typeof Worker === 'undefined') return;
      const count = Math.max(1, Math.min(most, (navigator.hardwareConcurrency || 2) - 1));
      try {
        for (let i = 0; i < count; i++) {
          const w = new Worker('room_worker.js');
          w.onmessage = (e) => {
            const d = e.data;
            if (d.failed) {
              this.fail();
              return;
            }
            if (d.part || d.read !== undefined || d.readFailed !== undefined) {
              if (this.reading) this.reading.came(w, d);
              return;
            }
            const done = this.waiting.get(d.id);
            this.waiting.delete(d.id);
            done.resolve(d.plains);
          };
          w.onerror = () => this.fail();
          w.postMessage({ keys: { room: link.room, read: link.readBytes, point: link.drawBytes.subarray(link.drawBytes.length - 64) } });
          this.workers.push(w);
        }
      } catch (e) {
        this.close();
      }
    }
    // A worker that failed (or never loaded): what it had, and everything after, on this thread;
    // what it read or was asking of what it read, failed.
    fail() {
      const waiting = [...this.waiting.values()];
      this.waiting.clear();
      this.close();
      if (this.reading) this.reading.failed();
      waiting.forEach((w) => (w.messages ? this.here(w.messages, w.verify).then(w.resolve) : w.reject(new Error('a worker failed'))));
    }

    // Reads sequences `first` to `last` of the stream in the workers, over a connection of
    // each one's own to `servers`, in ranges taken in turn (so that the messages come in order
    // while all read). `onPart(seqs, stamps, plains)` is given the messages in stream order as
    // they come, decrypted but not verified; the promise is true once all are read, false when
    // a worker could not read. Then verify(from, to) is a promise of the plaintexts of the
    // messages from index `from` to `to` (as onPart counted them) with their signatures checked.
    readPast(servers, stream, first, last, onPart) {
      const count = this.workers.length;
      const size = Math.max(Batch, Math.ceil((last - first + 1) / (RangesEach * count) / Batch) * Batch);
      const ranges = [];
      for (let from = first; from <= last; from += size) {
        ranges.push({ w: this.workers[ranges.length % count], from, to: Math.min(last, from + size - 1), parts: [], done: false,
          start: 0, count: 0 });
      }
      this.ranges = ranges;
      return new Promise((resolve) => {
        let next = 0;
        let index = 0;
        const flush = () => {
          while (next < ranges.length) {
            const r = ranges[next];
            if (r.count === 0) r.start = index;
            for (const p of r.parts.splice(0)) {
              onPart(p.seqs, p.stamps, p.plains);
              r.count += p.seqs.length;
              index += p.seqs.length;
            }
            if (!r.done) return;
            next++;
          }
          this.reading = null;
          resolve(true);
        };
        this.reading = {
          came: (w, d) => {
            if (d.readFailed !== undefined) {
              this.reading.failed();
              return;
            }
            const r = ranges[d.part ? d.part.index : d.read];
            if (d.part) r.parts.push(d.part);
            else r.done = true;
            flush();
          },
          failed: () => {
            this.reading = null;
            resolve(false);
          },
        };
        this.workers.forEach((w) => {
          const mine = [];
          ranges.forEach((r, i) => { if (r.w === w) mine.push([i, r.from, r.to]); });
          if (mine.length) w.postMessage({ read: { servers, stream, ranges: mine } });
        });
      });
    }
    // Each worker connects to `servers` now, for a read to come.
    prepare(servers) {
      this.workers.forEach((w) => w.postMessage({ prepare: { servers } }));
    }
    async verify(from, to) {
      const asked = [];
      const kept = new Map();  // each worker's messages kept before a range's
      for (const r of this.ranges) {
        const before = kept.get(r.w) || 0;
        kept.set(r.w, before + r.count);
        const a = Math.max(from, r.start) - r.start;
        const b = Math.min(to, r.start + r.count) - r.start;
        if (a >= b) continue;
        const id = ++this.id;
        asked.push(new Promise((resolve, reject) => {
          this.waiting.set(id, { resolve, reject });
          r.w.postMessage({ id, verify: true, range: [before + a, before + b] });
        }));
      }
      return [].concat(...await Promise.all(asked));
    }
    here(messages, verify) {
      return Promise.all(messages.map((bytes) => C.open(this.keys, bytes, verify)));
    }
    async open(messages, verify) {
      const batches = [];
      for (let at = 0; at < messages.length; at += Batch) batches.push(this.batch(messages.slice(at, at + Batch), verify));
      return [].concat(...await Promise.all(batches));
    }
    batch(messages, verify) {
      if (this.workers.length === 0) return this.here(messages, verify);
      const id = ++this.id;
      const w = this.workers[this.next++ % this.workers.length];
      return new Promise((resolve, reject) => {
        this.waiting.set(id, { messages, verify, resolve, reject });
        w.postMessage({ id, messages, verify });
      });
    }
    close() {
      this.workers.forEach((w) => w.terminate());
      this.workers = [];
    }
  }

  let clientLoaded = null;
  // The NATS client, a file of the site, loaded when a room is first entered.
  function loadClient() {
    if (window.KPNats) return Promise.resolve(window.KPNats);
    if (!clientLoaded) {
      clientLoaded = new Promise((resolve, reject) => {
        const s = document.createElement('script');
        s.src = 'room-client.js';
        s.onload = () => (window.KPNats ? resolve(window.KPNats) : reject(new Error('no client')));
        s.onerror = () => reject(new Error('the room client could not be loaded'));
        document.head.append(s);
      });
      clientLoaded.catch(() => { clientLoaded = null; });
    }
    return clientLoaded;
  }

  // (The page's minifier reads no `for await`: the iterators are stepped by hand.)
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  // A wait that ends early when `wake` is called (the connection is back).
  function wakeableSleep(ms, holder) {
    return new Promise((resolve) => {
      const timer = setTimeout(resolve, ms);
      holder.wake = () => { clearTimeout(timer); resolve(); };
    });
  }

  // One room as this page takes part in it. `link` is KPRoomCrypto.parseLink's; `hooks` are the
  // page's: countKeys(words), keys(words) for the program, changed() when anything shown changed.
  class Room {
    constructor(link, hooks, { maker = false, firstWords = [] } = {}) {
      this.link = link;
      this.keys = link.keys;
      this.hooks = hooks;
      this.role = link.role;
      this.sender = C.randomHex(8);
      this.n = 0;
      this.isMaker = maker;
      this.firstChunks = maker ? chunkWords(firstWords) : [];
      this.ownFirst = new Set();  // the n of the maker's own first keys: its program has them
      this.rules = new Rules(link.room, hooks.countKeys);
      this.stream = 'KEYPAINT_' + link.room;
      this.subject = 'keypaint.room.' + link.room;
      this.hereSubject = 'keypaint.here.' + link.room;
      this.state = 'connecting';  // connecting, in, reconnecting, ended, full, failed
      this.full = false;
      this.heard = new Map();     // sender -> when last heard (presence)
      this.pending = [];          // what this page is to publish: { kind, rest }, in order
      this.sealed = null;         // the first of them, sealed once (resent as it is)
      this.pumping = false;
      this.retry = {};            // wakes the publisher's wait between tries
      this.lastSeq = 0;           // the last message taken
      this.readSeq = 0;           // the last message read from the stream
      this.caughtUp = false;      // what the stream held when the page came is taken
      this.backlog = [];          // until then, what it held: { bytes, stamp, seq }
      this.batch = [];            // of those, the ones not yet handed to the opener
      this.opening = [];          // the opener's answers, batch by batch, in order
      this.opener = null;
      this.readHere = false;      // the workers could not read the past: this page reads it
      this.pastInWorkers = false; // whether they read it (for the tests)
      this.usedSeal = false;      // whether the catching up trusted a seal (for the tests)
      this.penSeenAt = 0;         // performance.now() of the pen's last activity, for the take button
      this.words = [];            // every counted keys message's words, in order (for the tests)
      this.toProgram = [];        // of those, the ones not yet handed to the program
      this.handedPast = [];       // the past's keys handed to the program while it was read
      this.sinceSeal = 0;
      this.nc = null;
      this.stopped = false;
      this.ending = false;        // the maker is ending the room
    }

    holds() {
      return this.rules.holder === this.sender || (this.isMaker && !this.rules.opened);
    }
    here() {
      const now = performance.now();
      let n = 1;
      this.heard.forEach((at, s) => { if (s !== this.sender && now - at < HereForMs) n++; });
      return n;
    }
    canTake() {
      if (this.role !== 'd' || this.rules.ended || !this.rules.opened || this.holds()) return false;
      return this.rules.holder === null || performance.now() - this.penSeenAt >= PenIdleMs;
    }

    async start() {
      // A joiner's workers connect while the page does, in case the past is long (they are let
      // go once the first message says it is not).
      if (!this.isMaker && typeof Worker !== 'undefined' && this.siteServers().length) {
        this.early = new Opener(this.link, true, WorkersReading);
        this.early.prepare(this.siteServers());
      }
      await this.rules.start();
      const nats = await loadClient();
      const servers = this.link.servers.filter((u) => /^wss?:/.test(u));
      if (servers.length === 0) throw new Error('the link names no WebSocket address');
      let retryMs = FirstRetryMs;
      this.nc = await nats.wsconnect({
        servers, reconnect: true, maxReconnectAttempts: -1, waitOnFirstConnect: true,
        pingInterval: 10000, maxPingOut: 2,
        // Tried again soon, then less and less often.
        reconnectDelayHandler: () => {
          const ms = retryMs;
          retryMs = Math.min(retryMs * 2, LastRetryMs);
          return ms * (0.75 + Math.random() / 2);
        },
      });
      this.watchStatus(() => { retryMs = FirstRetryMs; });
      this.js = nats.jetstream(this.nc, { timeout: PublishWaitMs });
      this.nats = nats;
      if (this.isMaker) await this.makeStream();
      this.presence();
      this.state = 'in';
      this.hooks.changed();
      if (this.isMaker) {
        this.say('open');
        for (const words of this.firstChunks) this.ownFirst.add(this.say('keys', words));
      }
      this.read();
    }

    async makeStream() {
      const jsm = await this.nats.jetstreamManager(this.nc);
      const config = (replicas) => ({
        name: this.stream, subjects: [this.subject], storage: this.nats.StorageType.File,
        num_replicas: replicas, max_msg_size: 65536, max_bytes: 256 * 1024 * 1024, max_msgs: 4200000,
        discard: this.nats.DiscardPolicy.New, duplicate_window: 120 * 1e9,
      });
      try {
        await jsm.streams.add(config(3));
      } catch (e) {
        await jsm.streams.add(config(1));
      }
    }

    async watchStatus(reconnected) {
      const statuses = this.nc.status()[Symbol.asyncIterator]();
      for (;;) {
        const step = await statuses.next();
        if (step.done || this.stopped) return;
        const s = step.value;
        if (s.type === 'disconnect' || s.type === 'reconnecting') {
          if (this.state === 'in') {
            this.state = 'reconnecting';
            this.hooks.changed();
          }
        } else if (s.type === 'reconnect') {
          reconnected();
          if (this.retry.wake) this.retry.wake();
          if (this.state === 'reconnecting') {
            this.state = 'in';
            this.hooks.changed();
          }
          this.sayHere('here');
          this.pump();
        }
      }
    }

    // The stream from its first message, in order, picked up after the last one seen when the
    // connection comes back (the ordered consumer's own work). What the stream held when the page
    // came is caught up with first (catchUp); after that, each message as it comes.
    async read() {
      for (;;) {
        if (this.stopped) return;
        let again = false;
        try {
          const consumer = await this.js.consumers.get(this.stream,
            { deliver_policy: this.nats.DeliverPolicy.StartSequence, opt_start_seq: this.readSeq + 1 });
          this.consumer = await consumer.consume();
          const messages = this.consumer[Symbol.asyncIterator]();
          for (;;) {
            const step = await messages.next();
            if (step.done) break;
            const m = step.value;
            if (m.seq <= this.readSeq) continue;
            this.readSeq = m.seq;
            const { stamp, pending } = replyOf(m);
            if (!this.caughtUp && this.backlog.length === 0 && pending + 1 >= WorkersReadFrom && !this.readHere) {
              // A long past is read by the workers, and this consumer starts again after it.
              this.consumer.stop();
              this.readSeq = m.seq - 1;
              this.readHere = !await this.readPast(m.seq, m.seq + pending);
              again = true;
              break;
            }
            if (this.early) {
              this.early.close();
              this.early = null;
            }
            if (this.caughtUp) {
              await this.take(m.data, stamp, m.seq);
            } else {
              this.hold(m.data, stamp, m.seq, pending);
              if (pending === 0) await this.catchUp();
            }
            if (this.stopped) return;
          }
        } catch (e) {
          if (this.stopped) return;
          if (/stream not found/i.test(String(e && e.message))) {
            this.leave('ended');
            return;
          }
        }
        if (!again) await sleep(FirstRetryMs);
      }
    }

    // The stream's past, sequences `first` to `last`, read in the workers over connections of
    // their own to the site's room servers (the only ones its policy lets the page reach), and
    // caught up with as catchUp does: true once it is, false when the workers could not.
    // The link's WebSocket servers that the site names (the only ones its policy lets it reach).
    siteServers() {
      const meta = typeof document !== 'undefined' && document.querySelector('meta[name="keypaint-room-servers"]');
      const site = meta ? meta.content.split(' ') : [];
      return this.link.servers.filter((u) => /^wss?:/.test(u) && site.includes(u));
    }

    async readPast(first, last) {
      const servers = this.siteServers();
      if (servers.length === 0) return false;
      const opener = this.early || new Opener(this.link, true, WorkersReading);
      this.early = null;
      try {
        if (opener.workers.length === 0) return false;
        const seqs = [];
        const stamps = [];
        const plains = [];
        const rules = new Rules(this.link.room, this.hooks.countKeys);
        await rules.start();
        // The rules go ahead as the messages come, while the workers read on. At each seal
        // whose hash is the one the rules had at its SEQ and whose signature is the drawing
        // key's, the keys up to SEQ are the sealer's (as settle would find them): the program
        // replays them while the rest is read.
        const ahead = new Ahead(rules);
        let handed = 0;        // the messages whose keys the program has
        let reading = true;
        // The latest seal whose hash holds, still to be verified; one is verified at a time,
        // and the next one verified is the latest by then.
        let candidate = null;
        let handing = null;
        const hand = async () => {
          while (candidate && reading && !this.stopped) {
            const at = candidate.at;
            const upTo = candidate.upTo;
            candidate = null;
            if (upTo <= handed) continue;
            let authentic = false;
            try {
              authentic = !!(await opener.verify(at, at + 1))[0];
            } catch (e) {
              authentic = false;
            }
            if (!authentic || !reading || upTo <= handed) continue;
            const words = [];
            for (let i = handed; i < upTo; i++) {
              const e = ahead.events[i];
              if (e && e.kind === 'keys' && !e.refused) words.push(e.words);
            }
            handed = upTo;
            if (!words.length) continue;
            this.handedPast.push(...words);
            if (this.hooks.pastComing) this.hooks.pastComing(true);
            this.hooks.keys(words, true);
          }
          handing = null;
        };
        const sealed = (at) => {
          const seal = ahead.events[at];
          let upTo = at;
          while (upTo > 0 && seqs[upTo - 1] > seal.seq) upTo--;
          if (upTo <= handed || C.hex(ahead.hashes[upTo]) !== seal.hash) return;
          candidate = { at, upTo };
          if (!handing) handing = hand();
        };
        const read = await opener.readPast(servers, this.stream, first, last, (s, t, p) => {
          for (let i = 0; i < s.length; i++) {
            seqs.push(s[i]);
            stamps.push(t[i]);
            plains.push(p[i]);
            ahead.add(p[i], t[i]);
            const e = ahead.events[seqs.length - 1];
            if (e && e.kind === 'seal' && !this.stopped) sealed(seqs.length - 1);
          }
        });
        reading = false;
        if (handing) await handing;
        if (!read || this.stopped || seqs.length === 0) return false;
        await this.settle(seqs, stamps, plains, (from, to) => opener.verify(from, to), ahead);
        this.readSeq = seqs[seqs.length - 1];
        this.pastInWorkers = true;
        return true;
      } catch (e) {
        return false;
      } finally {
        opener.close();
      }
    }

    // One message of the stream, as everyone takes it.
    async take(bytes, stamp, seq) {
      const plain = await C.open(this.keys, bytes);
      this.took(plain ? after(this.rules, this.rules.applyNow(plain, stamp)) : null, seq);
      if (this.toProgram.length) this.hooks.keys(this.toProgram.splice(0));
    }

    // A message of what the stream held when the page came: kept, and opened (decrypted, its
    // signature not yet checked) in the background in batches as they come.
    hold(bytes, stamp, seq, pending) {
      if (!this.opener) this.opener = new Opener(this.link, pending + 1 >= Batch);
      const record = { bytes: bytes.slice(), stamp, seq };
      this.backlog.push(record);
      this.batch.push(record);
      if (this.batch.length >= Batch || pending === 0) {
        const batch = this.batch;
        this.batch = [];
        this.opening.push(this.opener.open(batch.map((r) => r.bytes), false));
      }
    }

    // What the stream held, taken in as the window's reader does: with an authentic seal
    // (`seal S n SEQ HASH`, the latest whose signature verifies), the messages up to SEQ are
    // taken decrypted but not verified, and the running hash there must be the seal's; then the
    // state is exactly the sealer's. If it differs (someone with the read key slipped in
    // forgeries), or there is no seal, everything is taken verifying every signature. Past SEQ,
    // every message is verified. The rules are applied in stream order here; the program is
    // handed the keys once the state is decided.
    async catchUp() {
      const backlog = this.backlog;
      const opener = this.opener;
      const plains = [].concat(...await Promise.all(this.opening));
      this.backlog = [];
      this.opening = [];
      this.opener = null;
      await this.settle(backlog.map((r) => r.seq), backlog.map((r) => r.stamp), plains,
        (from, to) => opener.open(backlog.slice(from, to).map((r) => r.bytes), true));
      opener.close();
    }

    // The past's messages in stream order (their sequences, stream times and plaintexts, not
    // verified), taken in as catchUp says; `verify(from, to)` is a promise of the plaintexts of
    // the messages from index `from` to `to` with their signatures checked.
    async settle(seqs, stamps, plains, verify, ahead = null) {
      const fresh = async () => {
        const rules = new Rules(this.link.room, this.hooks.countKeys);
        await rules.start();
        return rules;
      };
      let seal = null;
      for (let i = seqs.length - 1; i >= 0 && !seal; i--) {
        const p = plains[i] && parsePlain(plains[i]);
        if (p && p.kind === 'seal' && p.seq < seqs[i] && (await verify(i, i + 1))[0]) seal = p;
      }
      // The rules over the messages from `from` on, given each one's plaintext (or null).
      const apply = (rules, events, opened, from) => {
        opened.forEach((plain, i) => events.push(plain ? after(rules, rules.applyNow(plain, stamps[from + i])) : null));
      };
      let rules = null;
      let events = null;
      this.usedSeal = false;
      if (seal) {
        let first = 0;
        while (seqs[first] <= seal.seq) first++;
        if (!ahead) {
          ahead = new Ahead(await fresh());
          plains.forEach((plain, i) => ahead.add(plain, stamps[i]));
        }
        // Up to the seal as the rules went ahead; the running hash there must be the seal's.
        if (C.hex(ahead.hashes[first]) === seal.hash) {
          ({ rules, events } = await ahead.at(first, plains, stamps, async (i) => !!(await verify(i, i + 1))[0]));
          apply(rules, events, await verify(first, seqs.length), first);
          this.usedSeal = true;
        }
      }
      if (!events) {
        rules = await fresh();
        events = [];
        apply(rules, events, await verify(0, seqs.length), 0);
      }
      this.rules = rules;
      this.caughtUp = true;
      for (let i = 0; i < seqs.length && !this.stopped; i++) this.took(events[i], seqs[i], true);
      // The past's keys in one go, replayed by the program, but for those it was handed at the
      // seals while the past was read (the same keys: a seal's hash vouches for them).
      this.toProgram.splice(0, this.handedPast.length);
      this.handedPast = [];
      if (this.toProgram.length) this.hooks.keys(this.toProgram.splice(0), true);
      if (this.hooks.pastComing) this.hooks.pastComing(false);
      this.hooks.changed();
    }

    // What a message did (`p`, Rules.apply's), for this page: the program's keys, the pen, the
    // seals this page owes while it holds the pen, the end.
    took(p, seq, quiet = false) {
      this.lastSeq = seq;
      if (!p) return;
      if (p.refused) {
        if (p.sender === this.sender) this.roomFull();
        return;
      }
      if (p.kind === 'seal') return;
      if (p.kind === 'keys') {
        this.words.push(p.words);
        if (!(p.sender === this.sender && this.ownFirst.has(p.n))) this.toProgram.push(p.words);
      }
      if (p.kind === 'keys' || p.kind === 'take' || p.kind === 'open') this.penSeenAt = performance.now();
      if (p.after.holder === this.sender && ++this.sinceSeal >= SealEvery) {
        this.sinceSeal = 0;
        this.say('seal', `${seq} ${C.hex(p.after.hash)}`);
      }
      if (p.kind === 'give' && p.sender === this.sender) this.say('seal', `${seq} ${C.hex(p.after.hash)}`);
      if (p.kind === 'end') {
        // The maker leaves once it has deleted the stream (end).
        if (!this.ending) this.leave('ended');
        else this.hooks.changed();
        return;
      }
      if (!quiet) this.hooks.changed();
    }

    // Queues a message of this page's for the stream; its n.
    say(kind, rest) {
      if (this.role !== 'd' || this.rules.ended || this.stopped) return 0;
      const n = ++this.n;
      this.pending.push({ kind, rest, n });
      this.pump();
      return n;
    }

    // What is typed here: to the room while this page holds the pen (joined to keys not yet
    // sealed), else nowhere.
    typed(text) {
      if (this.role !== 'd' || !this.holds() || this.full || this.rules.ended || this.stopped) return;
      const words = text.trim().split(/\s+/).join(' ');
      if (!words) return;
      const last = this.pending[this.pending.length - 1];
      if (last && last.kind === 'keys' && last !== this.sealedFor && last.rest.length + 1 + words.length <= MostWordsBytes &&
          !this.ownFirst.has(last.n)) {
        last.rest += ' ' + words;
      } else {
        this.say('keys', words);
      }
    }

    // Publishes what is pending, one message at a time and in order, each until the server has
    // it: a message sent again after a lost answer carries the same id, which the server drops.
    async pump() {
      if (this.pumping || !this.js) return;
      this.pumping = true;
      let retryMs = FirstRetryMs;
      try {
        while (this.pending.length && !this.stopped) {
          const head = this.pending[0];
          if (this.sealedFor !== head) {
            const text = `${head.kind} ${this.sender} ${head.n}${head.rest !== undefined ? ' ' + head.rest : ''}`;
            this.sealedFor = head;
            this.sealed = await C.seal(this.keys, encoder.encode(text));
          }
          try {
            await this.js.publish(this.subject, this.sealed, { msgID: `${this.sender}-${head.n}`, timeout: PublishWaitMs });
            this.pending.shift();
            retryMs = FirstRetryMs;
          } catch (e) {
            const why = String(e && e.message);
            if (/maximum|exceed|resource/i.test(why)) {
              this.pending.shift();
              this.roomFull();
              continue;
            }
            await wakeableSleep(retryMs, this.retry);
            retryMs = Math.min(retryMs * 2, LastRetryMs);
          }
        }
      } finally {
        this.pumping = false;
      }
    }

    // The server refused a message for the room's limits: this page's keys not yet sent are
    // dropped (the picture stays as the room has it), and nothing more typed here is sent.
    roomFull() {
      this.full = true;
      this.pending = this.pending.filter((m) => m.kind !== 'keys');
      this.hooks.changed();
    }

    presence() {
      this.nc.subscribe(this.hereSubject, {
        callback: async (error, m) => {
          if (error) return;
          const text = await C.openPresence(this.keys, m.data);
          const p = text && /^(here ([0-9a-f]{16}) [dw]|bye ([0-9a-f]{16}))$/.exec(text);
          if (!p) return;
          if (p[3]) {
            this.heard.delete(p[3]);
          } else if (this.heard.has(p[2]) || this.heard.size < MostSenders) {
            // Someone new hears of this page at once, not at its next 10 s (once a second at most).
            const now = performance.now();
            if (!this.heard.has(p[2]) && p[2] !== this.sender && !(now - this.answeredAt < 1000)) {
              this.answeredAt = now;
              this.sayHere('here');
            }
            this.heard.set(p[2], now);
          }
          this.hooks.changed();
        },
      });
      this.sayHere('here');
      this.hereTimer = setInterval(() => {
        this.sayHere('here');
        const now = performance.now();
        this.heard.forEach((at, s) => { if (now - at >= HereForMs) this.heard.delete(s); });
        this.hooks.changed();
      }, HereEveryMs);
    }
    async sayHere(what) {
      if (!this.nc || this.nc.isClosed()) return;
      const text = what === 'bye' ? `bye ${this.sender}` : `here ${this.sender} ${this.role}`;
      try {
        this.nc.publish(this.hereSubject, await C.sealPresence(this.keys, text));
      } catch (e) {
        // presence only counts
      }
    }

    // Takes the pen (when the rules may allow it), gives it up, or ends the room (its maker).
    takePen() { if (this.canTake()) this.say('take'); }
    givePen() { if (this.rules.holder === this.sender) this.say('give'); }
    async end() {
      if (!this.isMaker || this.rules.ended || this.ending) return;
      this.ending = true;
      this.say('end');
      while (this.pending.length && !this.stopped) await sleep(50);
      try {
        const jsm = await this.nats.jetstreamManager(this.nc);
        await jsm.streams.delete(this.stream);
      } catch (e) {
        // everyone has read the end; an idle sweep takes what is left
      }
      this.leave('ended');
    }

    // Leaves the room (`state`: ended), keeping the picture.
    leave(state) {
      if (this.stopped) return;
      this.stopped = true;
      this.state = state;
      clearInterval(this.hereTimer);
      if (this.early) {
        this.early.close();
        this.early = null;
      }
      // A past handed over in part is over: the program shows what it has.
      if (this.handedPast.length && this.hooks.pastComing) this.hooks.pastComing(false);
      const nc = this.nc;
      if (nc && !nc.isClosed()) {
        this.sayHere('bye').finally(() => nc.drain().catch(() => nc.close()));
      }
      this.hooks.changed();
    }
  }

  return { Rules, Room, parsePlain, scriptWords, chunkWords, MostKeystrokes };
})();
