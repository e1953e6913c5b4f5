// A UTF-8 page with standard links below /music/, served with no charset of the server's own, in
// headless Chromium: the browser reads it as UTF-8, shows every name as itself (Greek, Japanese,
// accents; a byte that is no UTF-8 as U+FFFD) and every link the browser itself follows brings
// back its file.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { makeDirectory } from './fixtures.mjs';
import { generatePage, launchBrowser, unexpectedErrors, watchedPage } from './harness.mjs';

const name = (text) => Buffer.from(text, 'utf8');

// Each file's size is its place in the list plus one, so a link to the wrong file shows.
const ENTRIES = [
  { name: name('\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5.mp3'),
    shows: '\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5.mp3' },
  { name: name('\u65e5\u672c\u8a9e\u306e\u6b4c #1?.mp3'), shows: '\u65e5\u672c\u8a9e\u306e\u6b4c #1?.mp3' },
  { name: name('Caf\u00e9 & cr\u00e8me 100%.mp3'), shows: 'Caf\u00e9 & cr\u00e8me 100%.mp3' },
  { name: name('\u20ac and \u0153uvre+.mp3'), shows: '\u20ac and \u0153uvre+.mp3' },
  { name: Buffer.concat([name('lone'), Buffer.from([0xe9]), name('.mp3')]), shows: 'lone\ufffd.mp3' },
].map((entry, index) => ({ ...entry, data: Buffer.alloc(index + 1, 0x41) }));

// Percent-escapes back to the bytes they stand for, so any name on disk can be asked for.
function pathBytes(target) {
  const bytes = [];
  for (let i = 0; i < target.length; ++i) {
    if (target[i] === '%' && /^[0-9A-Fa-f]{2}$/.test(target.slice(i + 1, i + 3))) {
      bytes.push(parseInt(target.slice(i + 1, i + 3), 16));
      i += 2;
    } else {
      bytes.push(...Buffer.from(target[i], 'utf8'));
    }
  }
  return Buffer.from(bytes);
}

// Serves root as a plain static server does: no charset of its own, so the page's line decides.
async function serveTree(root) {
  const server = http.createServer((request, response) => {
    const target = request.url.split(/[?#]/)[0];
    fs.readFile(Buffer.concat([Buffer.from(root), pathBytes(target)]), (error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      const type = target.endsWith('.html') ? 'text/html' : 'application/octet-stream';
      response.writeHead(200, { 'Content-Type': type }).end(bytes);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: (target) => `http://127.0.0.1:${server.address().port}${target}`,
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

let browser;
let root;
let server;

before(async () => {
  browser = await launchBrowser();
  root = makeDirectory([]);
  const music = path.join(root, 'music');
  fs.mkdirSync(music);
  for (const entry of ENTRIES) fs.writeFileSync(Buffer.concat([Buffer.from(music + '/'), entry.name]), entry.data);
  generatePage(music, ['--utf8', '--standard-links', '--link-prefix', '/music/']);
  server = await serveTree(root);
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

test('a UTF-8 page shows every name as itself and each link brings back its file', async () => {
  const { page, dialogs, errors } = await watchedPage(browser);
  await page.goto(server.url('/music/index.html'), { waitUntil: 'load' });
  assert.equal(await page.evaluate(() => document.characterSet), 'UTF-8');

  const rows = await page.evaluate(() => Promise.all([...document.querySelectorAll('a.three')].map(async (a) => {
    const response = await fetch(a.href);
    return { text: a.textContent, status: response.status, size: (await response.arrayBuffer()).byteLength };
  })));
  const expected = ENTRIES.map((entry) => ({ text: entry.shows, status: 200, size: entry.data.length }));
  const bySize = (a, b) => a.size - b.size;
  assert.deepEqual([...rows].sort(bySize), expected);
  assert.deepEqual(dialogs, []);
  assert.deepEqual(unexpectedErrors(errors), []);
  await page.close();
});
