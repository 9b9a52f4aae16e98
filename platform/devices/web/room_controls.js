// The page's rooms, as a person sees them (KP.room): "Draw together" among the controls when the
// site names a room server (index.html's keypaint-room-servers, written by build-web.sh
// --room-server), which makes a room of the picture as it is and shows its "Draw link" and
// "Watch link"; a page opened at a room's link (#r1.) joins it as a new picture; "Take the pen",
// "Give up the pen" and "End the room"; and the room's line (who holds the pen, how many are
// here, reconnecting, ended, full) under the state's line, in the tab's title and said to a
// screen reader. Everything shown of a room is set as text.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const meta = document.querySelector('meta[name="keypaint-room-servers"]');
  const siteServers = meta ? meta.content.split(' ').filter((u) => /^(wss?|nats|tls):\/\//.test(u)) : [];
  const BadRoomLink = 'The room link could not be read: this is a new picture.';
  const NoRoom = 'The room could not be reached: this picture is kept here alone.';

  let room = null;
  let roomWords = '';
  let programWords = '';
  const pageTitle = document.title;

  // The page's own elements for rooms, made here so the page's markup stays the same without a
  // room server.
  function element(tag, props = {}, ...children) {
    const e = document.createElement(tag);
    Object.assign(e, props);
    e.append(...children);
    return e;
  }
  const line = element('div', { id: 'room-line', hidden: true });
  const take = element('button', { id: 'room-take', textContent: 'Take the pen' });
  const give = element('button', { id: 'room-give', textContent: 'Give up the pen' });
  const end = element('button', { id: 'room-end', textContent: 'End the room' });
  const endItem = element('span', {}, ' · ', end);
  const buttons = element('div', { id: 'room-buttons', hidden: true }, take, ' · ', give, endItem);
  const copied = element('span', { id: 'room-copied', role: 'status' });
  function linkField(id, name) {
    const field = element('input', { id, readOnly: true });
    field.setAttribute('aria-label', name);
    field.addEventListener('focus', () => field.select());
    const copy = element('button', { id: id + '-copy', textContent: 'Copy' });
    copy.setAttribute('aria-label', 'Copy the ' + name.toLowerCase());
    copy.addEventListener('click', async (e) => {
      e.preventDefault();
      try {
        await navigator.clipboard.writeText(field.value);
      } catch (error) {
        field.select();
        document.execCommand('copy');
      }
      copied.textContent = '';
      copied.textContent = 'Copied';
      KP.say('Copied');
    });
    const label = element('label', { htmlFor: id, textContent: name + ' ' });
    return { field, row: element('div', { className: 'room-link' }, label, field, copy) };
  }
  const draw = linkField('room-draw-link', 'Draw link');
  const watch = linkField('room-watch-link', 'Watch link');
  const links = element('div', { id: 'room-links', hidden: true }, draw.row, watch.row, copied);
  $('state-line').after(line);
  $('bar').after(buttons, links);

  // "Draw together" among the controls, only where the site has a room server.
  let together = null;
  if (siteServers.some((u) => /^wss?:/.test(u))) {
    together = element('button', { id: 'room-start', textContent: 'Draw together' });
    $('share').after(' · ', together);
  }

  function words() {
    if (!room) return '';
    if (room.state === 'ended') return 'This room has ended';
    if (room.full) return 'This room is full';
    if (room.state === 'reconnecting') return 'reconnecting…';
    if (room.state === 'connecting') return 'Joining the room…';
    const holder = room.rules.holder;
    const pen = room.holds() ? 'you hold the pen' : holder === null ? 'nobody holds the pen'
      : 'the pen: ' + holder.slice(0, 4);
    // A watch link can never draw: its keys go nowhere, and the words say why.
    const watching = room.role === 'd' ? '' : ' · watching';
    return `In a room: ${room.here()} here${watching} · ${pen}`;
  }
  function title() {
    document.title = [pageTitle, roomWords, programWords].filter(Boolean).join(' — ');
  }
  let takeTimer = 0;
  function changed() {
    const now = words();
    line.hidden = !room;
    buttons.hidden = !room || room.role !== 'd' || room.state === 'ended';
    if (KP.pad && KP.pad.watching) KP.pad.watching(!!room && room.role !== 'd' && !room.stopped);
    if (room) {
      take.disabled = !room.canTake();
      give.disabled = room.rules.holder !== room.sender;
      endItem.hidden = !room.isMaker;
      if (together) together.disabled = !room.stopped;
      // "Take the pen" comes on by itself once the holder has rested long enough.
      clearTimeout(takeTimer);
      if (take.disabled && room.role === 'd' && !room.holds() && room.rules.holder !== null && !room.stopped) {
        takeTimer = setTimeout(changed, Math.max(50, room.penSeenAt + 3000 - performance.now()));
      }
      // Out of the room, what is typed here is the picture's own again.
      if (room.stopped) {
        _keypaint_room(0);
        KP.store.roomKeeps(false);
      }
    }
    if (now === roomWords) return;
    roomWords = now;
    line.textContent = now;
    title();
    if (now) KP.say(now);
    if (KP.test) KP.test.roomSaid.push(now);
  }
  const programStatus = KP.status;
  KP.status = (w) => {
    programStatus(w);
    programWords = w;
    if (room) title();
  };
  if (KP.test) KP.test.roomSaid = [];

  // The program's side: its key script reader counts a message's words, and takes the counted
  // ones as its next keys.
  function putWords(text) {
    const size = lengthBytesUTF8(text);
    stringToUTF8(text, _keypaint_room_words(size), size + 1);
  }
  const hooks = {
    countKeys(text) {
      putWords(text);
      return _keypaint_room_keys(0);
    },
    // Counted messages' words, in order, to the program: live, or the room's past (what the
    // stream held when the page came), which it replays as a resumed session's keys, a delay
    // under way ending at once. They go in runs of up to a megabyte, one message's words a line
    // (a comment ends with its message's line), each cut where the program's reader of one
    // message would stop (a NUL).
    keys(list, past = false) {
      let run = '';
      const hand = () => {
        putWords(run);
        _keypaint_room_keys(past ? 2 : 1);
        run = '';
      };
      for (const words of list) {
        const nul = words.indexOf('\0');
        const line = nul < 0 ? words : words.slice(0, nul);
        if (run && run.length + line.length >= 1 << 20) hand();
        run = run ? run + '\n' + line : line;
      }
      if (run) hand();
      KP.wake();
      if (past) KP.wakeDelay();
      if (past && KP.test) KP.test.pastAt = performance.now();
    },
    // More of the past to come (its keys are handed over in pieces as it is read), or not.
    pastComing(coming) {
      _keypaint_room_past_coming(coming ? 1 : 0);
      if (!coming) {
        KP.wake();
        KP.wakeDelay();
      }
    },
    changed,
  };

  // The program must be there to take the room's keys: it is once its screen opens.
  let programOpen = null;
  const opened = new Promise((resolve) => { programOpen = resolve; });
  const open = KP.open;
  KP.open = () => {
    open();
    programOpen();
  };

  async function enter(link, options) {
    await opened;
    _keypaint_room(1);
    room = new KPRoom.Room(link, hooks, options);
    KP.room = room;
    KP.store.markRoom(link.room);
    KP.store.roomKeeps(true);
    changed();
    try {
      await room.start();
    } catch (e) {
      console.log('keypaint: the room could not be entered: ' + (e && e.message));
      KP.note(NoRoom);
      room.leave('failed');
      room = null;
      _keypaint_room(0);
      KP.store.roomKeeps(false);
      line.hidden = true;
      buttons.hidden = true;
      links.hidden = true;
      roomWords = '';
      title();
    }
  }

  // The page's address without its query and fragment, which every room link begins with.
  function pageAddress() {
    return location.origin + location.pathname;
  }

  if (together) {
    together.addEventListener('click', async (e) => {
      e.preventDefault();
      if (room && !room.stopped) return;
      together.disabled = true;
      const made = await KPRoomCrypto.newRoom();
      const link = KPRoomCrypto.writeLink(pageAddress(), 'd', made.room, made.readBytes, made.drawBytes, siteServers);
      draw.field.value = link;
      watch.field.value = KPRoomCrypto.writeLink(pageAddress(), 'w', made.room, made.readBytes, made.drawBytes, siteServers);
      links.hidden = false;
      const parsed = await KPRoomCrypto.parseLink(link);
      await enter(parsed, { maker: true, firstWords: KPRoom.scriptWords(KP.store.current().text) });
      together.disabled = !!room && !room.stopped;
      canvas.focus();
    });
  }
  take.addEventListener('click', (e) => { e.preventDefault(); if (room) room.takePen(); canvas.focus(); });
  give.addEventListener('click', (e) => { e.preventDefault(); if (room) room.givePen(); canvas.focus(); });
  end.addEventListener('click', (e) => { e.preventDefault(); if (room) room.end(); canvas.focus(); });

  // Whatever is typed here, on the touch pad or the gamepads while in a room (web_room.cpp).
  KP.room = { typed() {} };

  // A page opened at a room's link joins it.
  if (location.hash.startsWith('#r1.')) {
    KPRoomCrypto.parseLink(location.hash).then((link) => {
      if (!link) {
        KP.note(BadRoomLink);
        return;
      }
      if (link.role === 'd') draw.field.value = location.href;
      draw.row.hidden = link.role !== 'd';
      watch.field.value = KPRoomCrypto.writeLink(pageAddress(), 'w', link.room, link.readBytes, link.drawBytes, link.servers);
      links.hidden = false;
      enter(link, {});
    });
  }
  window.addEventListener('pagehide', () => { if (room && !room.stopped) room.sayHere('bye'); });
})();
