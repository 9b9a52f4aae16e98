// The page's side of the web device, put in front of the program's generated keypaint.js: the
// canvas and its scaling (around the touch pad, touch_pad.js), the key handler, the speaker, the text lines of a program that could
// not start, the line of notes, "Save picture", and the test hook. The program's C++ calls into
// the object KP; announce.js adds the status line and what a screen reader hears, store.js and
// controls.js the kept sessions and the other controls.
'use strict';

var KP = (function () {
  const Width = 640;
  const Height = 480;
  const DataFiles = ['vga.drv', 'triplex.jhf', 'small.jhf', 'sans.jhf', 'gothic.jhf'];
  const ToneGain = 0.12;
  // A running AudioContext costs a few percent of a core even in silence: after this long with
  // no tone and no key it is suspended, and a key or a tone wakes it.
  const QuietMs = 2000;

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const params = new URLSearchParams(location.search);

  // The data files are fetched at once, beside the program's own download; a file that is
  // missing is simply not there, and the program says what it says without it.
  const dataLoaded = Promise.all(DataFiles.map((name) =>
    fetch(name).then((r) => (r.ok ? r.arrayBuffer() : null), () => null)));

  let audio = null;
  let speaker = null;  // the gain every tone goes through
  let oscillator = null;
  let toneStartAudio = 0;
  let toneStartMs = 0;
  let quietTimer = 0;
  let audioAllowed = false;  // the context has run: autoplay lets the page sound
  function wakeAudio() {
    if (!audio) return;
    if (audio.state === 'suspended') audio.resume().catch(() => {});
    clearTimeout(quietTimer);
    quietTimer = setTimeout(() => {
      if (audio && !oscillator && audio.state === 'running') audio.suspend();
    }, QuietMs);
  }
  // Where autoplay is not allowed yet the context starts suspended; the first key resumes it.
  function makeAudio() {
    if (audio || canvas.hidden) return;
    try {
      audio = new AudioContext({ latencyHint: 'interactive' });
      const seeRunning = () => { if (audio && audio.state === 'running') audioAllowed = true; };
      audio.onstatechange = seeRunning;
      speaker = audio.createGain();
      speaker.gain.value = ToneGain;
      speaker.connect(audio.destination);
      seeRunning();
      wakeAudio();
    } catch (e) {
      audio = null;
    }
  }
  let picture = null;  // the ImageData over the program's RGBA picture
  let picturePointer = 0;
  let wakeKey = null;
  let wakeDelay = null;
  const notes = new Set();
  const channel = new MessageChannel();
  const yieldQueue = [];
  channel.port1.onmessage = () => { const r = yieldQueue.shift(); if (r) r(); };

  const kp = {
    // Filled only with ?test in the address: what the program read, when it sounded, when the
    // canvas was drawn, how long each delay took, whether it ended, whether it waits for a key,
    // the notes said; `hold` keeps keys back and finish(ms) lets them through and stops the run where
    // keypaint-replay's would.
    test: params.has('test') ? {
      bytes: [], tones: [], presents: [], delays: [], notes: [], ended: null, stopped: false,
      waiting: false, hold: params.has('hold'), stopMs: -1,
      audioState: () => (audio ? audio.state : 'none'),
      delay(asked, took) { if (this.delays.length < 1000) this.delays.push({ asked, took, end: performance.now() }); },
      finish(ms) { this.hold = false; this.stopMs = ms; kp.wake(); },
    } : null,

    open() {
      layOut(false);
      canvas.focus();
      showFocusHint();
      // Made as soon as the splash is on the canvas, not at the first tone: a context made late
      // starts late and stretches the first beep. Not before the splash either: making one
      // takes the page's thread tens of milliseconds on a first visit.
      setTimeout(makeAudio, 0);
    },

    close() {
      document.body.classList.remove('opening');
      canvas.hidden = true;
      $('controls').hidden = true;
      $('hint').hidden = true;
      if (kp.pad) kp.pad.closed();
      if (kp.history) kp.history.closed();
      fit();
      clearTimeout(quietTimer);
      if (audio) audio.close();
      audio = null;
      speaker = null;
      oscillator = null;
    },

    // Puts rows y .. y + rows - 1 of the picture (RGBA at `pointer`) on the canvas. The view of
    // the program's memory is made again only when that memory has grown (a new buffer).
    present(pointer, y, rows) {
      if (!picture || picture.data.buffer !== HEAPU8.buffer || picturePointer !== pointer) {
        const rgba = new Uint8ClampedArray(HEAPU8.buffer, pointer, Width * Height * 4);
        picture = new ImageData(rgba, Width, Height);
        picturePointer = pointer;
      }
      context.putImageData(picture, 0, 0, 0, y, Width, rows);
    },
    // Calls the program back once, just before the browser draws its first frame after `afterMs`.
    presentAtFrame(afterMs) {
      const atFrame = () => requestAnimationFrame(() => _keypaint_present_frame());
      if (afterMs > 0) setTimeout(atFrame, afterMs);
      else atFrame();
    },
    // The picture on the canvas is new (after one or more present calls).
    presented() {
      if (kp.test && kp.test.presents.length < 1000) kp.test.presents.push(performance.now());
      if (kp.store) kp.store.pictureChanged();
      if (kp.pad) kp.pad.presented();
    },

    // A tone sounds for as long as the program lets it, to the sample on the audio clock. A
    // context that was asleep starts it once it is awake (its clock stood still meanwhile), a
    // little late but as long as it should be. Where autoplay is still blocked, it is silent.
    tone(hertz) {
      const record = kp.test ? { t: performance.now(), hz: hertz } : null;
      if (record) {
        kp.test.tones.push(record);
        // A test waits for this line rather than asking the page, since a question from a test
        // counts as the user's gesture, which lets the page sound.
        console.debug('keypaint-test: tone ' + hertz);
      }
      if (!audio || !audioAllowed) return;
      wakeAudio();
      if (hertz > 0) {
        if (oscillator) {
          oscillator.frequency.setValueAtTime(hertz, audio.currentTime);
          return;
        }
        oscillator = audio.createOscillator();
        oscillator.type = 'square';
        oscillator.frequency.value = hertz;
        oscillator.connect(speaker);
        toneStartAudio = audio.currentTime;
        oscillator.start(toneStartAudio);
        // Timed from here: setting up the nodes can take milliseconds of its own.
        toneStartMs = performance.now();
        if (record) record.t = toneStartMs;
      } else if (oscillator) {
        const end = toneStartAudio + (performance.now() - toneStartMs) / 1000;
        oscillator.stop(end);
        if (record) record.audioLength = (end - toneStartAudio) * 1000;
        oscillator = null;
      }
    },

    // One line under the canvas, said once: what the page could not do.
    note(line) {
      if (notes.has(line)) return;
      notes.add(line);
      $('note').textContent = [...notes].join(' ');
      if (kp.test) kp.test.notes.push(line);
    },
    // A note that held only for a while (storage that failed and works again) goes away.
    unnote(line) {
      if (!notes.delete(line)) return;
      $('note').textContent = [...notes].join(' ');
    },

    // A long replay of a kept session or a link (or of the session for its time-lapse, while
    // `making` says so) is under way (`percent` done; < 0: it is over), and has lasted long
    // enough to say so under the canvas (`line`). The canvas is shown from its start, before
    // the program opens on the picture, so that keys typed meanwhile go to the program, which
    // keeps them for after the replay.
    replaying(percent, line) {
      const progress = $('progress');
      if (percent < 0) {
        progress.textContent = '';
        return;
      }
      if (canvas.hidden) layOut(true);
      if (line) progress.textContent = `${kp.making || 'Opening the picture…'} ${percent} %`;
    },
    making: null,

    // Keys go to the program only while nothing else on the page has the keyboard (a
    // control, the share field, the list of pictures, the time-lapse being played).
    keysForProgram() {
      const focus = document.activeElement;
      return !canvas.hidden && !kp.overlayOpen && (focus === canvas || focus === document.body || focus === null);
    },
    overlayOpen: false,

    print(line) {
      $('terminal').textContent += line + '\n';
      console.log(line);
    },

    // Where the program is, for the touch pad, as the screen shows it (ProgramPhase: 0 starting
    // or the splash, 1 drawing, 2 the help window, 3 the quit dialog): told at the device's
    // waits with announce.js's KP.phase, never during a replay, whose keys typed meanwhile are
    // read after it. Null until the splash or a replayed session is shown.
    padPhase(phase) {
      kp.programPhase = phase;
      if (kp.pad) kp.pad.phaseChanged(phase);
    },
    programPhase: null,

    ended(code) {
      $('ended').hidden = false;
      if (kp.programEnded) kp.programEnded();
      if (kp.test) kp.test.ended = code;
    },

    waitKey() {
      if (kp.test) kp.test.waiting = true;
      return new Promise((resolve) => { wakeKey = resolve; });
    },

    wake() {
      const w = wakeKey;
      wakeKey = null;
      if (kp.test) kp.test.waiting = false;
      if (w) w();
    },

    // A delay of the program's, which wakeDelay ends early (the room's past has come, which is
    // replayed in virtual time).
    delay(ms) {
      return new Promise((resolve) => {
        const timer = setTimeout(() => { wakeDelay = null; resolve(); }, ms);
        wakeDelay = () => { clearTimeout(timer); wakeDelay = null; resolve(); };
      });
    },
    wakeDelay() {
      if (wakeDelay) wakeDelay();
    },

    // One trip through the browser's task queue without a timer's 4 ms clamp: input and
    // drawing get their turn.
    yieldOnce() {
      return new Promise((resolve) => { yieldQueue.push(resolve); channel.port2.postMessage(0); });
    },

    dataFiles: DataFiles,
    dataLoaded,
  };

  // The canvas in the room the touch pad leaves (all of the window without it), less the lines
  // under it as they wrap there. It takes the largest whole number of device pixels per picture
  // pixel that shows every picture pixel at least one CSS pixel wide: crisp at any zoom and on
  // any display. Where none fits (a phone, a narrow window), it takes the largest size of 4k by
  // 3k device pixels that fits, which keeps the canvas's edges on whole device pixels, and the
  // browser scales the picture by nearest neighbour (image-rendering: pixelated), so its pixels
  // stay sharp, some a device pixel wider than others.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = kp.pad ? kp.pad.arrange() : { width: window.innerWidth, height: window.innerHeight };
    const frame = $('frame');
    let under = 0;
    for (const line of $('stage').children) {
      if (line === frame) continue;
      const style = getComputedStyle(line);
      // What is out of the flow (the heading and the words kept for a screen reader alone)
      // takes no room.
      if (style.position === 'absolute' || style.position === 'fixed') continue;
      under += line.offsetHeight + parseFloat(style.marginTop) + parseFloat(style.marginBottom);
    }
    const across = room.width * ratio;
    const down = Math.max(0, room.height - under) * ratio;
    const whole = Math.floor(Math.min(across / Width, down / Height));
    let deviceWidth = Width * whole;
    let deviceHeight = Height * whole;
    if (whole < Math.ceil(ratio - 1e-9)) {
      const k = Math.max(1, Math.floor(Math.min(across / 4, down / 3)));
      deviceWidth = 4 * k;
      deviceHeight = 3 * k;
    }
    canvas.style.width = (deviceWidth / ratio) + 'px';
    canvas.style.height = (deviceHeight / ratio) + 'px';
    // While the program opens, the replay's line lies over the controls' place, which they keep
    // unseen, and so takes no room of its own that it would give back when the program opens.
    const progress = $('progress');
    const bar = $('bar');
    const over = document.body.classList.contains('opening');
    progress.style.top = over ? bar.offsetTop + 'px' : '';
    progress.style.left = over ? bar.offsetLeft + 'px' : '';
    progress.style.width = over ? bar.offsetWidth + 'px' : '';
  }
  kp.fit = fit;

  // The canvas with the controls, the touch pad and the history's slider where they go while
  // the program runs. A long replay shows the canvas before the program opens on it (`opening`):
  // the rest is laid out already but unseen, so that nothing moves when the program opens, and
  // a finger aimed at the canvas meanwhile lands on it, not on a control that took its place.
  function layOut(opening) {
    document.body.classList.toggle('opening', opening);
    canvas.hidden = false;
    $('controls').hidden = false;
    if (kp.showPlay) kp.showPlay();
    if (kp.pad) kp.pad.opened();
    if (kp.history) kp.history.opened();
    fit();
  }
  window.addEventListener('resize', fit);
  // A line under the canvas that grows or shrinks (a note, the share box, the controls wrapping
  // otherwise) changes the room left; the canvas is fitted again before the next frame.
  let fitPending = false;
  const fitSoon = () => {
    if (fitPending) return;
    fitPending = true;
    requestAnimationFrame(() => { fitPending = false; fit(); });
  };
  if (window.ResizeObserver) {
    const lines = new ResizeObserver(fitSoon);
    for (const line of $('stage').children) if (line !== $('frame')) lines.observe(line);
  }

  function showFocusHint() {
    $('hint').hidden = canvas.hidden || document.hasFocus();
  }
  window.addEventListener('focus', showFocusHint);
  window.addEventListener('blur', showFocusHint);
  canvas.addEventListener('mousedown', () => canvas.focus());

  const Flags = { shift: 1, ctrl: 2, alt: 4, meta: 8, altGraph: 16, numLock: 32, capsLock: 64, repeat: 128 };
  kp.keyFlags = Flags;
  // One key event, as its code (the key's place), its key (what it types or names) and the
  // Flags held, to the program: the keyboard's handler and the touch pad both type this way,
  // so the journal, undo and the links cannot tell them apart. True when the browser's own
  // meaning of the key must not happen.
  kp.typeKey = (code, key, flags) => {
    wakeAudio();  // the first key is what lets the page make sound at all
    // Exports are called directly: emscripten's ccall would wait for the suspended program.
    stringToUTF8(code || '', _keypaint_key_text(0), 64);
    stringToUTF8(key || '', _keypaint_key_text(1), 64);
    const answer = _keypaint_key_down(flags);
    if (answer & 2) savePicture();
    if (answer & 4 && kp.showPictures) kp.showPictures();
    kp.wake();
    return (answer & 1) !== 0;
  };
  window.addEventListener('keydown', (e) => {
    // Before the program opens and after it ends, keys are the browser's; keys typed into the
    // page's controls are theirs.
    if (!kp.keysForProgram()) return;
    const flags = (e.shiftKey ? Flags.shift : 0) | (e.ctrlKey ? Flags.ctrl : 0) |
      (e.altKey ? Flags.alt : 0) | (e.metaKey ? Flags.meta : 0) |
      (e.getModifierState('AltGraph') ? Flags.altGraph : 0) |
      (e.getModifierState('NumLock') ? Flags.numLock : 0) |
      (e.getModifierState('CapsLock') ? Flags.capsLock : 0) | (e.repeat ? Flags.repeat : 0);
    if (kp.typeKey(e.code, e.key, flags)) e.preventDefault();
  }, true);
  // Alt's release is what opens the menu bar in some browsers.
  window.addEventListener('keyup', (e) => {
    if (kp.keysForProgram() && (e.code === 'AltLeft' || e.code === 'AltRight')) e.preventDefault();
  }, true);

  // "Save picture" and Print Screen: the picture as the window saves it, a PNG of 4 bits a
  // pixel with the 16 colours as shown, compressed by the browser's own deflate, with the
  // session's keys beside the pixels (opened_picture.js makes their chunk).
  const crcTable = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 255] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }
  function chunk(type, data) {
    const out = new Uint8Array(12 + data.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
    out.set(data, 8);
    view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
    return out;
  }
  kp.pngChunk = chunk;
  kp.crc32 = crc32;
  async function encodePng(indices, palette, keys) {
    const rowBytes = Width / 2;
    const raw = new Uint8Array(Height * (rowBytes + 1));
    for (let y = 0; y < Height; y++) {
      const at = y * (rowBytes + 1);  // filter byte 0: none
      for (let x = 0; x < Width; x += 2) {
        raw[at + 1 + x / 2] = (indices[y * Width + x] << 4) | indices[y * Width + x + 1];
      }
    }
    const deflated = new Uint8Array(await new Response(
      new Blob([raw]).stream().pipeThrough(new CompressionStream('deflate'))).arrayBuffer());
    const header = new Uint8Array(13);
    const view = new DataView(header.buffer);
    view.setUint32(0, Width);
    view.setUint32(4, Height);
    header.set([4, 3, 0, 0, 0], 8);  // 4 bits, palette, deflate, no filtering, no interlace
    const signature = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
    return new Blob([signature, chunk('IHDR', header), chunk('PLTE', palette),
      ...(keys ? [await kp.keysChunk(keys)] : []),
      chunk('IDAT', deflated), chunk('IEND', new Uint8Array(0))], { type: 'image/png' });
  }
  function two(n) { return String(n).padStart(2, '0'); }
  // keypaint-YYYY-MM-DD-HHMMSS.EXT, in local time, for what the page saves now.
  kp.fileName = (ext) => {
    const d = new Date();
    return `keypaint-${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}-` +
      `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}.${ext}`;
  };
  kp.download = (blob, name) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  };
  async function savePicture() {
    const pixels = _keypaint_picture_pixels();
    const colours = _keypaint_picture_palette();
    if (!pixels || !colours) return;
    // Copied at once: the program goes on drawing while the browser compresses.
    const indices = HEAPU8.slice(pixels, pixels + Width * Height);
    const palette = HEAPU8.slice(colours, colours + 48);
    const keys = kp.pictureKeys ? kp.pictureKeys() : null;  // the keys of those pixels
    kp.download(await encodePng(indices, palette, keys), kp.fileName('png'));
  }
  $('save').addEventListener('click', (e) => {
    e.preventDefault();
    savePicture();
    canvas.focus();
  });

  return kp;
})();

Module.preRun = Module.preRun || [];
Module.preRun.push(() => {
  addRunDependency('keypaint-data');
  KP.dataLoaded.then((files) => {
    KP.dataFiles.forEach((name, i) => {
      if (files[i]) FS.writeFile(name, new Uint8Array(files[i]));  // into the current folder
    });
    removeRunDependency('keypaint-data');
  });
});
Module.onAbort = (what) => KP.print('keypaint stopped: ' + what);

// The page's files are kept for the next visit, offline too (sw.js, written by the build).
if ('serviceWorker' in navigator) {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).catch(() => {});
  });
}
