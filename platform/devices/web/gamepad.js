// The page's gamepads: while a pad of the standard layout is plugged in and the tab is shown with
// the focus (as the keyboard types only then), its buttons and axes are read once a display
// frame and handed to the program's mapper (keypaint_pad), which queues the keys they stand for.
// No pad, a hidden tab or a window without the focus costs nothing: no frame is asked for. A pad
// of another layout is left alone.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const LeftTrigger = 6;
  const RightTrigger = 7;
  const plugged = new Set();  // the numbers of the standard pads plugged in
  let frame = 0;
  let released = true;  // the program holds no pad's key down

  const standard = (pad) => pad && pad.connected && pad.mapping === 'standard';
  // The pads count only while the program runs, no list or box of the page is open over it, and
  // the page is seen and has the keyboard (a control of its own may hold it).
  const awake = () => !document.hidden && document.hasFocus();
  const forProgram = () => !canvas.hidden && !KP.overlayOpen && awake();
  const ready = () => typeof _keypaint_pad === 'function';

  function release() {
    if (released || !ready()) return;
    _keypaint_pads_released();
    released = true;
  }

  function read() {
    frame = 0;
    if (!awake() || plugged.size === 0) {
      release();
      return;
    }
    frame = requestAnimationFrame(read);
    if (!ready()) return;
    if (!forProgram()) {
      release();
      return;
    }
    released = false;
    let typed = 0;
    for (const pad of navigator.getGamepads()) {
      if (!standard(pad) || !plugged.has(pad.index)) continue;
      let pressed = 0;
      pad.buttons.forEach((b, i) => { if (b.pressed && i < 31) pressed |= 1 << i; });
      const value = (i) => (pad.buttons[i] ? pad.buttons[i].value : 0);
      // Exports are called directly: emscripten's ccall would wait for the suspended program.
      typed |= _keypaint_pad(pad.index, pressed, pad.axes[0] || 0, pad.axes[1] || 0,
        value(LeftTrigger), value(RightTrigger));
    }
    if (typed) KP.wake();
  }

  function start() {
    if (!frame && awake() && plugged.size > 0) frame = requestAnimationFrame(read);
  }
  function stop() {
    release();
    if (frame) cancelAnimationFrame(frame);
    frame = 0;
  }

  window.addEventListener('gamepadconnected', (e) => {
    if (!standard(e.gamepad)) return;
    plugged.add(e.gamepad.index);
    start();
  });
  window.addEventListener('gamepaddisconnected', (e) => {
    if (!plugged.delete(e.gamepad.index)) return;
    if (ready()) _keypaint_pad_gone(e.gamepad.index);
    if (plugged.size === 0 && frame) {
      cancelAnimationFrame(frame);
      frame = 0;
    }
  });
  // A hidden tab gets no frames, and a window that another took the keyboard from reads no pad:
  // their held directions stop at once, and type again only once pressed again.
  document.addEventListener('visibilitychange', () => (document.hidden ? stop() : start()));
  window.addEventListener('blur', stop);
  window.addEventListener('focus', start);
})();
