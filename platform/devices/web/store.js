// The page's kept sessions (KP.store): every session's key script in IndexedDB, written piece by
// piece as the program's journal writes it, so a reload, a closed tab or a restarted browser
// opens on the same picture, with the undo history kept beside it so that a long session opens
// at its last checkpoint; which session this tab has open; the share links. Nothing read
// from storage or from a link is ever anything but the text of a key script, which the program
// reads as one.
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
  const LockWaitMs = 1000;           // the page before a reload has let go of its session by then
  const ThumbWidth = 160;
  const ThumbHeight = 120;
  const ThumbAfterMs = 1500;         // a new small picture once the screen has been still this long
  const HistoryEveryKeys = 1000;     // the undo history is kept again after this many new keys
  const OpenPath = '/open.keys';     // the script the program opens on (kept_session.h)
  const HistoryPath = '/open.history';  // and the history kept for it
  const JournalPath = '/journal.keys';

  const CannotKeep = 'This browser does not let the page keep the picture: it is lost when the page closes.';
  const Garbled = 'A kept picture could not be read and was dropped.';
  const BadLink = 'The link could not be read: this is a new picture.';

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
  // or a crashed tab in the middle of a burst of keys loses none of them.
  let unconfirmed = [];
  let inFlight = 0;
  let keptHistory = null;  // the chosen session's undo history, for the program's file system

  function fresh() {
    const now = Date.now();
    return {
      id: now.toString(36) + '-' + Math.random().toString(36).slice(2, 10),
      started: now, updated: now, keys: 0, text: '', linkBytes: 0,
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

  function cannotKeep() {
    keeping = false;
    KP.note(CannotKeep);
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
    return { id: s.id, started: s.started, updated: s.updated, keys: s.keys, bytes: s.text.length,
      linkBytes: s.linkBytes };
  }
  function validMeta(m) {
    return m && typeof m.id === 'string' && Number.isFinite(m.started) &&
      Number.isFinite(m.updated) && Number.isInteger(m.linkBytes) && m.linkBytes >= 0;
  }

  // One session's text from its pieces, each written at its place (after `text`); null when
  // they do not fit. A piece applied again is harmless: each one ends the text.
  function assemble(pieces, text = '') {
    if (!Array.isArray(pieces)) return null;
    for (const p of pieces) {
      if (!p || typeof p.text !== 'string' || !Number.isInteger(p.at) || p.at < 0 || p.at > text.length) return null;
      text = p.at === text.length ? text + p.text : text.slice(0, p.at) + p.text;
    }
    return text;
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
    } catch (e) {
      // Without localStorage a reload in a burst of keys may lose the last of them.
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

  // The session written again as one piece: after a rewrite, and to keep reading it quick.
  function rewrite(session) {
    if (!keeping) return;
    const tx = db.transaction(['sessions', 'pieces', 'thumbs', 'histories'], 'readwrite');
    const index = tx.objectStore('pieces').index('session');
    index.openKeyCursor(IDBKeyRange.only(session.id)).onsuccess = (e) => {
      const cursor = e.target.result;
      if (cursor) {
        tx.objectStore('pieces').delete(cursor.primaryKey);
        cursor.continue();
        return;
      }
      tx.objectStore('pieces').add({ session: session.id, at: 0, text: session.text });
      tx.objectStore('sessions').put(metaOf(session));
    };
    done(tx).then(saveUnconfirmed, cannotKeep);
  }

  // The unconfirmed pieces go to IndexedDB in one transaction at a time, however fast they come.
  function flush() {
    if (!keeping || inFlight || unconfirmed.length === 0) return;
    try {
      const tx = db.transaction(['sessions', 'pieces'], 'readwrite', { durability: 'relaxed' });
      for (const p of unconfirmed) tx.objectStore('pieces').add({ session: current.id, at: p.at, text: p.text });
      tx.objectStore('sessions').put(metaOf(current));
      inFlight = unconfirmed.length;
      done(tx).then(() => {
        unconfirmed.splice(0, inFlight);
        inFlight = 0;
        saveUnconfirmed();
        flush();
      }, cannotKeep);
    } catch (e) {
      cannotKeep();
    }
  }

  // What the journal writes: `piece` at `at` of the session's text, kept at once.
  function write(at, piece) {
    const text = current.text;
    if (at === text.length) {
      current.text = text + piece;
      current.keys += keystrokes(piece);  // the journal writes whole words
    } else {
      current.text = text.slice(0, at) + piece;
      current.keys = keystrokes(current.text);
    }
    current.updated = Date.now();
    if (!keeping) return;
    unconfirmed.push({ at, text: piece });
    saveUnconfirmed();
    flush();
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
    return metas.filter(validMeta).map((m) => Object.assign({}, m, {
      keys: Number(m.keys) || 0,
      thumb: thumbOf.get(m.id) instanceof Blob ? thumbOf.get(m.id) : null,
      open: m.id === current.id,
      elsewhere: m.id !== current.id && held.has(m.id),
    })).sort((a, b) => b.updated - a.updated);
  }

  async function remove(id) {
    if (!db || id === current.id) return;
    const tx = db.transaction(['sessions', 'pieces', 'thumbs', 'histories'], 'readwrite');
    forget(tx, id);
    await done(tx);
  }

  // The kept session `id`, to open on: false when it is garbled (and then dropped).
  async function resume(id) {
    const read = await readSession(id);
    const pieces = read.pieces;
    const later = readUnconfirmed(id);
    if (read.meta === undefined && pieces.length === 0 && later === null) {  // nothing typed yet
      current.id = id;
      return true;
    }
    const now = Date.now();
    const meta = read.meta !== undefined ? read.meta : { id, started: now, updated: now, linkBytes: 0 };
    let text = validMeta(meta) ? assemble(pieces) : null;
    if (text !== null && later !== null) text = assemble(later, text);
    if (text === null) {
      const tx = db.transaction(['sessions', 'pieces', 'thumbs', 'histories'], 'readwrite');
      forget(tx, id);
      done(tx).catch(() => {});
      KP.note(Garbled);
      return false;
    }
    current = { id, started: meta.started, updated: meta.updated, keys: keystrokes(text), text,
      linkBytes: Math.min(meta.linkBytes, text.length) };
    source = 'kept';
    // The program checks the history against the script's keys; bytes of any other kind are none.
    if (read.history && read.history.bytes instanceof Uint8Array) {
      keptHistory = read.history.bytes;
      historyKeys = Number(read.history.keys) || 0;
    }
    if (pieces.length > 1 || later !== null) rewrite(current);
    return true;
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
    const chunks = [];
    let size = 0;
    try {
      const reader = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
      for (;;) {
        const { done: end, value } = await reader.read();
        if (end) break;
        size += value.length;
        if (size > MostScriptBytes) {
          reader.cancel().catch(() => {});
          return null;
        }
        chunks.push(value);
      }
    } catch (e) {
      return null;
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const c of chunks) {
      bytes.set(c, at);
      at += c.length;
    }
    return toText(bytes);
  }

  async function makeLink(text) {
    const packed = new Uint8Array(await new Response(new Blob([toBytes(text)]).stream()
      .pipeThrough(new CompressionStream('deflate-raw'))).arrayBuffer());
    return LinkPrefix + btoa(toText(packed)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function stripHash() {
    history.replaceState(null, '', location.pathname + location.search);
  }

  // Which session this tab opens: a link it has not opened yet (as a new session), else its
  // own session, else the newest one no other tab has open, else a new one.
  async function choose() {
    const params = new URLSearchParams(location.search);
    const hash = location.hash.slice(1);
    const linkOpened = sessionStorage.getItem(TabLink) === location.hash;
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
    if (hash && !linkOpened) {
      sessionStorage.setItem(TabLink, location.hash);
      const text = await readLink(hash);
      if (text === null) {
        KP.note(BadLink);
      } else {
        current.text = text;
        current.linkBytes = text.length;
        current.keys = keystrokes(text);
        source = 'link';
      }
      await hold(current.id, false);
      return;
    }
    if (!keeping || asked || madeNow) {
      await hold(current.id, false);
      return;
    }
    const own = sessionStorage.getItem(TabSession);
    if (own && await hold(own, true)) {
      if (!(await resume(own))) await hold(current.id, false);
      return;
    }
    for (const s of await list()) {
      if (s.elsewhere || !(await hold(s.id, false))) continue;
      if (await resume(s.id)) return;
      break;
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
    sessionStorage.setItem(TabSession, current.id);
    if (source) FS.writeFile(OpenPath, toBytes(current.text));
    if (keptHistory) FS.writeFile(HistoryPath, keptHistory);
    keptHistory = null;
    // A plain file of the page's file system, as the journal wants one, whose reads and writes
    // go to the session's record instead of the file's own bytes.
    FS.writeFile(JournalPath, '');
    FS.lookupPath(JournalPath).node.stream_ops = journalFile();
  }

  // A small picture of the session as it is now, for the list of pictures, as a PNG data URL.
  function thumbNow() {
    const small = document.createElement('canvas');
    small.width = ThumbWidth;
    small.height = ThumbHeight;
    const c = small.getContext('2d');
    c.imageSmoothingQuality = 'high';
    c.drawImage(document.getElementById('screen'), 0, 0, ThumbWidth, ThumbHeight);
    return small.toDataURL('image/png');
  }
  // Only a PNG's bytes are taken from a data URL, and kept as an image.
  function thumbBlob(url) {
    const png = typeof url === 'string' ? PngData.exec(url) : null;
    return png ? new Blob([toBytes(atob(png[1]))], { type: 'image/png' }) : null;
  }
  function putThumb(id, blob) {
    if (!keeping || !blob) return;
    const tx = db.transaction(['thumbs'], 'readwrite');
    tx.objectStore('thumbs').put(blob, id);
    done(tx).catch(() => {});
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
    remove,
    makeLink,
    stripHash,
    keystrokes,
    toBytes,
    current: () => current,
    keeping: () => keeping,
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
      }
      if (rewritten || source === 'link') rewrite(current);
    },

    // The program could not read it: a link says so, a kept session is dropped.
    refused(why) {
      console.log('keypaint: the script to open on was refused: ' + why);
      for (const path of [OpenPath, HistoryPath]) if (FS.analyzePath(path).exists) FS.unlink(path);
      if (source === 'kept' && keeping) {
        const tx = db.transaction(['sessions', 'pieces', 'thumbs', 'histories'], 'readwrite');
        forget(tx, current.id);
        done(tx).catch(() => {});
      }
      KP.note(source === 'kept' ? Garbled : BadLink);
      current = fresh();
      source = null;
      sessionStorage.setItem(TabSession, current.id);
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
    // The program's history bytes (from keypaint_keep_history), kept for the open session.
    keepHistory(bytes) {
      historyKeys = current.keys;
      if (!keeping) return;
      const tx = db.transaction(['histories'], 'readwrite');
      tx.objectStore('histories').put({ bytes, keys: current.keys }, current.id);
      historyKept = done(tx).catch(() => {});
    },
  };
})();

Module.preRun.push(() => {
  addRunDependency('keypaint-session');
  KP.store.start().finally(() => removeRunDependency('keypaint-session'));
});
