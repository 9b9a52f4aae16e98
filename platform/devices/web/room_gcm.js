// AES-256-GCM decryption for the late joiner's workers (room_worker.js), in plain JavaScript:
// the browser's WebCrypto opens one message at a time for all of a page's workers together, so
// that four workers opening a room's past were no faster than one. This opens a message in the
// worker's own thread, a few microseconds each. It answers exactly as WebCrypto's AES-GCM with a
// 12-byte IV and a 16-byte tag: the plaintext when the tag is the message's, else null.
'use strict';

var KPRoomGcm = (function () {
  // The S-box, from each byte's inverse in GF(2^8) and the affine map; and the rounds' tables.
  const Sbox = new Uint8Array(256);
  const T = [new Uint32Array(256), new Uint32Array(256), new Uint32Array(256), new Uint32Array(256)];
  const times = (a, b) => {
    let p = 0;
    for (; b; b >>= 1) {
      if (b & 1) p ^= a;
      a = (a << 1) ^ (a & 0x80 ? 0x11b : 0);
    }
    return p;
  };
  const rotl8 = (x, n) => ((x << n) | (x >> (8 - n))) & 255;
  for (let x = 0; x < 256; x++) {
    let inverse = 0;
    for (let y = 1; y < 256 && x; y++) {
      if (times(x, y) === 1) {
        inverse = y;
        break;
      }
    }
    Sbox[x] = inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2) ^ rotl8(inverse, 3) ^ rotl8(inverse, 4) ^ 0x63;
  }
  for (let x = 0; x < 256; x++) {
    const s = Sbox[x];
    const word = ((times(s, 2) << 24) | (s << 16) | (s << 8) | times(s, 3)) >>> 0;
    for (let t = 0; t < 4; t++) T[t][x] = ((word >>> (8 * t)) | (word << (32 - 8 * t))) >>> 0;
  }
  const [T0, T1, T2, T3] = T;

  // The 60 words of an AES-256 key's rounds.
  function expand(key) {
    const w = new Uint32Array(60);
    for (let i = 0; i < 8; i++) w[i] = (key[4 * i] << 24) | (key[4 * i + 1] << 16) | (key[4 * i + 2] << 8) | key[4 * i + 3];
    const sub = (t) => (Sbox[t >>> 24] << 24) | (Sbox[(t >>> 16) & 255] << 16) | (Sbox[(t >>> 8) & 255] << 8) | Sbox[t & 255];
    let rcon = 1;
    for (let i = 8; i < 60; i++) {
      let t = w[i - 1];
      if (i % 8 === 0) {
        t = sub((t << 8) | (t >>> 24)) ^ (rcon << 24);
        rcon = times(rcon, 2);
      } else if (i % 8 === 4) {
        t = sub(t);
      }
      w[i] = w[i - 8] ^ t;
    }
    return w;
  }

  // One block (four big-endian words) through the cipher, into `out`.
  function encrypt(w, s0, s1, s2, s3, out) {
    s0 ^= w[0];
    s1 ^= w[1];
    s2 ^= w[2];
    s3 ^= w[3];
    for (let r = 4; r < 56; r += 4) {
      const t0 = T0[s0 >>> 24] ^ T1[(s1 >>> 16) & 255] ^ T2[(s2 >>> 8) & 255] ^ T3[s3 & 255] ^ w[r];
      const t1 = T0[s1 >>> 24] ^ T1[(s2 >>> 16) & 255] ^ T2[(s3 >>> 8) & 255] ^ T3[s0 & 255] ^ w[r + 1];
      const t2 = T0[s2 >>> 24] ^ T1[(s3 >>> 16) & 255] ^ T2[(s0 >>> 8) & 255] ^ T3[s1 & 255] ^ w[r + 2];
      const t3 = T0[s3 >>> 24] ^ T1[(s0 >>> 16) & 255] ^ T2[(s1 >>> 8) & 255] ^ T3[s2 & 255] ^ w[r + 3];
      s0 = t0;
      s1 = t1;
      s2 = t2;
      s3 = t3;
    }
    const last = (a, b, c, d, k) =>
      ((Sbox[a >>> 24] << 24) | (Sbox[(b >>> 16) & 255] << 16) | (Sbox[(c >>> 8) & 255] << 8) | Sbox[d & 255]) ^ k;
    out[0] = last(s0, s1, s2, s3, w[56]);
    out[1] = last(s1, s2, s3, s0, w[57]);
    out[2] = last(s2, s3, s0, s1, w[58]);
    out[3] = last(s3, s0, s1, s2, w[59]);
  }

  // y = (y xor x) times h in GCM's field, bit by bit (a message is a few blocks).
  function ghash(y, h, x0, x1, x2, x3) {
    const x = [y[0] ^ x0, y[1] ^ x1, y[2] ^ x2, y[3] ^ x3];
    let z0 = 0;
    let z1 = 0;
    let z2 = 0;
    let z3 = 0;
    let v0 = h[0];
    let v1 = h[1];
    let v2 = h[2];
    let v3 = h[3];
    for (let i = 0; i < 128; i++) {
      if ((x[i >>> 5] >>> (31 - (i & 31))) & 1) {
        z0 ^= v0;
        z1 ^= v1;
        z2 ^= v2;
        z3 ^= v3;
      }
      const carry = v3 & 1;
      v3 = (v3 >>> 1) | (v2 << 31);
      v2 = (v2 >>> 1) | (v1 << 31);
      v1 = (v1 >>> 1) | (v0 << 31);
      v0 = (v0 >>> 1) ^ (carry ? 0xe1000000 : 0);
    }
    y[0] = z0;
    y[1] = z1;
    y[2] = z2;
    y[3] = z3;
  }

  // The big-endian word at `at` of `bytes`, zeros past `end`.
  function word(bytes, at, end) {
    let v = 0;
    for (let i = 0; i < 4; i++) v = (v << 8) | (at + i < end ? bytes[at + i] : 0);
    return v;
  }
  function absorb(y, h, bytes, from, end) {
    for (let at = from; at < end; at += 16) ghash(y, h, word(bytes, at, end), word(bytes, at + 4, end), word(bytes, at + 8, end), word(bytes, at + 12, end));
  }

  // open(iv, sealed) for the 32-byte key and the additional data: `sealed` is the ciphertext
  // and its 16-byte tag.
  function opener(key, aad) {
    const w = expand(key);
    const h = new Uint32Array(4);
    encrypt(w, 0, 0, 0, 0, h);
    const afterAad = new Uint32Array(4);
    absorb(afterAad, h, aad, 0, aad.length);
    const block = new Uint32Array(4);
    return (iv, sealed) => {
      if (iv.length !== 12 || sealed.length < 16) return null;
      const length = sealed.length - 16;
      const n0 = word(iv, 0, 12);
      const n1 = word(iv, 4, 12);
      const n2 = word(iv, 8, 12);
      const y = afterAad.slice();
      absorb(y, h, sealed, 0, length);
      const bits = length * 8;
      ghash(y, h, 0, aad.length * 8, Math.floor(bits / 0x100000000), bits >>> 0);
      encrypt(w, n0, n1, n2, 1, block);
      let differ = 0;
      for (let i = 0; i < 16; i++) differ |= sealed[length + i] ^ ((((block[i >>> 2] ^ y[i >>> 2]) >>> (24 - 8 * (i & 3))) & 255));
      if (differ !== 0) return null;
      const plain = new Uint8Array(length);
      for (let at = 0, counter = 2; at < length; at += 16, counter++) {
        encrypt(w, n0, n1, n2, counter, block);
        for (let i = 0; i < 16 && at + i < length; i++) plain[at + i] = sealed[at + i] ^ ((block[i >>> 2] >>> (24 - 8 * (i & 3))) & 255);
      }
      return plain;
    };
  }

  return { opener };
})();
