// What the rooms test and the rooms' measurements share: a room server of their own (Debian's
// nats-server with JetStream and a WebSocket listener, through scripts/room-server.sh where the
// tree has it) on free ports of loopback, stopped whatever happens; the built site served with
// that server as its room server; and the page's room code, for messages made in node.
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { spawn } from 'node:child_process';

// The room's rules and envelope, as the page runs them.
export function roomCode(source) {
  return new Function(
    fs.readFileSync(path.join(source, 'platform/devices/web/room_crypto.js'), 'utf8') + '\n' +
    fs.readFileSync(path.join(source, 'platform/devices/web/room.js'), 'utf8') +
    '\nreturn { KPRoomCrypto, KPRoom };')();
}

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// A room server kept in WORK/store across a stop and a start again, on the same ports.
export async function roomServer(source, work) {
  const ports = { client: await freePort(), ws: await freePort() };
  const store = path.join(work, 'store');
  let child = null;
  const kill = () => { if (child) try { process.kill(-child.pid, 'SIGKILL'); } catch (e) { /* gone */ } };
  process.on('exit', kill);
  async function start() {
    const script = path.join(source, 'scripts/room-server.sh');
    if (fs.existsSync(script)) {
      child = spawn('bash', [script, '--store', store, '--port', String(ports.client), '--ws-port', String(ports.ws),
        '--idle-days', '0'], { stdio: ['ignore', 'pipe', 'inherit'], detached: true });
    } else {
      fs.mkdirSync(store, { recursive: true });
      const conf = path.join(work, 'server.conf');
      fs.writeFileSync(conf, [`listen: "127.0.0.1:${ports.client}"`, 'max_payload: 65536',
        `jetstream { store_dir: "${store}", max_file_store: 4G, max_memory_store: 64M }`,
        `websocket { listen: "127.0.0.1:${ports.ws}", no_tls: true }`, ''].join('\n'));
      child = spawn('nats-server', ['-c', conf], { stdio: ['ignore', 'pipe', 'pipe'], detached: true });
    }
    const started = child;
    let output = '';
    await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('the room server did not start: ' + output)), 30000);
      const seen = (d) => {
        output += d;
        if (/room server ready|Server is ready/.test(output)) {
          clearTimeout(timer);
          resolve();
        }
      };
      started.stdout.on('data', seen);
      if (started.stderr) started.stderr.on('data', seen);
      started.on('exit', () => reject(new Error('the room server stopped: ' + output)));
    });
  }
  async function stop() {
    const stopping = child;
    child = null;
    if (!stopping || stopping.exitCode !== null) return;
    const gone = new Promise((resolve) => stopping.on('exit', resolve));
    process.kill(-stopping.pid, 'SIGTERM');
    await gone;
  }
  await start();
  return { ports, store, start, stop };
}

// The site, as built, copied to WORK/site with its room server at `ports`.
export function roomSite(site, work, ports) {
  const served = path.join(work, 'site');
  fs.cpSync(site, served, { recursive: true });
  const index = path.join(served, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8')
    .replace(/connect-src 'self'[^;]*;/, `connect-src 'self' ws://127.0.0.1:${ports.ws};`)
    .replace(/(<meta name="keypaint-room-servers" content=")[^"]*"/,
      `$1ws://127.0.0.1:${ports.ws} nats://127.0.0.1:${ports.client}"`));
  return served;
}
