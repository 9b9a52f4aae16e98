// The history slider under the canvas: a range over every key of the session, which shows the
// picture at that moment over the canvas, live as it is dragged (one moment a display frame,
// made by the program from the checkpoints undo uses), and says the moment in the state line's
// place (the pen's state is not what the canvas shows then) and to a screen reader. "Draw from here" keeps the keys up to the moment as a new session and opens
// it; the session drawn here stays kept whole. Letting go anywhere else puts the picture back.
'use strict';

KP.history = (function () {
  const Width = 640;
  const Height = 480;
  const SayAfterMs = 300;  // the moment is said once the slider rests
  const $ = (id) => document.getElementById(id);
  const bar = $('history-bar');
  const slider = $('history');
  const moment = $('history-moment');
  const stateLine = $('state-line');
  const drawFrom = $('draw-from');
  const view = $('moment-view');
  const context = view.getContext('2d', { alpha: false });
  const NotDrawn = 'A new picture could not be drawn from that moment.';
  const AsItStands = slider.getAttribute('aria-valuetext');  // the slider's words while not held

  let last = -1;  // the last moment while the slider is held; -1: it is not
  let framePending = false;
  let pressed = false;  // a pointer is down on the bar (a tap on "Draw from here" takes no focus in every browser)
  let sayTimer = 0;

  const words = (at) => `key ${at.toLocaleString('en-US')} of ${last.toLocaleString('en-US')}`;

  // The moments as the session stands now, when the slider is first touched.
  function begin() {
    if (last >= 0) return true;
    if (typeof _keypaint_history_begin !== 'function') return false;
    last = _keypaint_history_begin();
    if (last < 0) return false;
    slider.max = String(last);
    slider.value = String(last);
    drawFrom.disabled = false;
    tell(last);
    return true;
  }
  function tell(at) {
    const text = words(at);
    slider.setAttribute('aria-valuetext', text);
    moment.textContent = text;
    stateLine.classList.add('moment');
    clearTimeout(sayTimer);
    sayTimer = setTimeout(() => KP.say(text), SayAfterMs);
  }
  function show() {
    framePending = false;
    if (last < 0) return;
    const at = Number(slider.value);
    const pixels = _keypaint_history_show(at);
    if (!pixels) return;
    context.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, Width * Height * 4),
      Width, Height), 0, 0);
    view.hidden = false;
    KP.overlayOpen = true;  // a gamepad draws nothing beneath the moment shown
    if (KP.test) KP.test.moment = at;
  }
  // The picture back as it was, and the slider at the end again.
  function end() {
    if (last < 0) return;
    last = -1;
    if (!view.hidden) KP.overlayOpen = false;
    view.hidden = true;
    _keypaint_history_end();
    clearTimeout(sayTimer);
    moment.textContent = '';
    stateLine.classList.remove('moment');
    slider.setAttribute('aria-valuetext', AsItStands);
    slider.value = slider.max;
    drawFrom.disabled = true;
    if (KP.test) KP.test.moment = null;
  }

  slider.addEventListener('pointerdown', begin, true);
  slider.addEventListener('focus', begin);
  slider.addEventListener('input', () => {
    if (!begin()) return;
    tell(Number(slider.value));
    if (framePending) return;
    framePending = true;
    requestAnimationFrame(show);
  });
  slider.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape') return;
    e.preventDefault();
    end();
    $('screen').focus();
  });
  // A touch or a click anywhere else, or the keyboard going elsewhere, lets go.
  bar.addEventListener('focusout', (e) => { if (!pressed && !bar.contains(e.relatedTarget)) end(); });
  document.addEventListener('pointerdown', (e) => {
    pressed = bar.contains(e.target);
    if (!pressed) end();
  }, true);
  document.addEventListener('pointerup', () => setTimeout(() => { pressed = false; }), true);

  drawFrom.addEventListener('click', async (e) => {
    e.preventDefault();
    if (last < 0) return;
    const at = Number(slider.value);
    const started = KP.store.current().started;
    const text = UTF8ToString(_keypaint_history_keys(at, started));
    const record = _keypaint_history_record(at);
    const history = record ? HEAPU8.slice(record, record + _keypaint_history_record_size()) : null;
    const from = { started, at, last };
    end();
    try {
      const id = await KP.store.add(text, history, from);
      if (id) {
        KP.reopen(id);
        return;
      }
      // Where nothing can be kept, the new picture opens from a link, as a shared one does.
      location.hash = '#' + await KP.store.makeLink(text);
    } catch (error) {
      KP.note(NotDrawn);
    }
  });

  return {
    opened() { bar.hidden = false; },
    closed() {
      end();
      bar.hidden = true;
    },
  };
})();
