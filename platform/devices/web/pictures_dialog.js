// Pictures (the button, or F3): the kept sessions, newest first, in a modal dialog. While it is
// open the rest of the page is inert (the canvas, the controls, the touch pad), Tab stays in it
// and ESC or F3 closes it. Each picture shows as the window's list shows it: a small picture,
// the minute it was started, its keys and its drawing time. Delete takes it out of the list at
// once and offers Undo for a while, before the store forgets it. Whatever it shows of a session
// is text.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const dialog = $('pictures');
  const list = $('picture-list');
  const undoLine = $('pictures-undo');
  const shownUrls = [];
  let deleted = null;  // the last picture deleted: { id, when, until }
  let undoTimer = 0;

  function two(n) { return String(n).padStart(2, '0'); }
  // "2027-01-04 19:30", in local time, as the window gives a session's start.
  function startedText(ms) {
    const d = new Date(ms);
    return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
  }
  // "0:07", "12:05", "1:02:03", as the window gives a drawing time.
  function drawingText(ms) {
    if (ms < 0) return '?';
    const seconds = Math.floor(ms / 1000);
    const m = Math.floor(seconds / 60);
    return m >= 60 ? `${Math.floor(m / 60)}:${two(m % 60)}:${two(seconds % 60)}` : `${m}:${two(seconds % 60)}`;
  }
  const keysText = (n) => (n === 1 ? '1 key' : `${n} keys`);
  // Where a session drawn from another's moment came from.
  function drawnFrom(from) {
    if (!from || !Number.isFinite(from.started) || !Number.isInteger(from.at) || !Number.isInteger(from.last)) return '';
    return ` · drawn from the picture of ${startedText(from.started)} at key ${from.at.toLocaleString('en-US')} ` +
      `of ${from.last.toLocaleString('en-US')}`;
  }

  function control(text, name, action) {
    const b = document.createElement('button');
    b.textContent = text;
    b.setAttribute('aria-label', name);
    b.addEventListener('click', action);
    return b;
  }

  // `named`: the picture's start as its controls and its small picture name it, to the second
  // where another in the list started in the same minute.
  function item(s, index, named) {
    const when = startedText(s.started);
    const li = document.createElement('li');
    li.dataset.session = s.id;
    const img = document.createElement('img');
    img.alt = `The picture of ${named}`;
    if (s.thumb) {
      img.src = URL.createObjectURL(s.thumb);
      shownUrls.push(img.src);
    }
    const started = document.createElement('div');
    started.textContent = when;
    const what = document.createElement('div');
    what.id = `picture-${index}`;
    what.textContent = `${keysText(s.keys)} · ${drawingText(s.drawingMs)}` + drawnFrom(s.from) + (s.room ? ' · a room' : '') +
      (s.open ? ' · open here' : s.elsewhere ? ' · open in another tab' : '');
    li.append(img, started, what);
    if (!s.open && !s.elsewhere) {
      const open = control('Open', `Open the picture of ${named}`, () => KP.reopen(s.id));
      const remove = control('Delete', `Delete the picture of ${named}`, () => removePicture(s, named));
      for (const b of [open, remove]) b.setAttribute('aria-describedby', what.id);
      const buttons = document.createElement('div');
      buttons.className = 'picture-buttons';
      buttons.append(open, remove);
      li.append(buttons);
    }
    return li;
  }

  function showUndo() {
    const live = deleted && Date.now() < deleted.until;
    undoLine.hidden = !live;
    if (!live) return;
    $('pictures-deleted').textContent = `The picture of ${deleted.when} is deleted.`;
  }
  async function removePicture(s, when) {
    const wait = KP.store.undoDeleteMs();
    try {
      await KP.store.remove(s.id);
    } catch (e) {
      KP.say(`The picture of ${when} could not be deleted.`);
      return;
    }
    deleted = { id: s.id, when, until: Date.now() + wait };
    clearTimeout(undoTimer);
    undoTimer = setTimeout(() => {
      deleted = null;
      const focusWasThere = document.activeElement === $('pictures-undo-button');
      showUndo();
      if (focusWasThere) $('pictures-close').focus();
    }, wait);
    await fill();
    $('pictures-undo-button').focus();
    KP.say(`The picture of ${when} is deleted. Undo brings it back.`);
  }
  async function undoDelete() {
    if (!deleted) return;
    const id = deleted.id;
    const when = deleted.when;
    deleted = null;
    clearTimeout(undoTimer);
    await KP.store.restore(id).catch(() => {});
    await fill();
    $('pictures-close').focus();
    KP.say(`The picture of ${when} is back.`);
  }

  // What names each picture of the list: the minute it was started; to the second where another
  // started in that minute; and its place among them, "(2)", where another started in that second.
  function namesOf(sessions) {
    const count = (texts) => texts.map((t) => texts.filter((u) => u === t).length);
    const minutes = sessions.map((s) => startedText(s.started));
    const seconds = sessions.map((s, i) => `${minutes[i]}:${two(new Date(s.started).getSeconds())}`);
    const sameMinute = count(minutes);
    const sameSecond = count(seconds);
    return sessions.map((s, i) => {
      if (sameMinute[i] === 1) return minutes[i];
      if (sameSecond[i] === 1) return seconds[i];
      return `${seconds[i]} (${seconds.slice(0, i + 1).filter((t) => t === seconds[i]).length})`;
    });
  }

  async function fill() {
    const sessions = await KP.store.list().catch(() => []);
    const names = namesOf(sessions);
    shownUrls.splice(0).forEach((u) => URL.revokeObjectURL(u));
    list.replaceChildren(...sessions.map((s, i) => item(s, i, names[i])));
    if (sessions.length === 0) {
      const li = document.createElement('li');
      li.textContent = KP.store.keeping() ? 'No pictures kept yet.' : 'This browser keeps no pictures.';
      list.append(li);
    }
    showUndo();
  }

  async function show() {
    if (dialog.open) return;
    await fill();
    KP.overlayOpen = true;
    dialog.showModal();
    $('pictures-close').focus();
  }
  // However it closes (the button, ESC, F3), the keys go back to the canvas at once: a key
  // typed right after is the program's.
  function close() {
    if (!dialog.open) return;
    dialog.close();
    KP.overlayOpen = false;
    shownUrls.splice(0).forEach((u) => URL.revokeObjectURL(u));
    canvas.focus();
  }
  dialog.addEventListener('cancel', (e) => {
    e.preventDefault();
    close();
  });

  KP.button('pictures-open', show);
  KP.button('pictures-close', close);
  KP.button('pictures-undo-button', undoDelete);

  // Tab and Shift-Tab go round the dialog's own buttons, never out of it.
  dialog.addEventListener('keydown', (e) => {
    if (e.key !== 'Tab') return;
    const stops = [...dialog.querySelectorAll('button')].filter((b) => b.offsetParent !== null);
    if (stops.length === 0) return;
    const first = stops[0];
    const last = stops[stops.length - 1];
    if (e.shiftKey ? document.activeElement === first : document.activeElement === last) {
      e.preventDefault();
      (e.shiftKey ? last : first).focus();
    }
  });
  // F3 closes it as it opened it: the key handler hands F3 over only while the canvas has the
  // keys (and marks it handled, so this leaves it be).
  window.addEventListener('keydown', (e) => {
    if (dialog.open && e.key === 'F3' && !e.defaultPrevented) {
      e.preventDefault();
      close();
    }
  });
  KP.showPictures = show;
})();
