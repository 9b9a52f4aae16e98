// The page's controls under the canvas besides "Save picture": New picture, Pictures (the kept
// sessions, to open or delete), Save time-lapse, Share, and Play for a picture opened from a
// link. They take the keyboard only while one of them has it; the program's keys never reach
// them. Whatever they show of a kept session or a link is text.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const MovieInput = '/movie.keys';  // where keypaint_movie reads its script
  const DeleteQuestion = 'Delete this picture? It cannot be brought back.';
  const NoMovie = 'The time-lapse could not be made.';
  const MakingMovie = 'Making the time-lapse…';

  function button(id, action) {
    $(id).addEventListener('click', (e) => {
      e.preventDefault();
      action();
    });
  }

  // Opens a session in this tab, a kept one or a new one, through a reload, as a tab opens it.
  // Where what was typed here is not kept (storage blocked, or refusing with localStorage full
  // too), that reload would lose it: the page asks first.
  function reopen(id) {
    if (!KP.store.safeToLeave() && !confirm(KP.store.leaveQuestion)) return;
    KP.store.tabSet(KP.store.tabSession, id);
    KP.store.stripHash();
    location.reload();
  }

  // The time-lapse of `text` as keypaint-replay --movie makes it, or null. The program makes it
  // at its next wait, giving the page its turns meanwhile; one at a time, so a film of other
  // keys (Play's of the link, Save's of the whole session) is made once this one is.
  let making = null;
  let makingText = null;
  function movie(text) {
    if (making && makingText === text) return making;
    if (making) return making.then(() => movie(text));
    makingText = text;
    FS.writeFile(MovieInput, KP.store.toBytes(text));
    KP.making = MakingMovie;
    making = new Promise((resolve) => {
      KP.timeLapseMade = (size) => {
        FS.unlink(MovieInput);
        KP.making = null;
        making = null;
        if (size < 0) {
          resolve(null);
          return;
        }
        const at = _keypaint_movie_bytes();
        resolve(new Blob([HEAPU8.slice(at, at + size)], { type: 'image/gif' }));
      };
    });
    _keypaint_movie();
    KP.wake();
    return making;
  }

  button('new', () => reopen('new-' + Date.now().toString(36)));

  button('movie', async () => {
    canvas.focus();
    const gif = await movie(KP.store.current().text);
    if (gif) KP.download(gif, KP.fileName('gif'));
    else KP.note(NoMovie);
  });

  button('share', async () => {
    const hash = '#' + await KP.store.makeLink(KP.store.current().text);
    history.replaceState(null, '', hash);
    KP.store.tabSet(KP.store.tabLink, hash);  // a reload goes on with this session
    const field = $('share-link');
    field.value = location.href;
    $('share-box').hidden = false;
    if (navigator.clipboard) navigator.clipboard.writeText(location.href).catch(() => {});
    canvas.focus();
  });
  $('share-link').addEventListener('focus', (e) => e.target.select());

  // Play: the link's time-lapse over the canvas, until a click or a key.
  const view = $('movie-view');
  function closeMovie() {
    if (view.hidden) return;
    URL.revokeObjectURL(view.src);
    view.removeAttribute('src');
    view.hidden = true;
    KP.overlayOpen = false;
    canvas.focus();
  }
  button('play', async () => {
    const s = KP.store.current();
    const gif = await movie(s.text.slice(0, s.linkBytes));
    if (!gif) {
      KP.note(NoMovie);
      return;
    }
    view.src = URL.createObjectURL(gif);
    view.hidden = false;
    KP.overlayOpen = true;
  });
  view.addEventListener('click', closeMovie);

  // Pictures: the kept sessions, newest first.
  const shownUrls = [];
  function closePictures() {
    $('pictures').hidden = true;
    KP.overlayOpen = false;
    shownUrls.splice(0).forEach((u) => URL.revokeObjectURL(u));
    canvas.focus();
  }
  function item(s) {
    const li = document.createElement('li');
    const img = document.createElement('img');
    img.alt = '';
    if (s.thumb) {
      img.src = URL.createObjectURL(s.thumb);
      shownUrls.push(img.src);
    }
    const what = document.createElement('div');
    what.textContent = `${new Date(s.updated).toLocaleString()} · ${s.keys} keys` + (s.room ? ' · a room' : '') +
      (s.open ? ' · open here' : s.elsewhere ? ' · open in another tab' : '');
    li.append(img, what);
    if (!s.open && !s.elsewhere) {
      const open = document.createElement('button');
      open.textContent = 'Open';
      open.addEventListener('click', () => reopen(s.id));
      const remove = document.createElement('button');
      remove.textContent = 'Delete';
      remove.addEventListener('click', async () => {
        if (!confirm(DeleteQuestion)) return;
        await KP.store.remove(s.id).catch(() => {});
        showPictures();
      });
      li.append(open, ' · ', remove);
    }
    return li;
  }
  async function showPictures() {
    const sessions = await KP.store.list().catch(() => []);
    shownUrls.splice(0).forEach((u) => URL.revokeObjectURL(u));
    const list = $('picture-list');
    list.replaceChildren(...sessions.map(item));
    if (sessions.length === 0) {
      const li = document.createElement('li');
      li.textContent = KP.store.keeping() ? 'No pictures kept yet.' : 'This browser keeps no pictures.';
      list.append(li);
    }
    $('pictures').hidden = false;
    KP.overlayOpen = true;
    $('pictures-close').focus();
  }
  button('pictures-open', showPictures);
  button('pictures-close', closePictures);

  window.addEventListener('keydown', (e) => {
    if (!view.hidden) {
      e.preventDefault();
      closeMovie();
    } else if (!$('pictures').hidden && (e.key === 'Escape' || (e.key === 'F3' && !e.defaultPrevented))) {
      e.preventDefault();
      closePictures();
    }
  });
  // F3 opens the list, as in the window: the key handler hands it over (and marks it handled, so
  // the line above leaves it be); the program never has it.
  KP.showPictures = showPictures;

  KP.showPlay = () => { $('play-item').hidden = KP.store.current().linkBytes === 0; };
})();
