// A picture's own keys on the page: the chunk "Save picture" writes them in (the text the
// program gives, the same as the window's F12 writes), and Open… and a PNG dropped on the page,
// which open a picture saved in the window or here as a new session, with its undo. A PNG is
// outside input: it is read whole but never beyond MostFileBytes, every chunk's CRC is checked,
// the keys' chunk is taken up to MostChunkBytes and unpacked up to MostKeysBytes, and what it
// holds is handed to the program as the text of a key script, which checks that it gives the
// picture's pixels before anything opens.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const Keyword = 'keypaint keys';  // the zTXt keyword, as platform/files/png_keys.h has it
  const MostFileBytes = 32 << 20;
  const MostChunkBytes = 4 << 20;
  const MostKeysBytes = 16 << 20;
  const Signature = [137, 80, 78, 71, 13, 10, 26, 10];
  const Width = 640;
  const Height = 480;
  const Files = { name: '/picture.name', error: '/picture.error', keysError: '/picture.why',
    keys: '/picture.keys', rgba: '/picture.rgba' };  // as opened_picture.h names them
  const Checking = 'Opening the picture…';
  const NotYet = 'A picture can be opened once the program has started.';
  const ascii = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
  const nothing = () => ({ width: 0, height: 0, rgba: new Uint8Array(0) });
  const forget = () => {
    for (const path of Object.values(Files)) if (FS.analyzePath(path).exists) FS.unlink(path);
  };

  // Save picture: the session's keys, read at once beside the pixels (null: none), and their
  // chunk.
  KP.pictureKeys = () => {
    if (typeof _keypaint_picture_keys !== 'function') return null;
    const size = _keypaint_picture_keys();
    if (size <= 0) return null;
    const at = _keypaint_picture_keys_text();
    return HEAPU8.slice(at, at + size);
  };
  KP.keysChunk = async (keys) => {
    const packed = await KP.store.piped(keys, new CompressionStream('deflate'), Infinity);
    const data = new Uint8Array(Keyword.length + 2 + packed.length);
    data.set(ascii(Keyword));  // then the keyword's NUL and method 0, deflate
    data.set(packed, Keyword.length + 2);
    return KP.pngChunk('zTXt', data);
  };

  // The keys' chunk in `data` (a zTXt chunk's), unpacked, or why it is refused.
  async function takeKeys(data, read) {
    if (data.length > MostChunkBytes) {
      read.keysError = 'they take more than 4 MiB in it';
      return;
    }
    if (data[Keyword.length + 1] !== 0) {
      read.keysError = 'they are packed in a way PNG does not define';
      return;
    }
    try {
      read.keys = await KP.store.piped(data.subarray(Keyword.length + 2), new DecompressionStream('deflate'),
        MostKeysBytes);
      if (read.keys === null) read.keysError = 'they unpack to more than 16 MiB';
    } catch (e) {
      read.keys = null;
      read.keysError = 'they cannot be unpacked: the chunk is broken';
    }
  }

  // The chunks of a PNG's bytes: what the program is to be told of them.
  async function readChunks(bytes) {
    const read = { error: '', keysError: '', keys: null };
    if (bytes.length < 8 || Signature.some((b, i) => bytes[i] !== b)) {
      read.error = 'it is not a PNG picture';
      return read;
    }
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let seen = false;
    for (let at = 8; ;) {
      if (bytes.length - at < 12 || view.getUint32(at) > bytes.length - at - 12) {
        read.error = 'it is a broken PNG: the file ends early';
        return read;
      }
      const length = view.getUint32(at);
      const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
      if (KP.crc32(bytes.subarray(at + 4, at + 8 + length)) !== view.getUint32(at + 8 + length)) {
        read.error = `it is a broken PNG: ${type}: CRC error`;
        return read;
      }
      const data = bytes.subarray(at + 8, at + 8 + length);
      at += 12 + length;
      if (type === 'IEND') return read;
      if (type !== 'zTXt' || seen || length < Keyword.length + 2 || data[Keyword.length] !== 0 ||
          String.fromCharCode(...data.subarray(0, Keyword.length)) !== Keyword) continue;
      seen = true;
      await takeKeys(data, read);
    }
  }

  // The picture's pixels as RGBA, as the browser decodes them (no colour management), or null.
  async function decode(file) {
    try {
      const image = await createImageBitmap(file, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d', { willReadFrequently: true });
      context.drawImage(image, 0, 0);
      const size = { width: image.width, height: image.height, rgba: new Uint8Array(0) };
      image.close();
      if (size.width === Width && size.height === Height) {
        size.rgba = new Uint8Array(context.getImageData(0, 0, Width, Height).data.buffer);
      }
      return size;
    } catch (e) {
      return null;
    }
  }

  let opening = false;
  function say(line) {
    $('progress').textContent = '';
    KP.note(line);
    if (KP.test) KP.test.pictureNote = line;
  }

  // The program has checked the picture: it opens as a new kept session, on which this tab
  // reloads as Pictures' Open does (as a link where nothing can be kept), or the page says why
  // not.
  async function checked(error, history, keys) {
    opening = false;
    forget();
    if (error) {
      say(error);
      return;
    }
    const text = KP.store.toText(keys);
    if (!KP.store.safeToLeave() && !confirm(KP.store.leaveQuestion)) return;
    const id = await KP.store.add(text, history).catch(() => null);
    if (id) {
      KP.store.tabSet(KP.store.tabSession, id);
      KP.store.stripHash();
      location.reload();
    } else {
      location.hash = '#' + await KP.store.makeLink(text);
    }
  }

  // Opens the PNG `file`: what the page reads of it goes into the program's files
  // (opened_picture.h), and the program checks it at its next wait.
  async function open(file) {
    if (opening) return;
    if (typeof _keypaint_open_picture !== 'function' || $('screen').hidden || !$('ended').hidden) {
      say(NotYet);
      return;
    }
    opening = true;
    $('progress').textContent = Checking;
    forget();
    let read = { error: `it is larger than ${MostFileBytes >> 20} MiB`, keysError: '', keys: null };
    let pixels = nothing();
    if (file.size <= MostFileBytes) {
      read = await readChunks(new Uint8Array(await file.arrayBuffer()));
      if (!read.error) pixels = await decode(file);
      if (!pixels) {
        read.error = 'it is a broken PNG: the browser cannot read its pixels';
        pixels = nothing();
      }
    }
    FS.writeFile(Files.name, file.name);
    if (read.error) FS.writeFile(Files.error, read.error);
    if (read.keysError) FS.writeFile(Files.keysError, read.keysError);
    if (read.keys) FS.writeFile(Files.keys, read.keys);
    FS.writeFile(Files.rgba, pixels.rgba);
    // Told from the program's own stack: the rest is done once it has been left.
    KP.pictureChecked = (error, history) => setTimeout(() => checked(error, history, read.keys), 0);
    _keypaint_open_picture(pixels.width, pixels.height);
    KP.wake();
  }

  const chooser = $('open-file');
  $('open').addEventListener('click', (e) => {
    e.preventDefault();
    chooser.click();
  });
  // Emptied once read, so that the same file chosen again (after it was refused) is read again.
  chooser.addEventListener('change', () => {
    const file = chooser.files[0];
    chooser.value = '';
    if (file) open(file);
    $('screen').focus();
  });
  const hasFiles = (e) => e.dataTransfer && [...e.dataTransfer.types].includes('Files');
  window.addEventListener('dragover', (e) => {
    if (!hasFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
  });
  window.addEventListener('drop', (e) => {
    if (!hasFiles(e)) return;
    e.preventDefault();
    if (e.dataTransfer.files.length) open(e.dataTransfer.files[0]);
  });
})();
