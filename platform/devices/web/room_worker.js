// A late joiner's helper (room.js's Opener): opens a room's stored messages off the page's
// thread. It is given the room's read key and public drawing key once. Then either batches of
// stored messages, with whether their signatures are to be checked, each answered with the
// plaintexts in the same order (null for a message that is not authentic: a wrong form, a failed
// decryption, a signature that does not verify); or ranges of the stream's sequences to read
// itself, over a connection of its own through the site's NATS client (room-client.js): it
// answers with each range's messages in order, in parts (their sequences, stream times and
// plaintexts, decrypted, not yet verified), then that the range is read, and keeps the
// messages, whose signatures the page may then ask it to check (`verify`, `range`: from and to,
// counted over all it kept). It says so when it fails. The page applies the rules, in stream
// order.
'use strict';

const IvBytes = 12;
const TagBytes = 16;
const SignatureBytes = 64;
const MostMessageBytes = 65536;
const Part = 1000;
let keys = null;
let kept = [];  // the messages of the ranges read, as stored

importScripts('room_gcm.js');

async function importKeys({ room, read, point }) {
  const x = point.subarray(0, 32);
  const y = point.subarray(32);
  const b64 = (bytes) => btoa(String.fromCharCode(...bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  const aad = new TextEncoder().encode('keypaint room 1 ' + room);
  return {
    aad,
    gcm: read.length === 32 ? KPRoomGcm.opener(read, aad) : null,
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
    } else if (k.gcm) {
      // Decrypted here (room_gcm.js), not in WebCrypto, which all of the page's workers share.
      return k.gcm(body.subarray(1, 1 + IvBytes), body.subarray(1 + IvBytes));
    }
    return new Uint8Array(await crypto.subtle.decrypt({ name: 'AES-GCM', iv: body.subarray(1, 1 + IvBytes), additionalData: k.aad },
      k.read, body.subarray(1 + IvBytes)));
  } catch (e) {
    return null;
  }
}

function answer(id, plains) {
  self.postMessage({ id, plains }, plains.filter((p) => p).map((p) => p.buffer));
}

// The stream time of a message (nanoseconds) from its reply subject, as room.js's replyOf.
function stampOf(m) {
  const t = m.reply ? m.reply.split('.') : [];
  if (t.length === 9) t.splice(2, 0, '_', '');
  return /^[0-9]{1,20}$/.test(t[9] || '') ? BigInt(t[9]) : BigInt(0);
}

// Reads one range of the stream's sequences, `from` to `to`, with a consumer of its own, and
// hands its messages on in parts as they come, decrypted in the order they came (after what
// `sent` hands on), once they are read: [the promise of the last part sent].
async function readRange({ nats, nc, js, k, stream }, [index, from, to], sent) {
  const consumer = await js.consumers.get(stream, { deliver_policy: nats.DeliverPolicy.StartSequence, opt_start_seq: from });
  let part = { seqs: [], stamps: [], bytes: [] };
  const send = () => {
    const p = part;
    part = { seqs: [], stamps: [], bytes: [] };
    const opening = Promise.all(p.bytes.map((b) => openOne(k, b, false)));
    sent = sent.then(async () => {
      const plains = await opening;
      const stamps = BigUint64Array.from(p.stamps);
      const seqs = Float64Array.from(p.seqs);
      self.postMessage({ part: { index, seqs, stamps, plains } },
        [seqs.buffer, stamps.buffer, ...plains.filter((x) => x).map((x) => x.buffer)]);
    });
  };
  let last = from - 1;
  let messages = null;
  try {
    await new Promise((resolve, reject) => {
      // (A callback, not the client's iterator: a promise a message less.)
      const take = (m) => {
        if (m.seq <= last || last >= to) return;
        last = m.seq;
        if (m.seq > to) {
          resolve();
          return;
        }
        const bytes = m.data.slice();
        kept.push(bytes);
        part.seqs.push(m.seq);
        part.stamps.push(stampOf(m));
        part.bytes.push(bytes);
        const end = m.seq >= to || m.info.pending === 0;
        if (part.seqs.length >= Part || end) send();
        if (end) resolve();
      };
      consumer.consume({ max_messages: Math.min(Part, to - from + 1), callback: take }).then((m) => { messages = m; }, reject);
      nc.closed().then(() => reject(new Error('the connection closed')));
    });
  } finally {
    if (messages) messages.stop();
  }
  if (part.seqs.length) send();
  return [sent.then(() => self.postMessage({ read: index }))];
}

// The connection of its own, made ahead when the page asks (`prepare`), while the page still
// waits for its first message, or else when the first range is to be read.
let prepared = null;  // { key, connection }
function prepare(servers) {
  const key = servers.join(' ');
  if (!prepared || prepared.key !== key) {
    if (!self.KPNats) importScripts('room-client.js');
    const connection = self.KPNats.wsconnect({ servers, reconnect: false });
    connection.catch(() => {});
    prepared = { key, connection };
  }
  return prepared.connection;
}

// Reads the ranges given (index, from, to), one after another over a connection of its own.
async function read({ servers, stream, ranges }) {
  let nc;
  try {
    nc = await prepare(servers);
  } catch (e) {
    prepared = null;  // made ahead, and lost meanwhile: once more
    nc = await prepare(servers);
  }
  prepared = null;
  const nats = self.KPNats;
  const k = await keys;
  try {
    const reading = { nats, nc, js: nats.jetstream(nc), k, stream };
    let sent = Promise.resolve();
    for (const range of ranges) [sent] = await readRange(reading, range, sent);
    await sent;
  } finally {
    nc.close().catch(() => {});
  }
}

self.onmessage = async (event) => {
  const m = event.data;
  if (m.keys) {
    keys = importKeys(m.keys);
    return;
  }
  if (m.prepare) {
    try {
      prepare(m.prepare.servers);
    } catch (e) {
      prepared = null;
    }
    return;
  }
  if (m.read) {
    kept = [];
    read(m.read).catch((e) => self.postMessage({ readFailed: String(e && e.message) }));
    return;
  }
  try {
    const k = await keys;
    if (m.verify && m.range) {
      answer(m.id, await Promise.all(kept.slice(m.range[0], m.range[1]).map((bytes) => openOne(k, bytes, true))));
      return;
    }
    answer(m.id, await Promise.all(m.messages.map((bytes) => openOne(k, bytes, m.verify))));
  } catch (e) {
    // The keys would not import here: the page opens the batch itself.
    self.postMessage({ id: m.id, failed: true });
  }
};
