// Includes point down only: shell → draw → ui → core → platform, and inside platform/ each folder
// includes only the folders its library links (platform/*/CMakeLists.txt), so the folder graph is
// the dependency graph and has no circle. tools/ is the top floor and may take from any.
//
// node layering_test.mjs SOURCE_DIR
import fs from 'node:fs';
import path from 'node:path';

const root = path.resolve(process.argv[2] || '.');
const floors = ['platform', 'core', 'ui', 'draw', 'shell'];
// What each folder of platform/ may include besides itself.
const platform = {
  'windows': [],
  'device': [],
  'files': ['device', 'windows'],
  'kernel': ['device', 'files'],
  'script': ['device'],
  'devices/headless': ['device', 'script'],
  'journal': ['device', 'script', 'files', 'devices/headless'],
  'movie': ['device', 'devices/headless'],
  'devices/sdl': ['device', 'files', 'windows'],
  'devices/web': ['device', 'script', 'journal'],  // the rooms' keys: read as a script, counted as a journal's
  'room': ['device', 'script', 'journal'],
};
const folderOf = (file) => {
  const parts = file.split('/');
  if (parts[0] !== 'platform') return parts[0];
  return parts[1] === 'devices' ? `devices/${parts[2]}` : parts[1];
};

function* sources(dir) {
  for (const entry of fs.readdirSync(path.join(root, dir), { withFileTypes: true })) {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory()) yield* sources(file);
    else if (/\.(cpp|h|inc)$/.test(entry.name)) yield file;
  }
}

let passed = 0;
let failed = 0;
for (const floor of floors) {
  for (const file of sources(floor)) {
    const text = fs.readFileSync(path.join(root, file), 'utf8');
    for (const [, included] of text.matchAll(/^\s*#\s*include\s+"([^"]+)"/gm)) {
      const to = included.split('/')[0];
      if (!floors.includes(to)) continue;
      let problem = null;
      if (floors.indexOf(to) > floors.indexOf(floor)) {
        problem = `${floor}/ is below ${to}/`;
      } else if (floor === 'platform' && to === 'platform') {
        const from = folderOf(file);
        const target = folderOf(included);
        if (target !== from && !(platform[from] || []).includes(target)) {
          problem = `platform/${from}/ does not link platform/${target}/`;
        }
      }
      if (problem) {
        console.log(`FAIL ${file} includes ${included}: ${problem}`);
        failed++;
      } else {
        passed++;
      }
    }
  }
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
