// The page's controls under the canvas besides "Save picture", Pictures (pictures_dialog.js) and
// Share (share.js): New picture, Save time-lapse, and Play for a picture opened from a link. They
// take the keyboard only while one of them has it; the program's keys never reach them.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const MovieInput = '/movie.keys';  // where keypaint_movie reads its script
  const NoMovie = 'The time-lapse could not be made.';
  const MakingMovie = 'Making the time-lapse…';

  // A control's action on its click (a tap, Enter or the space bar), the browser's own kept back.
  function button(id, action) {
    $(id).addEventListener('click', (e) => {
      e.preventDefault();
      action();
    });
  }
  KP.button = button;

  // Opens a session in this tab, a kept one or a new one, through a reload, as a tab opens it.
  // Where what was typed here is not kept (storage blocked, or refusing with localStorage full
  // too), that reload would lose it: the page asks first.
  function reopen(id) {
    if (!KP.store.safeToLeave() && !confirm(KP.store.leaveQuestion)) return;
    KP.store.tabSet(KP.store.tabSession, id);
    KP.store.stripHash();
    location.reload();
  }
  KP.reopen = reopen;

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

  KP.reopen = reopen;
  button('new', () => reopen('new-' + Date.now().toString(36)));

  button('movie', async () => {
    canvas.focus();
    const gif = await movie(KP.store.current().text);
    if (gif) KP.download(gif, KP.fileName('gif'));
    else KP.note(NoMovie);
  });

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

  window.addEventListener('keydown', (e) => {
    if (view.hidden) return;
    e.preventDefault();
    closeMovie();
  });

  KP.showPlay = () => { $('play-item').hidden = KP.store.current().linkBytes === 0; };
})();
