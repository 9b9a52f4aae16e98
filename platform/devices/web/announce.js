// What the page tells of the program besides its picture: the status line under the canvas and
// the tab's title, which give the pen's state in the window title's words, and a polite live
// region for a screen reader, which says each window's words as it appears, the state once the
// keys pause (after an undo or a redo, that it was one), and where the cursor is once it rests.
// The journal's trouble (a picture nearly full, or full) goes before the state on the line and in
// the title, and is said when it first comes and when it changes other than in its count: in
// the same words as the state that comes with it, so that neither takes the other's place.
// Everything said is the program's own words (its windows' texts and its state) or the page's
// few own, always set as text.
'use strict';

(function () {
  // A held key changes the state at the key repeat's rate: it is said once the keys pause.
  const StateQuietMs = 300;
  const CursorRestMs = 500;
  const Starting = 0;  // the program's phases, as the device numbers them
  const Drawing = 1;
  const Ended = -1;  // the page's own: the program has returned

  const line = document.getElementById('status');
  const region = document.getElementById('said');
  const pageTitle = document.title;
  let phase = Starting;
  let status = '';
  let trouble = '';
  let place = '';
  let saidStatus = '';
  let saidPlace = '';
  let troubleNews = '';  // trouble still to be said
  let undone = 0;  // undos and redos since the state was last said
  let redone = 0;
  let timer = 0;

  function say(text) {
    region.textContent = text;
    if (KP.test) KP.test.said.push(text);
  }

  // Says what changed since it was last said, once the keys have paused for `quietMs`.
  function sayLater(quietMs) {
    clearTimeout(timer);
    timer = setTimeout(() => {
      timer = 0;
      const news = troubleNews ? [troubleNews] : [];
      troubleNews = '';
      if (phase !== Drawing) {
        if (news.length) say(news[0]);
        return;
      }
      const times = (n) => (n > 1 ? ` ${n} times` : '');
      if (undone) news.push('Undone' + times(undone));
      if (redone) news.push('Redone' + times(redone));
      undone = redone = 0;
      if (status !== saidStatus) news.push(status);
      if (place !== saidPlace) news.push(place);
      saidStatus = status;
      saidPlace = place;
      if (news.length) say(news.join('. '));
    }, quietMs);
  }

  if (KP.test) KP.test.said = [];

  KP.say = say;

  // The program entered `which` phase, whose window shows `words` (none while drawing). Back
  // from a window, the state is said again.
  KP.phase = (which, words) => {
    const back = which === Drawing && phase !== Drawing && phase !== Starting;
    phase = which;
    if (words) {
      clearTimeout(timer);
      timer = 0;
      undone = redone = 0;
      say(troubleNews ? troubleNews + '. ' + words : words);
      troubleNews = '';
    } else if (back) {
      saidStatus = '';
      saidPlace = '';
      sayLater(StateQuietMs);
    }
  };

  // After ESC Y: the page's own line says so, and nothing of the state comes after it; with the
  // picture gone, so is its state.
  KP.programEnded = () => {
    phase = Ended;
    clearTimeout(timer);
    timer = 0;
    troubleNews = '';
    line.textContent = '';
    document.title = pageTitle;
    say(document.getElementById('ended').textContent);
  };

  function showLine() {
    const words = [trouble, status].filter(Boolean).join(' — ');
    line.textContent = words;
    line.classList.toggle('trouble', trouble !== '');
    document.title = words ? pageTitle + ' — ' + words : pageTitle;
  }

  // The state's words, as the window's title gives them.
  KP.status = (words) => {
    status = words;
    showLine();
    sayLater(StateQuietMs);
  };

  // The journal's trouble, as the window's title gives it; "" once it is over.
  KP.trouble = (words) => {
    const news = words && words.replace(/[0-9]+/g, '') !== trouble.replace(/[0-9]+/g, '');
    trouble = words;
    if (phase === Ended) return;
    showLine();
    if (news) {
      troubleNews = words;
      sayLater(StateQuietMs);
    }
  };

  KP.cursorAt = (x, y) => {
    KP.cursorPlace = { x, y };
    place = `x ${x}, y ${y}`;
    sayLater(CursorRestMs);
  };
  KP.cursorPlace = null;  // in the picture's pixels, once the program has said

  // The program took back (or put back) so many steps: said first, with what they changed.
  KP.edited = (undos, redos) => {
    undone += undos;
    redone += redos;
    sayLater(StateQuietMs);
  };
})();
