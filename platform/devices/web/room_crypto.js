// A room's links and messages (KPRoomCrypto), with WebCrypto alone: the link's fields, each
// checked as the outside input it is; a stored message sealed with the read key (AES-256-GCM)
// and signed with the drawing key (ECDSA P-256 with SHA-256, the signature's raw r||s); the
// presence messages, sealed but not signed; and the room's running hash. room.js holds the
// rules; this file knows nothing of the page.
'use strict';

var KPRoomCrypto = (function () {
  const subtle = crypto.subtle;
  const Version = 1;
  const PresenceVersion = 2;
  const IvBytes = 12;
  const TagBytes = 16;
  const SignatureBytes = 64;
  const MostMessageBytes = 65536;
  const MostLinkChars = 2048;
  const MostServers = 8;
  const LinkMark = '#r1.';
  const Hex32 = /^[0-9a-f]{32}$/;
  // A server's address: one of the four schemes, a host name, an IPv4 or a bracketed IPv6
  // address, a port, and at most a plain path.
  const ServerUrl = /^(wss?|nats|tls):\/\/([A-Za-z0-9.-]+|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?(\/[A-Za-z0-9._~\/-]*)?$/;

  const encoder = new TextEncoder();
  const strictUtf8 = new TextDecoder('utf-8', { fatal: true });

  function hex(bytes) {
    let s = '';
    for (const b of bytes) s += b.toString(16).padStart(2, '0');
    return s;
  }
  function randomHex(bytes) {
    return hex(crypto.getRandomValues(new Uint8Array(bytes)));
  }
  function concat(...parts) {
    const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  }

  function toBase64Url(bytes) {
    let s = '';
    for (const b of bytes) s += String.fromCharCode(b);
    return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  // Only the form toBase64Url writes: its alphabet, no padding, no stray bits in the last
  // character (so that one value has one spelling). Null otherwise.
  function fromBase64Url(text) {
    if (typeof text !== 'string' || !/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
    let binary;
    try {
      binary = atob(text.replace(/-/g, '+').replace(/_/g, '/') + '=='.slice(0, (4 - text.length % 4) % 4));
    } catch (e) {
      return null;
    }
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return toBase64Url(bytes) === text ? bytes : null;
  }

  function aadOf(room) {
    return encoder.encode('keypaint room 1 ' + room);
  }

  // The drawing key from its bytes: d||x||y signs and verifies, x||y only verifies. WebCrypto
  // refuses a point off the curve and a private scalar out of range (null then).
  async function importDrawKey(bytes) {
    const jwk = { kty: 'EC', crv: 'P-256', x: toBase64Url(bytes.subarray(bytes.length - 64, bytes.length - 32)),
      y: toBase64Url(bytes.subarray(bytes.length - 32)), ext: true };
    try {
      const verify = await subtle.importKey('jwk', Object.assign({}, jwk, { key_ops: ['verify'] }),
        { name: 'ECDSA', namedCurve: 'P-256' }, false, ['verify']);
      if (bytes.length === 64) return { verify, sign: null };
      const sign = await subtle.importKey('jwk', Object.assign({}, jwk, { d: toBase64Url(bytes.subarray(0, 32)), key_ops: ['sign'] }),
        { name: 'ECDSA', namedCurve: 'P-256' }, false, ['sign']);
      // The scalar must make the point the link gives: a signature of the one verifies with the other.
      const probe = encoder.encode('keypaint room key check');
      const signature = await subtle.sign({ name: 'ECDSA', hash: 'SHA-256' }, sign, probe);
      if (!await subtle.verify({ name: 'ECDSA', hash: 'SHA-256' }, verify, signature, probe)) return null;
      return { verify, sign };
    } catch (e) {
      return null;
    }
  }
  async function importReadKey(bytes) {
    return subtle.importKey('raw', bytes, { name: 'AES-GCM' }, false, ['encrypt', 'decrypt']);
  }

  // The servers' field: its addresses, or null when any is not one.
  function readServers(field) {
    const bytes = fromBase64Url(field);
    if (!bytes || bytes.length === 0) return null;
    let text;
    try {
      text = strictUtf8.decode(bytes);
    } catch (e) {
      return null;
    }
    const urls = text.split(' ');
    if (urls.length > MostServers || !urls.every((u) => ServerUrl.test(u))) return null;
    return urls;
  }

  // A room link (or any text holding one): its fields, checked, with the keys imported, or null.
  async function parseLink(text) {
    if (typeof text !== 'string' || text.length > MostLinkChars) return null;
    const at = text.indexOf(LinkMark);
    if (at < 0) return null;
    const fields = text.slice(at + 1).split('.');
    if (fields.length !== 6) return null;
    const role = fields[1];
    const room = fields[2];
    const readField = fields[3];
    const drawField = fields[4];
    const serverField = fields[5];
    if ((role !== 'd' && role !== 'w') || !Hex32.test(room)) return null;
    const readKey = fromBase64Url(readField);
    const drawKey = fromBase64Url(drawField);
    const servers = readServers(serverField);
    if (!readKey || readKey.length !== 32 || !drawKey || drawKey.length !== (role === 'd' ? 96 : 64) || !servers) {
      return null;
    }
    const keys = await importDrawKey(drawKey);
    if (!keys) return null;
    return {
      role, room, servers, readBytes: readKey, drawBytes: drawKey,
      keys: { room, aad: aadOf(room), read: await importReadKey(readKey), sign: keys.sign, verify: keys.verify },
    };
  }

  // The link of a room for `role`, after `page` (an address, or '' for the bare fragment).
  function writeLink(page, role, room, readBytes, drawBytes, servers) {
    const draw = role === 'd' ? drawBytes : drawBytes.subarray(drawBytes.length - 64);
    return page + LinkMark + [role, room, toBase64Url(readBytes), toBase64Url(draw),
      toBase64Url(encoder.encode(servers.join(' ')))].join('.');
  }

  // A new room's id and keys (the drawing key's d||x||y).
  async function newRoom() {
    const pair = await subtle.generateKey({ name: 'ECDSA', namedCurve: 'P-256' }, true, ['sign', 'verify']);
    const jwk = await subtle.exportKey('jwk', pair.privateKey);
    const drawBytes = concat(fromBase64Url(jwk.d), fromBase64Url(jwk.x), fromBase64Url(jwk.y));
    return { room: randomHex(16), readBytes: crypto.getRandomValues(new Uint8Array(32)), drawBytes };
  }

  // A stored message: 0x01 | iv | ciphertext and tag | signature over the AAD and what precedes it.
  async function seal(keys, plaintext) {
    const iv = crypto.getRandomValues(new Uint8Array(IvBytes));
    const cipher = new Uint8Array(await subtle.encrypt({ name: 'AES-GCM', iv, additionalData: keys.aad }, keys.read, plaintext));
    const body = concat(new Uint8Array([Version]), iv, cipher);
    const signature = new Uint8Array(await subtle.sign({ name: 'ECDSA', hash: 'SHA-256' }, keys.sign, concat(keys.aad, body)));
    return concat(body, signature);
  }

  // A stored message's plaintext, or null for anything but an authentic one. Without `verify`
  // the signature is not checked (a late joiner's catching up, held against a seal's hash).
  async function open(keys, bytes, verify = true) {
    if (!(bytes instanceof Uint8Array) || bytes.length < 1 + IvBytes + TagBytes + SignatureBytes ||
        bytes.length > MostMessageBytes || bytes[0] !== Version) {
      return null;
    }
    const body = bytes.subarray(0, bytes.length - SignatureBytes);
    try {
      if (verify && !await subtle.verify({ name: 'ECDSA', hash: 'SHA-256' }, keys.verify,
        bytes.subarray(bytes.length - SignatureBytes), concat(keys.aad, body))) {
        return null;
      }
      return new Uint8Array(await subtle.decrypt({ name: 'AES-GCM', iv: body.subarray(1, 1 + IvBytes), additionalData: keys.aad },
        keys.read, body.subarray(1 + IvBytes)));
    } catch (e) {
      return null;
    }
  }

  // Presence: 0x02 | iv | ciphertext and tag, never signed (it only counts who is here).
  async function sealPresence(keys, text) {
    const iv = crypto.getRandomValues(new Uint8Array(IvBytes));
    const cipher = new Uint8Array(await subtle.encrypt({ name: 'AES-GCM', iv, additionalData: keys.aad }, keys.read,
      encoder.encode(text)));
    return concat(new Uint8Array([PresenceVersion]), iv, cipher);
  }
  async function openPresence(keys, bytes) {
    if (!(bytes instanceof Uint8Array) || bytes.length < 1 + IvBytes + TagBytes || bytes.length > 1024 ||
        bytes[0] !== PresenceVersion) {
      return null;
    }
    try {
      return strictUtf8.decode(await subtle.decrypt({ name: 'AES-GCM', iv: bytes.subarray(1, 1 + IvBytes),
        additionalData: keys.aad }, keys.read, bytes.subarray(1 + IvBytes)));
    } catch (e) {
      return null;
    }
  }

  // SHA-256 of a few bytes, at once rather than through a promise: a late joiner's catching up
  // hashes every counted message in stream order, and a hundred thousand of WebCrypto's digests
  // cost more than the rest of the catching up.
  const RoundK = new Int32Array([
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2]);
  const w = new Int32Array(64);
  let pad = new Uint8Array(256);
  // SHA-256 of `first` followed by `second`.
  function sha256(first, second = new Uint8Array(0)) {
    const length = first.length + second.length;
    const end = ((length + 9 + 63) >>> 6) * 64;
    if (pad.length < end) pad = new Uint8Array(end * 2);
    const padded = pad;
    padded.set(first);
    padded.set(second, first.length);
    padded.fill(0, length, end);
    padded[length] = 0x80;
    const bits = length * 8;
    padded[end - 5] = Math.floor(bits / 0x100000000);
    padded[end - 4] = bits >>> 24;
    padded[end - 3] = bits >>> 16;
    padded[end - 2] = bits >>> 8;
    padded[end - 1] = bits;
    let h0 = 0x6a09e667, h1 = 0xbb67ae85 | 0, h2 = 0x3c6ef372, h3 = 0xa54ff53a | 0;
    let h4 = 0x510e527f, h5 = 0x9b05688c | 0, h6 = 0x1f83d9ab, h7 = 0x5be0cd19;
    for (let at = 0; at < end; at += 64) {
      for (let i = 0; i < 16; i++) {
        const j = at + i * 4;
        w[i] = (padded[j] << 24) | (padded[j + 1] << 16) | (padded[j + 2] << 8) | padded[j + 3];
      }
      for (let i = 16; i < 64; i++) {
        const x = w[i - 15];
        const y = w[i - 2];
        const s0 = ((x >>> 7) | (x << 25)) ^ ((x >>> 18) | (x << 14)) ^ (x >>> 3);
        const s1 = ((y >>> 17) | (y << 15)) ^ ((y >>> 19) | (y << 13)) ^ (y >>> 10);
        w[i] = (w[i - 16] + s0 + w[i - 7] + s1) | 0;
      }
      let a = h0, b = h1, c = h2, d = h3, e = h4, f = h5, g = h6, k = h7;
      for (let i = 0; i < 64; i++) {
        const s1 = ((e >>> 6) | (e << 26)) ^ ((e >>> 11) | (e << 21)) ^ ((e >>> 25) | (e << 7));
        const t1 = (k + s1 + ((e & f) ^ (~e & g)) + RoundK[i] + w[i]) | 0;
        const s0 = ((a >>> 2) | (a << 30)) ^ ((a >>> 13) | (a << 19)) ^ ((a >>> 22) | (a << 10));
        const t2 = (s0 + ((a & b) ^ (a & c) ^ (b & c))) | 0;
        k = g;
        g = f;
        f = e;
        e = (d + t1) | 0;
        d = c;
        c = b;
        b = a;
        a = (t1 + t2) | 0;
      }
      h0 = (h0 + a) | 0; h1 = (h1 + b) | 0; h2 = (h2 + c) | 0; h3 = (h3 + d) | 0;
      h4 = (h4 + e) | 0; h5 = (h5 + f) | 0; h6 = (h6 + g) | 0; h7 = (h7 + k) | 0;
    }
    const out = new Uint8Array(32);
    [h0, h1, h2, h3, h4, h5, h6, h7].forEach((v, i) => {
      out[i * 4] = v >>> 24;
      out[i * 4 + 1] = v >>> 16;
      out[i * 4 + 2] = v >>> 8;
      out[i * 4 + 3] = v;
    });
    return out;
  }

  // The running hash: H0 = SHA-256 of the AAD's text, then H(k) = SHA-256(H(k-1) || plaintext)
  // for every message that counted.
  function hashStart(room) {
    return sha256(aadOf(room));
  }
  function hashNext(previous, plaintext) {
    return sha256(previous, plaintext);
  }

  return {
    parseLink, writeLink, newRoom, seal, open, sealPresence, openPresence, hashStart, hashNext,
    sha256, hex, randomHex, toBase64Url, fromBase64Url, aadOf, importDrawKey, importReadKey,
    MostMessageBytes, IvBytes, TagBytes, SignatureBytes,
  };
})();
