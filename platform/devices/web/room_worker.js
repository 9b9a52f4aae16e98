// A late joiner's helper (room.js's Opener): opens a room's stored messages off the page's
// thread. It is given the room's read key and public drawing key once, then batches of stored
// messages, with whether their signatures are to be checked; it answers each batch with the
// plaintexts in the same order (null for a message that is not authentic: a wrong form, a failed
// decryption, a signature that does not verify), or says it failed. The page applies the rules,
// in stream order.
'use strict';

const IvBytes = 12;
const TagBytes = 16;
const SignatureBytes = 64;
const MostMessageBytes = 65536;
let keys = null;

async function importKeys({ room, read, point }) {
  const x = point.subarray(0, 32);
  const y = point.subarray(32);
  const b64 = (bytes) => btoa(String.fromCharCode(...bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  return {
    aad: new TextEncoder().encode('keypaint room 1 ' + room),
    read: await crypto.subtle.importKey('raw', read, { name: 'AES-GCM' }, false, ['decrypt']),
    verify: await crypto.subtle.importKey('jwk', { kty: 'EC', crv: 'P-256', x: b64(x), y: b64(y), ext: true },
      { name: 'ECDSA', namedCurve: 'P-256' }, false, ['verify']),
  };
}

// As KPRoomCrypto.open: the plaintext of an authentic stored message, or null.
async function openOne(k, bytes, verify) {
  if (bytes.length < 1 + IvBytes + TagBytes + SignatureBytes || bytes.length > MostMessageBytes || bytes[0] !== 1) return null;
  const body = bytes.subarray(0, bytes.length - SignatureBytes);
  try {
    if (verify) {
      const signed = new Uint8Array(k.aad.length + body.length);
      signed.set(k.aad);
      signed.set(body, k.aad.length);
      if (!await crypto.subtle.verify({ name: 'ECDSA', hash: 'SHA-256' }, k.verify, bytes.subarray(bytes.length - SignatureBytes), signed)) {
        return null;
      }
    }
    return new Uint8Array(await crypto.subtle.decrypt({ name: 'AES-GCM', iv: body.subarray(1, 1 + IvBytes), additionalData: k.aad },
      k.read, body.subarray(1 + IvBytes)));
  } catch (e) {
    return null;
  }
}

self.onmessage = async (event) => {
  const m = event.data;
  if (m.keys) {
    keys = importKeys(m.keys);
    return;
  }
  try {
    const k = await keys;
    const plains = await Promise.all(m.messages.map((bytes) => openOne(k, bytes, m.verify)));
    self.postMessage({ id: m.id, plains }, plains.filter((p) => p).map((p) => p.buffer));
  } catch (e) {
    // The keys would not import here: the page opens the batch itself.
    self.postMessage({ id: m.id, failed: true });
  }
};
