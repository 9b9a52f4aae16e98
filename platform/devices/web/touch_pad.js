// The touch pad (KP.pad): keypaint's keys as buttons around the canvas, never over it, shown on
// a touch screen or when asked for. Every button types the keys it stands for through the same
// call as the keyboard's handler (KP.typeKey), so nothing after it can tell a tap from a key; the
// cursor pad repeats while held, as a held key does, and follows a sliding finger. What it shows
// of the program (the colour in use, the quit dialog asking) is what the program's device tells
// it. It also sets out the page around itself: arrange() says how much room it leaves the canvas.
'use strict';

KP.pad = (function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const pad = $('pad');
  const move = $('pad-move');
  const left = $('pad-left');
  const right = $('pad-right');
  const toggle = $('pad-toggle');
  const answer = $('pad-answer');
  const Choice = 'keypaint.pad';  // localStorage: 'shown' or 'hidden', as last chosen
  // A held direction repeats as the PC keyboard does by default, and as a gamepad's does
  // (platform/device/gamepad_keys.h): the first repeat after half a second, then about 30 a
  // second.
  const RepeatDelayMs = 500;
  const RepeatEveryMs = 33;
  const Cell = 44;
  const Gap = 1;  // a 360-pixel phone takes eight cells across
  const Phase = { Starting: 0, Drawing: 1, HelpWindow: 2, QuitDialog: 3 };

  // What each button types: a code, a key and the modifiers, as a keydown carries them. A
  // character key is read only every other time the program reads a key, so it is typed twice,
  // which always acts exactly once; an extended key (0 and a scan code) acts every time.
  const F = KP.keyFlags;
  const once = (code, key = code, flags = 0) => ({ code, key, flags, times: 1 });
  const twice = (code, key, flags = 0) => ({ code, key, flags, times: 2 });
  const Keys = {
    up: once('ArrowUp'), down: once('ArrowDown'), left: once('ArrowLeft'), right: once('ArrowRight'),
    home: once('Home'), pgup: once('PageUp'), end: once('End'), pgdn: once('PageDown'),
    middle: twice('Backspace', 'Backspace'),
    pen: once('F7'), undo: once('Backspace', 'Backspace', F.alt),
    redo: once('Backspace', 'Backspace', F.shift | F.alt),
    wider: once('F5'), narrower: once('F5', 'F5', F.shift),
    style: once('F4'), prevstyle: once('F4', 'F4', F.shift),
    // The step: = adds 1 and + adds 4; - takes 1 and _ takes 4 (or what there is above 0, from
    // 2 or 3).
    stepup1: twice('Equal', '='), stepup4: twice('Equal', '+', F.shift),
    stepdown1: twice('Minus', '-'), stepdown4: twice('Minus', '_', F.shift),
    erase: once('F6'), cursor: once('F10'), panel: twice('KeyX', 'x'), clear: once('Delete'),
    background: once('F2'), help: once('F1'), quit: twice('Escape', 'Escape'),
    // The quit dialog reads every key itself.
    yes: once('KeyY', 'y'), no: once('KeyN', 'n'),
  };
  // Where any key goes on (the splash, the help window), a tap on the canvas types Space, which
  // does nothing else anywhere in the program.
  const CanvasKey = once('Space', ' ');
  const HintBelow = 'Only the keys draw: the arrows below move the cursor. A tap on the picture ' +
    'shows where it is.';
  const HintBeside = HintBelow.replace('below', 'beside it');
  const HintWithoutPad = 'Only the keys draw: Touch keys, under the picture, shows the arrows.';
  // The pen colours 1..15: a letter, or a letter with Ctrl.
  const Colours = [
    ['b', 0, 'Blue'], ['g', 0, 'Green'], ['c', 0, 'Cyan'], ['r', 0, 'Red'], ['p', 0, 'Magenta'],
    ['n', 0, 'Brown'], ['l', 0, 'Light grey'], ['d', 0, 'Dark grey'], ['b', F.ctrl, 'Light blue'],
    ['g', F.ctrl, 'Light green'], ['c', F.ctrl, 'Light cyan'], ['r', F.ctrl, 'Light red'],
    ['p', F.ctrl, 'Light magenta'], ['y', 0, 'Yellow'], ['w', 0, 'White'],
  ];
  const colourButtons = Colours.map(([letter, flags, name], i) => {
    const b = document.createElement('button');
    b.className = 'colour';
    b.dataset.key = 'colour' + (i + 1);
    b.setAttribute('aria-label', `${name} pen (${flags ? 'Ctrl+' + letter.toUpperCase() : letter})`);
    Keys[b.dataset.key] = twice('Key' + letter.toUpperCase(), letter, flags);
    return b;
  });
  $('pad-colours').append(...colourButtons);
  let coloured = false;

  let wanted = null;  // the choice made here, or null: shown on a touch screen
  try {
    const choice = localStorage.getItem(Choice);
    wanted = choice === 'shown' ? true : choice === 'hidden' ? false : null;
  } catch (e) {
    wanted = null;
  }
  let touchSeen = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  let open = false;
  let phase = null;  // none shown yet: a kept session or a link may be read before the splash
  let canvasKeyTyped = false;  // in this phase, so a second tap before the program reads it types nothing

  // A watch link's page can never draw: its keys go nowhere, so the pad is not offered while it
  // watches a room (and comes back once the room has ended and the picture is its own).
  let watching = false;
  const shown = () => open && !watching && (wanted === null ? touchSeen : wanted);
  // Keys go to the program while it runs and nothing lies over it (Pictures, a time-lapse). A
  // pad button may have the focus: that does not keep its keys from the program.
  const taking = () => !canvas.hidden && !KP.overlayOpen;

  function type(keys, repeat = false) {
    if (!taking()) return;
    for (let i = 0; i < keys.times; i++) KP.typeKey(keys.code, keys.key, keys.flags | (repeat ? F.repeat : 0));
  }

  // The held direction: the pointer holding it, the button, and the repeat's timer.
  let held = null;
  function release() {
    if (!held) return;
    clearTimeout(held.timer);
    clearInterval(held.timer);
    if (held.button) held.button.classList.remove('held');
    held.ended = true;
  }
  function hold(button) {
    if (held.button === button) return;
    clearTimeout(held.timer);
    clearInterval(held.timer);
    if (held.button) held.button.classList.remove('held');
    held.button = button;
    if (!button) return;
    button.classList.add('held');
    const name = button.dataset.key;
    if (name === 'middle') return;  // a rest for the thumb; a tap on it types Backspace
    held.moved = true;
    const keys = Keys[name];
    type(keys);
    held.timer = setTimeout(() => {
      type(keys, true);
      held.timer = setInterval(() => type(keys, true), RepeatEveryMs);
    }, RepeatDelayMs);
  }
  // The cursor pad's button under a point, or null off the pad.
  function buttonAt(x, y) {
    const r = move.getBoundingClientRect();
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return null;
    const column = Math.min(2, Math.floor((x - r.left) * 3 / r.width));
    const row = Math.min(2, Math.floor((y - r.top) * 3 / r.height));
    return move.children[row * 3 + column];
  }

  // A second finger anywhere on the pad ends the held direction, as does any finger or tap
  // that the page does not follow to its end.
  pad.addEventListener('pointerdown', (e) => {
    KP.marks.hideHint();
    if (held && !held.ended && e.pointerId !== held.pointerId) release();
  }, true);
  move.addEventListener('pointerdown', (e) => {
    e.preventDefault();  // no focus, no selection, no mouse events after it
    if (held && !held.ended) return;
    if (e.button !== 0 && e.pointerType === 'mouse') return;
    held = { pointerId: e.pointerId, button: null, timer: 0, moved: false, ended: false };
    try {
      move.setPointerCapture(e.pointerId);
    } catch (error) {
      // A pointer already gone: its pointerup has come or will not come; nothing is held.
    }
    hold(buttonAt(e.clientX, e.clientY));
  });
  move.addEventListener('pointermove', (e) => {
    if (!held || held.ended || e.pointerId !== held.pointerId) return;
    const button = buttonAt(e.clientX, e.clientY);
    if (button) hold(button);
    else release();  // the finger left the pad
  });
  const lifted = (e) => {
    if (!held || e.pointerId !== held.pointerId) return;
    const tapped = !held.ended && !held.moved && held.button && held.button.dataset.key === 'middle' &&
      e.type === 'pointerup';
    release();
    held = null;
    if (tapped) type(Keys.middle);
  };
  move.addEventListener('pointerup', lifted);
  move.addEventListener('pointercancel', lifted);
  move.addEventListener('lostpointercapture', lifted);
  window.addEventListener('touchcancel', release, true);
  // A finger held on a button is a long press, which would open the browser's menu and cancel
  // the touch.
  pad.addEventListener('contextmenu', (e) => e.preventDefault());
  window.addEventListener('blur', release);
  document.addEventListener('visibilitychange', () => { if (document.hidden) release(); });
  // The keyboard's Enter or Space on a focused button of the cursor pad types it once; a
  // pointer's click comes after the press the pointer made itself.
  move.addEventListener('click', (e) => {
    const button = e.target.closest('button');
    if (button && e.detail === 0) type(Keys[button.dataset.key]);
  });

  // The other buttons type on a click: a tap, the mouse, or Enter and Space with the focus on
  // them. A pointer's press takes no focus from the canvas.
  for (const group of [right, $('pad-colours'), answer]) {
    group.addEventListener('pointerdown', (e) => { if (e.target.closest('button')) e.preventDefault(); });
    group.addEventListener('click', (e) => {
      const button = e.target.closest('button');
      if (button && !button.disabled) type(Keys[button.dataset.key]);
    });
  }

  // A tap on the canvas passes the splash and closes the help window, as any key does; while
  // the program draws or asks, it types nothing. While it draws, a finger there rings the
  // cursor for a moment, and the first time says what draws instead.
  canvas.addEventListener('pointerup', (e) => {
    if (e.pointerType === 'mouse') return;
    if (phase === Phase.Drawing) {
      KP.marks.ringCursor();
      KP.marks.hintOnce(pad.hidden ? HintWithoutPad : pad.classList.contains('lying') ? HintBeside : HintBelow);
      return;
    }
    if (canvasKeyTyped) return;
    if (phase !== Phase.Starting && phase !== Phase.HelpWindow) return;
    canvasKeyTyped = true;
    type(CanvasKey);
  });

  function show() {
    const on = shown();
    if (pad.hidden === on) {
      pad.hidden = !on;
      if (!on) release();
      KP.fit();
    }
    toggle.setAttribute('aria-pressed', String(on));
  }
  // The first touch anywhere shows the pad, unless it was hidden on purpose.
  window.addEventListener('touchstart', () => {
    if (touchSeen) return;
    touchSeen = true;
    show();
  }, { capture: true, passive: true });
  toggle.addEventListener('click', (e) => {
    e.preventDefault();
    wanted = pad.hidden;
    try {
      localStorage.setItem(Choice, wanted ? 'shown' : 'hidden');
    } catch (error) {
      // Storage refused: the choice lasts as long as the page.
    }
    show();
    canvas.focus();  // as the other controls do: the keys go on drawing
  });

  return {
    opened() {
      open = true;
      show();
    },
    watching(on) {
      if (watching === on) return;
      watching = on;
      toggle.disabled = on;
      show();
    },
    closed() {
      open = false;
      release();
      pad.hidden = true;
    },
    // While the quit dialog asks, Yes and No take the pad's place: every other key is thrown
    // away then. No lies over Quit, so a second tap on Quit answers no.
    phaseChanged(p) {
      phase = p;
      canvasKeyTyped = false;
      const asking = p === Phase.QuitDialog;
      pad.classList.toggle('asking', asking);
      answer.hidden = !asking;
      if (asking) {
        const quit = right.querySelector('[data-key="quit"]').getBoundingClientRect();
        const whole = pad.getBoundingClientRect();
        answer.classList.toggle('quit-left', quit.left + quit.width / 2 < whole.left + whole.width / 2);
      }
      for (const b of answer.children) b.disabled = !asking;
      if (p !== Phase.Drawing) KP.marks.hideHint();
    },
    // The pen's colour as the program has it (1..15), or none (-1: erase mode): marked in the
    // palette.
    colourChanged(colour) {
      colourButtons.forEach((b, i) => {
        if (i + 1 === colour) b.setAttribute('aria-current', 'true');
        else b.removeAttribute('aria-current');
      });
    },
    // The pen colours in the program's own palette, once it has drawn.
    presented() {
      if (coloured) return;
      const at = _keypaint_picture_palette();
      if (!at) return;
      colourButtons.forEach((b, i) => {
        const c = HEAPU8.subarray(at + (i + 1) * 3, at + (i + 1) * 3 + 3);
        b.style.background = `rgb(${c[0]}, ${c[1]}, ${c[2]})`;
      });
      coloured = true;
    },
    // Sets the pad out for the window's size and says the room it leaves the canvas and the
    // lines under it: upright, a grid under them; lying, a column on each side.
    arrange() {
      const stage = $('stage');
      const width = window.innerWidth;
      const height = window.innerHeight;
      stage.style.height = '';
      stage.style.marginLeft = stage.style.marginRight = '';
      if (pad.hidden) return { width, height };
      const step = Cell + Gap;
      const cellsIn = (side) => side.querySelectorAll('button').length;
      const lying = width > height;
      pad.classList.toggle('lying', lying);
      pad.classList.toggle('upright', !lying);
      if (!lying) {
        const columns = Math.max(3, Math.floor((width + Gap) / step));
        pad.style.setProperty('--columns', columns);
        const taken = pad.offsetHeight;
        stage.style.height = (height - taken) + 'px';
        return { width, height: height - taken };
      }
      // As few columns on each side as let its cells fit the height (the cursor pad is three
      // wide and three high).
      const rows = Math.max(3, Math.floor((height + Gap) / step));
      let sides = 0;
      for (const side of [left, right]) {
        const columns = Math.max(side === left ? 3 : 1, Math.ceil(cellsIn(side) / rows));
        side.style.setProperty('--columns', columns);
        sides += side.offsetWidth;
      }
      stage.style.marginLeft = left.offsetWidth + 'px';
      stage.style.marginRight = right.offsetWidth + 'px';
      // Where the quit dialog's answers go: Yes over the left side, No over the right.
      pad.style.setProperty('--left-width', left.offsetWidth + 'px');
      pad.style.setProperty('--right-width', right.offsetWidth + 'px');
      return { width: width - sides, height };
    },
  };
})();
