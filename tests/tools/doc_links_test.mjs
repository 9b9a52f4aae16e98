// Every relative link of the README and the guides in docs/ reaches a file, and a link that
// names an anchor (`manual.md#keys`, `#quirks`) reaches a heading of that file. Anchors are
// made from headings as GitHub makes them: lower case, punctuation dropped, spaces as hyphens,
// a repeated heading numbered -1, -2 on.
//
// node doc_links_test.mjs SOURCE_DIR
import fs from 'node:fs';
import path from 'node:path';

const root = path.resolve(process.argv[2] || '.');
const pages = ['README.md', ...fs.readdirSync(path.join(root, 'docs'))
  .filter((f) => f.endsWith('.md')).map((f) => path.join('docs', f))];

function anchorsOf(file) {
  const seen = new Map();
  const anchors = new Set();
  let fenced = false;
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    if (/^\s*(```|~~~)/.test(line)) fenced = !fenced;
    const heading = !fenced && /^#{1,6}\s+(.*?)\s*#*\s*$/.exec(line);
    if (!heading) continue;
    const slug = heading[1].toLowerCase().replace(/`/g, '')
      .replace(/[^\p{L}\p{N}\s_-]/gu, '').replace(/\s/g, '-');
    const n = seen.get(slug) || 0;
    seen.set(slug, n + 1);
    anchors.add(n ? `${slug}-${n}` : slug);
  }
  return anchors;
}

// Links and images outside code: [text](target) and ![alt](target), with an optional title.
function linksOf(file) {
  const links = [];
  let fenced = false;
  fs.readFileSync(file, 'utf8').split('\n').forEach((line, i) => {
    if (/^\s*(```|~~~)/.test(line)) { fenced = !fenced; return; }
    if (fenced || /^( {4}|\t)/.test(line)) return;
    const text = line.replace(/`[^`]*`/g, '');
    for (const m of text.matchAll(/!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)/g)) {
      links.push({ target: m[1], line: i + 1 });
    }
  });
  return links;
}

let passed = 0;
let failed = 0;
const anchorCache = new Map();
for (const page of pages) {
  const file = path.join(root, page);
  for (const { target, line } of linksOf(file)) {
    if (/^[a-z][a-z0-9+.-]*:/i.test(target)) continue;  // http:, https:, mailto: are not ours
    const [part, anchor] = target.split('#');
    const destination = part ? path.resolve(path.dirname(file), decodeURI(part)) : file;
    let problem = null;
    if (!fs.existsSync(destination)) {
      problem = 'no such file';
    } else if (anchor !== undefined) {
      if (!anchorCache.has(destination)) anchorCache.set(destination, anchorsOf(destination));
      if (!anchorCache.get(destination).has(anchor)) problem = `no heading for #${anchor}`;
    }
    if (problem) {
      console.log(`FAIL ${page}:${line}: ${target}: ${problem}`);
      failed++;
    } else {
      passed++;
    }
  }
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
