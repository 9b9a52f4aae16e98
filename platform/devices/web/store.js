// The page's kept sessions (KP.store): every session's key script in IndexedDB, written piece by
// piece as the program's journal writes it, so a reload, a closed tab or a restarted browser
// opens on the same picture, with the undo history kept beside it so that a long session opens
// at its last checkpoint; which session this tab has open; the share links. Nothing read
// from storage or from a link is ever anything but the text of a key script, which the program
// reads as one. A write the browser refuses is tried again until it is taken, and nothing kept
// is ever deleted because it could not be read whole.
'use strict';

KP.store = (function () {
  const DbName = 'keypaint';
  const TabSession = 'keypaint.session';  // sessionStorage: the session this tab has open
  const TabLink = 'keypaint.link';        // sessionStorage: the link this tab has opened
  const Unconfirmed = 'keypaint.unconfirmed.';  // localStorage: pieces IndexedDB has not confirmed
  const LastThumb = 'keypaint.thumb.';  // localStorage: a small picture made as a page went away
  const PngData = /^data:image\/png;base64,([A-Za-z0-9+/]+=*)$/;
  const LinkPrefix = 'k1.';
  const MostLinkChars = 4 << 20;     // beyond any browser's address bar
  const MostScriptBytes = 16 << 20;  // what a link may unpack to
  const OpenWaitMs = 3000;           // a storage that does not answer by then is not there
  const FirstRetryMs = 500;          // a refused write is tried again after this, then twice as
  const LastRetryMs = 30000;         // long each time, up to this
  const LockWaitMs = 1000;           // the page before a reload has let go of its session by then
  const ThumbWidth = 160;
  const ThumbHeight = 120;
  const ThumbAfterMs = 1500;         // a new small picture once the screen has been still this long
  const HistoryEveryKeys = 1000;     // the undo history is kept again after this many new keys
  const UndoDeleteMs = 30000;        // a deleted session can be brought back for this long
  const OpenPath = '/open.keys';     // the script the program opens on (kept_session.h)
  const HistoryPath = '/open.history';  // and the history kept for it
  const JournalPath = '/journal.keys';

  const CannotKeep = 'This browser does not let the page keep the picture: it is lost when the page closes.';
  const NotKept = 'The picture is not being kept right now: the browser refused to store the last keys ' +
    '(its storage may be full). The page keeps trying; leave it open until this line goes.';
  const PartlyRead = 'Part of a kept picture could not be read: it opens as far as it could be read.';
  const NotOpened = 'A kept picture could not be opened: this is a new picture, and the old one stays in Pictures.';
  const BadLink = 'The link could not be read: this is a new picture.';
  const LeaveQuestion = 'What was typed here is not kept: it is lost if the page opens another picture. Open it anyway?';

  let db = null;
  let keeping = false;  // the session goes into storage
  let madeNow = false;  // the storage was made by this page: a first visit, with nothing kept
  let source = null;    // what the program opens on: 'kept', 'link' or nothing
  let current = fresh();
  let thumbTimer = 0;
  let lastChange = 0;  // when the picture last changed
  let historyKeys = 0;  // the session's keys when its history was last kept
  let historyKept = Promise.resolve();  // its last write
  // The journal's pieces not yet confirmed by IndexedDB, the first `inFlight` of them in the
  // transaction under way. They are also in localStorage, which is written at once, so a reload
  // or a crashed tab in the middle of a burst of keys loses none of them (`localCopy` says
  // whether localStorage took the last of them).
  let unconfirmed = [];
  let inFlight = 0;
  let keptHistory = null;  // the chosen session's undo history, for the program's file system
  let busy = false;        // a transaction is under way
  let localCopy = true;
  // The session is written again whole when rewriteWanted > rewriteDone: after it was opened
  // from several pieces, from a link, or shortened by the program. Only for a link and for a
  // session read in part is it needed (what is stored does not lead to the keys typed next);
  // otherwise it only makes the next reading quick, and a refusal gives it up.
  let rewriteWanted = 0;
  let rewriteDone = 0;
  let rewriteNeeded = false;
  let failing = false;     // the last transaction was refused
  let retryTimer = 0;
  let retryMs = FirstRetryMs;
  let typedHere = false;   // keys were read since this page opened
  let roomKeeps = false;   // the session's keys come from a room, which holds every one of them
  let persistAsked = false;

  function fresh() {
    const now = Date.now();
    return {
      id: now.toString(36) + '-' + Math.random().toString(36).slice(2, 10),
      started: now, updated: now, keys: 0, drawingMs: 0, text: '', linkBytes: 0,
    };
  }

  // Key scripts are held as strings of one character a byte, as the journal writes them.
  function toText(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return text;
  }
  function toBytes(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 255;
    return bytes;
  }

  // The keystrokes a script types: its words other than pauses, with their repeat counts.
  function keystrokes(text) {
    let count = 0;
    for (const line of text.split('\n')) {
      for (const word of line.replace(/#.*/, '').split(/\s+/)) {
        if (!word || word.startsWith('wait:')) continue;
        const repeat = /.\*(\d+)$/.exec(word);
        count += repeat ? Number(repeat[1]) : 1;
      }
    }
    return count;
  }

  // The script's pauses added up: the time it was drawn in, as the window's list gives it.
  function pauses(text) {
    let ms = 0;
    for (const line of text.split('\n')) {
      for (const word of line.replace(/#.*/, '').split(/\s+/)) {
        const pause = /^wait:(\d+)(?:\*(\d+))?$/.exec(word);
        if (pause) ms += Number(pause[1]) * (pause[2] ? Number(pause[2]) : 1);
      }
    }
    return ms;
  }

  // The keystrokes and the pauses of a short piece the journal writes, remembered: a room's
  // past is written a key at a time, the same few words again and again.
  const pieceCounts = new Map();
  function countsOf(piece) {
    if (piece.length > 64) return [keystrokes(piece), pauses(piece)];
    let counts = pieceCounts.get(piece);
    if (!counts) {
      counts = [keystrokes(piece), pauses(piece)];
      if (pieceCounts.size < 4096) pieceCounts.set(piece, counts);
    }
    return counts;
  }

  function cannotKeep() {
    keeping = false;
    clearTimeout(retryTimer);
    KP.unnote(NotKept);
    KP.note(CannotKeep);
  }

  // sessionStorage throws where the browser blocks a site's storage; the page works without it.
  function tabGet(name) {
    try {
      return sessionStorage.getItem(name);
    } catch (e) {
      return null;
    }
  }
  function tabSet(name, value) {
    try {
      sessionStorage.setItem(name, value);
    } catch (e) {
      // a reload of this tab then opens as a new tab does
    }
  }

  function request(r) {
    return new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }
  function done(tx) {
    return new Promise((resolve, reject) => {
      tx.oncomplete = () => resolve();
      tx.onabort = tx.onerror = () => reject(tx.error || new Error('aborted'));
    });
  }

  function openDb() {
    const opening = new Promise((resolve, reject) => {
      const r = indexedDB.open(DbName, 2);
      r.onupgradeneeded = (e) => {
        const d = r.result;
        if (e.oldVersion < 1) {
          madeNow = true;
          d.createObjectStore('sessions', { keyPath: 'id' });
          d.createObjectStore('pieces', { autoIncrement: true }).createIndex('session', 'session');
          d.createObjectStore('thumbs');
        }
        d.createObjectStore('histories');
      };
      r.onsuccess = () => {
        // A newer page in another tab needs the storage's new layout: this one lets go. The
        // browser closes it when the site's data is cleared.
        r.result.onversionchange = () => {
          r.result.close();
          cannotKeep();
        };
        r.result.onclose = cannotKeep;
        resolve(r.result);
      };
      r.onerror = () => reject(r.error);
      r.onblocked = () => reject(new Error('blocked'));
    });
    const late = new Promise((_, reject) => setTimeout(() => reject(new Error('no answer')), OpenWaitMs));
    return Promise.race([opening, late]);
  }

  function metaOf(s) {
    const meta = { id: s.id, started: s.started, updated: s.updated, keys: s.keys, drawingMs: s.drawingMs,
      bytes: s.text.length, linkBytes: s.linkBytes, from: s.from };
    if (s.room) meta.room = s.room;
    return meta;
  }
  function validMeta(m) {
    return m && typeof m.id === 'string' && Number.isFinite(m.started) &&
      Number.isFinite(m.updated) && Number.isInteger(m.linkBytes) && m.linkBytes >= 0;
  }

  // One session's text from its pieces, each written at its place (after `text`), as far as
  // they fit: the first piece that does not (lost, garbled) ends it, since what was written
  // after it may rest on what was lost. `used` is how many pieces it took. A piece applied
  // again is harmless: each one ends the text.
  function assemble(pieces, text = '') {
    if (!Array.isArray(pieces)) return { text, used: 0, whole: false };
    let used = 0;
    for (const p of pieces) {
      if (!p || typeof p.text !== 'string' || !Number.isInteger(p.at) || p.at < 0 || p.at > text.length) break;
      text = p.at === text.length ? text + p.text : text.slice(0, p.at) + p.text;
      used++;
    }
    return { text, used, whole: used === pieces.length };
  }

  async function readSession(id) {
    const tx = db.transaction(['sessions', 'pieces', 'histories'], 'readonly');
    const [meta, pieces, history] = await Promise.all([request(tx.objectStore('sessions').get(id)),
      request(tx.objectStore('pieces').index('session').getAll(id)),
      request(tx.objectStore('histories').get(id))]);
    return { meta, pieces, history };
  }

  function forget(tx, id) {
    try {
      localStorage.removeItem(Unconfirmed + id);
    } catch (e) {
      // nothing kept there
    }
    tx.objectStore('sessions').delete(id);
    tx.objectStore('thumbs').delete(id);
    tx.objectStore('histories').delete(id);
    const index = tx.objectStore('pieces').index('session');
    index.openKeyCursor(IDBKeyRange.only(id)).onsuccess = (e) => {
      const cursor = e.target.result;
      if (!cursor) return;
      tx.objectStore('pieces').delete(cursor.primaryKey);
      cursor.continue();
    };
  }

  function saveUnconfirmed() {
    try {
      if (unconfirmed.length) localStorage.setItem(Unconfirmed + current.id, JSON.stringify(unconfirmed));
      else localStorage.removeItem(Unconfirmed + current.id);
      localCopy = true;
    } catch (e) {
      // Without localStorage a reload in a burst of keys may lose the last of them; they stay
      // here until IndexedDB takes them.
      localCopy = false;
    }
  }
  function readUnconfirmed(id) {
    try {
      const text = localStorage.getItem(Unconfirmed + id);
      return text === null ? null : JSON.parse(text);
    } catch (e) {
      return undefined;  // garbled
    }
  }

  // The writes to IndexedDB, one transaction at a time however fast keys come: the pieces not
  // yet confirmed, or the whole session as one piece (after a rewrite, and to keep reading it
  // quick). A refused transaction leaves everything where it was, says so under the canvas and
  // is tried again later, sooner at first; the note goes once one is taken.
  function flush() {
    if (!keeping || busy || retryTimer) return;
    const rewriting = rewriteWanted > rewriteDone;
    if (!rewriting && unconfirmed.length === 0) return;
    const session = current;
    const asked = rewriteWanted;
    const pieces = unconfirmed.length;
    let tx;
    try {
      // A rewrite, rare, replaces pieces that localStorage may no longer hold once it is taken:
      // it waits for the disk, where a burst of keys does not.
      tx = db.transaction(['sessions', 'pieces'], 'readwrite', { durability: rewriting ? 'strict' : 'relaxed' });
      const store = tx.objectStore('pieces');
      if (rewriting) {
        // Everything written so far, the unconfirmed pieces included.
        const text = session.text;
        store.index('session').openKeyCursor(IDBKeyRange.only(session.id)).onsuccess = (e) => {
          const cursor = e.target.result;
          if (cursor) {
            store.delete(cursor.primaryKey);
            cursor.continue();
          } else {
            store.add({ session: session.id, at: 0, text });
          }
        };
      } else {
        for (const p of unconfirmed) store.add({ session: session.id, at: p.at, text: p.text });
      }
      tx.objectStore('sessions').put(metaOf(session));
    } catch (e) {
      writeRefused();
      return;
    }
    busy = true;
    inFlight = pieces;
    done(tx).then(() => {
      busy = false;
      inFlight = 0;
      if (current === session) {
        unconfirmed.splice(0, pieces);
        if (rewriting) {
          rewriteDone = asked;
          rewriteNeeded = false;
        }
        saveUnconfirmed();
      }
      retryMs = FirstRetryMs;
      if (failing) {
        failing = false;
        KP.unnote(NotKept);
      }
      flush();
    }, () => {
      busy = false;
      inFlight = 0;
      if (rewriting && !rewriteNeeded && current === session) {
        rewriteDone = asked;
        flush();
        return;
      }
      writeRefused();
    });
  }
  function writeRefused() {
    if (!keeping) return;
    failing = true;
    KP.note(NotKept);
    retryTimer = setTimeout(() => {
      retryTimer = 0;
      flush();
    }, retryMs);
    retryMs = Math.min(retryMs * 2, LastRetryMs);
  }
  function rewrite(needed) {
    rewriteWanted++;
    rewriteNeeded = rewriteNeeded || needed;
    flush();
  }

  // What the journal writes: `piece` at `at` of the session's text, kept at once. A piece that
  // goes on from the last unconfirmed one (not yet in a transaction) is joined to it, so that a
  // long wait for IndexedDB keeps few pieces.
  function write(at, piece) {
    const text = current.text;
    if (at === text.length) {
      current.text = text + piece;
      const [keys, ms] = countsOf(piece);  // the journal writes whole words
      current.keys += keys;
      current.drawingMs += ms;
    } else {
      current.text = text.slice(0, at) + piece;
      current.keys = keystrokes(current.text);
      current.drawingMs = pauses(current.text);
    }
    current.updated = Date.now();
    typedHere = true;
    if (!keeping) return;
    const last = unconfirmed.length > inFlight ? unconfirmed[unconfirmed.length - 1] : null;
    if (last && at >= last.at && at <= last.at + last.text.length) {
      last.text = last.text.slice(0, at - last.at) + piece;
    } else {
      unconfirmed.push({ at, text: piece });
    }
    // A room's keys need no copy in localStorage for a reload in a burst: the room brings them
    // all again. (A late joiner's burst of 100,000 keys spent half its time there.)
    if (roomKeeps) localCopy = true;
    else saveUnconfirmed();
    flush();
    askToPersist();
  }

  // Once something is typed, the browser is asked not to evict the page's storage under
  // pressure (it may ask the person, or decide by itself).
  function askToPersist() {
    if (persistAsked) return;
    persistAsked = true;
    try {
      if (!navigator.storage || !navigator.storage.persist) return;
      navigator.storage.persisted().then((yes) => yes || navigator.storage.persist()).catch(() => {});
    } catch (e) {
      // the storage stays best-effort
    }
  }

  // Whether this page can go (to another picture) without losing a key typed here.
  function safeToLeave() {
    if (!typedHere) return true;
    if (!keeping) return false;
    if (rewriteNeeded) return false;  // what is stored does not lead to the keys typed here
    return unconfirmed.length === 0 || localCopy;
  }

  // This tab holds its session while it is open, so another tab never opens it too. A reload
  // waits a moment for the page before it to let go.
  function hold(id, wait) {
    if (!navigator.locks) return Promise.resolve(true);
    return new Promise((resolve) => {
      const options = wait ? { signal: AbortSignal.timeout(LockWaitMs) } : { ifAvailable: true };
      navigator.locks.request('keypaint-session:' + id, options, (lock) => {
        resolve(!!lock);
        return lock ? new Promise(() => {}) : undefined;
      }).catch(() => resolve(false));
    });
  }
  async function heldElsewhere() {
    if (!navigator.locks) return new Set();
    const state = await navigator.locks.query();
    return new Set(state.held.map((l) => l.name.replace(/^keypaint-session:/, '')));
  }

  async function list() {
    if (!db) return [];
    const tx = db.transaction(['sessions', 'thumbs'], 'readonly');
    const thumbs = tx.objectStore('thumbs');
    const [metas, ids, blobs, held] = await Promise.all([request(tx.objectStore('sessions').getAll()),
      request(thumbs.getAllKeys()), request(thumbs.getAll()), heldElsewhere()]);
    const thumbOf = new Map(ids.map((id, i) => [id, blobs[i]]));
    return metas.filter((m) => validMeta(m) && !m.deletedUntil).map((m) => Object.assign({}, m, {
      keys: Number(m.keys) || 0,
      drawingMs: Number.isFinite(m.drawingMs) && m.drawingMs >= 0 ? m.drawingMs : -1,  // -1: not known
      // The one open here as it is now, not as it was when last kept.
      thumb: m.id === current.id ? thumbBlob(thumbNow()) : thumbOf.get(m.id) instanceof Blob ? thumbOf.get(m.id) : null,
      open: m.id === current.id,
      elsewhere: m.id !== current.id && held.has(m.id),
    })).sort((a, b) => (b.open - a.open) || (b.updated - a.updated));  // the one open here first
  }

  // Deleting a session marks it deleted until a moment UndoDeleteMs on, which takes it out of
  // the list at once; it is forgotten after that moment (by this page, or by the next one to
  // start), and until then restore() brings it back as it was. One open in a tab is never
  // forgotten. (A test may ask for a shorter time.)
  const undoDeleteMs = () => (KP.test && KP.test.undoDeleteMs) || UndoDeleteMs;
  function markDeleted(id, until) {
    if (!db || id === current.id) return Promise.resolve();
    const tx = db.transaction(['sessions'], 'readwrite');
    const sessions = tx.objectStore('sessions');
    sessions.get(id).onsuccess = (e) => {
      const meta = e.target.result;
      if (!validMeta(meta)) return;
      if (until) meta.deletedUntil = until;
      else delete meta.deletedUntil;
      sessions.put(meta);
    };
    return done(tx);
  }
  async function remove(id) {
    const wait = undoDeleteMs();
    await markDeleted(id, Date.now() + wait);
    setTimeout(() => forgetDeleted().catch(() => {}), wait + 100);
  }
  const restore = (id) => markDeleted(id, 0);
  async function forgetDeleted() {
    if (!db) return;
    const held = await heldElsewhere();
    // Read and forgotten in one transaction: an undo just before is seen.
    const tx = db.transaction(['sessions', 'pieces', 'thumbs', 'histories'], 'readwrite');
    tx.objectStore('sessions').getAll().onsuccess = (e) => {
      for (const m of e.target.result) {
        if (validMeta(m) && m.deletedUntil && Date.now() >= m.deletedUntil && m.id !== current.id &&
            !held.has(m.id)) forget(tx, m.id);
      }
    };
    await done(tx);
  }

  // Opens on the kept session `id`, as far as its pieces fit together: what was written before
  // a lost or garbled piece, with a line saying so. Nothing is deleted on a read; the session is
  // written again as one piece (which drops what could not be read, so that it no longer stands
  // in front of the keys typed next). The pieces that only localStorage holds stay there until
  // IndexedDB has taken them.
  async function resume(id) {
    const read = await readSession(id);
    const later = readUnconfirmed(id);  // null: none; undefined: garbled
    if (read.meta === undefined && read.pieces.length === 0 && later === null) {  // nothing typed yet
      current.id = id;
      return;
    }
    const now = Date.now();
    const meta = validMeta(read.meta) ? read.meta : { id, started: now, updated: now, linkBytes: 0 };
    const kept = assemble(read.pieces);
    const after = kept.whole && later !== undefined ? assemble(later === null ? [] : later, kept.text)
      : { text: kept.text, used: 0, whole: false };
    if (!after.whole) KP.note(PartlyRead);
    const text = after.text;
    current = { id, started: meta.started, updated: meta.updated, keys: keystrokes(text),
      drawingMs: pauses(text), text, linkBytes: Math.min(meta.linkBytes, text.length), from: meta.from };
    if (typeof meta.room === 'string' && /^[0-9a-f]{32}$/.test(meta.room)) current.room = meta.room;
    if (text !== '') source = 'kept';
    unconfirmed = after.used > 0 ? later.slice(0, after.used).map((p) => ({ at: p.at, text: p.text })) : [];
    // The program checks the history against the script's keys; bytes of any other kind are none.
    if (text !== '' && read.history && read.history.bytes instanceof Uint8Array) {
      keptHistory = read.history.bytes;
      historyKeys = Number(read.history.keys) || 0;
    }
    // A session deleted in the moment before (by a page that had not seen it open) is brought
    // back by the rewrite's record of it.
    if (read.pieces.length > 1 || later !== null || !after.whole || meta !== read.meta || meta.deletedUntil) {
      rewrite(!kept.whole);
    }
  }

  // `bytes` through the transform `stream` (a DecompressionStream), or null when that gives more
  // than `limit` bytes; a broken stream throws.
  async function piped(bytes, stream, limit) {
    const reader = new Blob([bytes]).stream().pipeThrough(stream).getReader();
    const chunks = [];
    let size = 0;
    for (;;) {
      const { done: end, value } = await reader.read();
      if (end) break;
      size += value.length;
      if (size > limit) {
        reader.cancel().catch(() => {});
        return null;
      }
      chunks.push(value);
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const c of chunks) {
      out.set(c, at);
      at += c.length;
    }
    return out;
  }

  // The script in a link's part after '#', or null when it is not one.
  async function readLink(hash) {
    if (!hash.startsWith(LinkPrefix) || hash.length > MostLinkChars) return null;
    const b64 = hash.slice(LinkPrefix.length);
    if (!/^[A-Za-z0-9_-]+$/.test(b64) || b64.length % 4 === 1) return null;
    let packed;
    try {
      packed = toBytes(atob(b64.replace(/-/g, '+').replace(/_/g, '/') + '=='.slice(0, (4 - b64.length % 4) % 4)));
    } catch (e) {
      return null;
    }
    let bytes;
    try {
      bytes = await piped(packed, new DecompressionStream('deflate-raw'), MostScriptBytes);
    } catch (e) {
      return null;
    }
    if (bytes === null) return null;
    return toText(bytes);
  }

  // A new kept session of the key script `text` (a picture's keys, or those of a moment of
  // another session, which `from` names), kept with the undo history `historyBytes` made for it
  // in one transaction put on the disk, for this tab to open next: its id, or null where nothing
  // can be kept. Nothing kept before changes.
  async function add(text, historyBytes, from = undefined) {
    if (!db || !keeping) return null;
    const s = Object.assign(fresh(), { text, keys: keystrokes(text), drawingMs: pauses(text), from });
    const tx = db.transaction(['sessions', 'pieces', 'histories'], 'readwrite', { durability: 'strict' });
    tx.objectStore('sessions').put(metaOf(s));
    tx.objectStore('pieces').add({ session: s.id, at: 0, text });
    if (historyBytes && historyBytes.length) tx.objectStore('histories').put({ bytes: historyBytes, keys: s.keys }, s.id);
    await done(tx);
    return s.id;
  }

  async function makeLink(text) {
    const packed = new Uint8Array(await new Response(new Blob([toBytes(text)]).stream()
      .pipeThrough(new CompressionStream('deflate-raw'))).arrayBuffer());
    return LinkPrefix + btoa(toText(packed)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function stripHash() {
    history.replaceState(null, '', location.pathname + location.search);
  }

  // A link pasted into the address bar of a tab that shows the page changes only the part after
  // '#', and loads nothing: the page loads it, so that it opens as a fresh load of that link does.
  // The session open here is kept as ever (or, where nothing can keep it, the page asks first).
  window.addEventListener('hashchange', (e) => {
    if (location.hash.length <= 1 || location.hash === tabGet(TabLink)) return;
    if (!safeToLeave() && !confirm(LeaveQuestion)) {
      history.replaceState(null, '', e.oldURL);
      return;
    }
    location.reload();
  });

  // Closing or reloading the page while keys typed here are held nowhere else (IndexedDB and
  // localStorage both refusing) has the browser ask first. Where storage is blocked outright the
  // line under the canvas has said so, and nothing asks.
  window.addEventListener('beforeunload', (e) => {
    if (!keeping || safeToLeave()) return;
    e.preventDefault();
    e.returnValue = '';
  });

  // Which session this tab opens: a link it has not opened yet (as a new session), else its
  // own session, else the newest one no other tab has open, else a new one.
  async function choose() {
    const params = new URLSearchParams(location.search);
    const hash = location.hash.slice(1);
    const linkOpened = tabGet(TabLink) === location.hash;
    const asked = params.has('new');  // ?new opens a new picture (and is dropped from the address)
    if (asked) {
      const search = location.search.slice(1).split('&').filter((p) => p !== 'new').join('&');
      history.replaceState(null, '', location.pathname + (search ? '?' + search : '') + location.hash);
    }
    try {
      db = await openDb();
      keeping = true;
      moveLastThumbs();
    } catch (e) {
      cannotKeep();
    }
    // A room's link (room.js) opens a new picture whose keys are the room's, every time: the
    // room brings them all again.
    if (hash.startsWith('r1.')) {
      await hold(current.id, false);
      return;
    }
    if (hash && !linkOpened) {
      tabSet(TabLink, location.hash);
      const text = await readLink(hash);
      if (text === null) {
        KP.note(BadLink);
      } else {
        current.text = text;
        current.linkBytes = text.length;
        current.keys = keystrokes(text);
        current.drawingMs = pauses(text);
        source = 'link';
      }
      await hold(current.id, false);
      return;
    }
    if (!keeping || asked || madeNow) {
      await hold(current.id, false);
      return;
    }
    const own = tabGet(TabSession);
    if (own && await hold(own, true)) {
      await resume(own);
      return;
    }
    for (const s of await list()) {
      if (s.elsewhere || !(await hold(s.id, false))) continue;
      await resume(s.id);
      return;
    }
    await hold(current.id, false);
  }

  // The journal's file: reads give the session's text, writes go into it at their offset.
  function journalFile() {
    return {
      open() {},
      close() {},
      read(stream, buffer, offset, length, position) {
        const text = current.text;
        const n = Math.max(0, Math.min(length, text.length - position));
        for (let i = 0; i < n; i++) buffer[offset + i] = text.charCodeAt(position + i) & 255;
        return n;
      },
      write(stream, buffer, offset, length, position) {
        write(position, toText(buffer.subarray(offset, offset + length)));
        return length;
      },
      llseek(stream, offset, whence) {
        const base = whence === 1 ? stream.position : whence === 2 ? current.text.length : 0;
        return Math.max(0, base + offset);
      },
    };
  }

  // The session is chosen as soon as the page runs, side by side with the program's download
  // and compilation: on a first visit, creating the storage takes as long as they do.
  const chosen = choose().catch(() => cannotKeep());

  // Before the program starts: the session chosen, its script where the program reads it, and
  // the journal's device in place.
  async function start() {
    await chosen;
    tabSet(TabSession, current.id);
    forgetDeleted().catch(() => {});
    if (source) FS.writeFile(OpenPath, toBytes(current.text));
    if (keptHistory) FS.writeFile(HistoryPath, keptHistory);
    keptHistory = null;
    // A plain file of the page's file system, as the journal wants one, whose reads and writes
    // go to the session's record instead of the file's own bytes.
    FS.writeFile(JournalPath, '');
    FS.lookupPath(JournalPath).node.stream_ops = journalFile();
  }

  // The drawing as the program has it beneath the help panel, on a canvas of the screen's size;
  // the screen itself when the program gives none.
  function pictureBeneath() {
    const screen = document.getElementById('screen');
    const pixels = typeof _keypaint_picture_beneath === 'function' ? _keypaint_picture_beneath() : 0;
    const colours = pixels ? _keypaint_picture_palette() : 0;
    if (!pixels || !colours) return screen;
    const whole = document.createElement('canvas');
    whole.width = screen.width;
    whole.height = screen.height;
    const image = new ImageData(whole.width, whole.height);
    const rgba = new Uint32Array(image.data.buffer);
    const shown = new Uint32Array(16);
    for (let i = 0; i < 16; i++) {
      const at = colours + 3 * i;
      shown[i] = 0xFF000000 | (HEAPU8[at + 2] << 16) | (HEAPU8[at + 1] << 8) | HEAPU8[at];
    }
    for (let i = 0; i < rgba.length; i++) rgba[i] = shown[HEAPU8[pixels + i] & 15];
    whole.getContext('2d').putImageData(image, 0, 0);
    return whole;
  }
  // A small picture of the session as it is now, for the list of pictures, as a PNG data URL.
  function thumbNow() {
    const small = document.createElement('canvas');
    small.width = ThumbWidth;
    small.height = ThumbHeight;
    const c = small.getContext('2d');
    c.imageSmoothingQuality = 'high';
    c.drawImage(pictureBeneath(), 0, 0, ThumbWidth, ThumbHeight);
    return small.toDataURL('image/png');
  }
  // Only a PNG's bytes are taken from a data URL, and kept as an image.
  function thumbBlob(url) {
    const png = typeof url === 'string' ? PngData.exec(url) : null;
    return png ? new Blob([toBytes(atob(png[1]))], { type: 'image/png' }) : null;
  }
  function putThumb(id, blob) {
    if (!keeping || !blob) return;
    try {
      const tx = db.transaction(['thumbs'], 'readwrite');
      tx.objectStore('thumbs').put(blob, id);
      done(tx).catch(() => {});
    } catch (e) {
      // the list keeps the picture's older small picture
    }
  }
  function keepThumb() {
    if (keeping && current.keys > 0) putThumb(current.id, thumbBlob(thumbNow()));
  }
  // A page going away has no time for IndexedDB: its last small picture waits in localStorage
  // for the next page to move it.
  window.addEventListener('pagehide', () => {
    if (!thumbTimer || !keeping || current.keys === 0) return;
    try {
      localStorage.setItem(LastThumb + current.id, thumbNow());
    } catch (e) {
      // the list keeps the picture's older small picture
    }
  });
  // Asks the program for its history, which it hands to keepHistory; done once it is kept.
  function saveHistory() {
    if (keeping && current.keys > 0 && typeof _keypaint_keep_history === 'function') _keypaint_keep_history();
    return historyKept;
  }
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden' && current.keys > historyKeys) saveHistory();
  });

  function moveLastThumbs() {
    try {
      for (const key of Object.keys(localStorage).filter((k) => k.startsWith(LastThumb))) {
        putThumb(key.slice(LastThumb.length), thumbBlob(localStorage.getItem(key)));
        localStorage.removeItem(key);
      }
    } catch (e) {
      // nothing to move
    }
  }

  return {
    start,
    write,
    list,
    add,
    remove,
    restore,
    undoDeleteMs,
    makeLink,
    // The open session's text as a link shares it: its keys, without the room it was drawn in.
    sharedText: () => current.text.replace(/^# keypaint room [0-9a-f]{32}\n/gm, ''),
    stripHash,
    keystrokes,
    toBytes,
    toText,
    piped,
    current: () => current,
    keeping: () => keeping,
    // Whether every key typed is in IndexedDB (a test waits for it).
    settled: () => keeping && !busy && !failing && unconfirmed.length === 0 && rewriteWanted === rewriteDone,
    safeToLeave,
    leaveQuestion: LeaveQuestion,
    tabGet,
    tabSet,
    tabSession: TabSession,
    tabLink: TabLink,

    // The program read the script it was given; `rewritten` is what it goes on from, when it
    // left something out; `fromHistory` how many of its keys the kept history gave at once.
    taken(rewritten, fromHistory) {
      for (const path of [OpenPath, HistoryPath]) if (FS.analyzePath(path).exists) FS.unlink(path);
      if (KP.test) KP.test.fromHistory = fromHistory;
      if (rewritten) {
        current.text = toText(rewritten);
        current.linkBytes = Math.min(current.linkBytes, current.text.length);
        current.keys = keystrokes(current.text);
        current.drawingMs = pauses(current.text);
      }
      if (rewritten || source === 'link') rewrite(source === 'link');
    },

    // The program could not read it: the page starts a new picture. A kept session stays kept
    // as it is (a later page may read it), and the list still offers it.
    refused(why) {
      console.log('keypaint: the script to open on was refused: ' + why);
      for (const path of [OpenPath, HistoryPath]) if (FS.analyzePath(path).exists) FS.unlink(path);
      KP.note(source === 'kept' ? NotOpened : BadLink);
      current = fresh();
      source = null;
      unconfirmed = [];
      rewriteDone = rewriteWanted;
      rewriteNeeded = false;
      tabSet(TabSession, current.id);
      hold(current.id, false);
    },

    // One timer at a time, however often the picture changes (the help window's stars change
    // it a hundred times a second): it waits again until the picture has been still long enough.
    pictureChanged() {
      lastChange = performance.now();
      if (thumbTimer) return;
      const still = () => {
        const left = lastChange + ThumbAfterMs - performance.now();
        if (left > 0) {
          thumbTimer = setTimeout(still, left);
          return;
        }
        thumbTimer = 0;
        keepThumb();
        if (current.keys - historyKeys >= HistoryEveryKeys) saveHistory();
      };
      thumbTimer = setTimeout(still, ThumbAfterMs);
    },

    saveHistory,
    // While in a room (`keeps`), the room holds every key the session reads.
    roomKeeps(keeps) {
      roomKeeps = keeps;
      if (!keeps) saveUnconfirmed();
    },
    // The open session is room `room`'s picture (marked so in Pictures), and its journal's text
    // says so as the window's does, in a comment line after the keys so far.
    markRoom(room) {
      if (current.room === room) return;
      current.room = room;
      if (typeof _keypaint_room_mark === 'function') {
        _keypaint_room_mark(...[0, 8, 16, 24].map((at) => parseInt(room.slice(at, at + 8), 16)));
      }
      rewrite(false);
    },
    // The program's history bytes (from keypaint_keep_history), kept for the open session.
    keepHistory(bytes) {
      historyKeys = current.keys;
      if (!keeping) return;
      try {
        const tx = db.transaction(['histories'], 'readwrite');
        tx.objectStore('histories').put({ bytes, keys: current.keys }, current.id);
        historyKept = done(tx).catch(() => {});
      } catch (e) {
        // the next opening replays from the last history kept, or from the start
      }
    },
  };
})();

Module.preRun.push(() => {
  addRunDependency('keypaint-session');
  KP.store.start().finally(() => removeRunDependency('keypaint-session'));
});
