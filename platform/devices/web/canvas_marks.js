// What the page shows over the canvas for a moment, never in the picture (KP.marks): a ring
// around the cursor, where the program says it is, for a phone whose cursor is a few pixels
// across; and the touch pad's hint of what draws, given once. Neither types a key nor changes a
// pixel of the canvas.
'use strict';

KP.marks = (function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const ring = $('cursor-ring');
  const hint = $('pad-hint');
  const RingMs = 1600;  // as long as its animation in the page's style
  const HintMs = 8000;
  let ringTimer = 0;
  let hintTimer = 0;
  let hinted = false;

  function hideHint() {
    clearTimeout(hintTimer);
    hint.textContent = '';
  }

  return {
    // The ring, centred on the cursor's pixel as the canvas is scaled now; started again if it
    // is already shown.
    ringCursor() {
      const place = KP.cursorPlace;
      if (!place || place.x < 0 || canvas.hidden) return;
      const across = canvas.clientWidth / 640;
      const down = canvas.clientHeight / 480;
      ring.style.left = (canvas.offsetLeft + (place.x + 0.5) * across) + 'px';
      ring.style.top = (canvas.offsetTop + (place.y + 0.5) * down) + 'px';
      ring.hidden = true;
      void ring.offsetWidth;  // a new animation, from its start
      ring.hidden = false;
      clearTimeout(ringTimer);
      ringTimer = setTimeout(() => { ring.hidden = true; }, RingMs);
    },
    // Shows `words` the first time only, until the pad is touched or a while has passed.
    hintOnce(words) {
      if (hinted) return;
      hinted = true;
      // Clear of the ring: over the half of the picture the cursor is not in.
      hint.classList.toggle('high', !!KP.cursorPlace && KP.cursorPlace.y >= 240);
      hint.textContent = words;
      hintTimer = setTimeout(hideHint, HintMs);
    },
    hideHint,
  };
})();
