// The cover picture handed to the system's media controls, in Chromium, Firefox and WebKit: over
// HTTP the player gives its address; a page opened from disk has none to give, and gives none.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import zlib from 'node:zlib';
import { after, before, test } from 'node:test';

import { inEveryEngine } from './engines.mjs';
import { lameMp3, makeTree, serveTree, writeModernPage } from './modern_harness.mjs';

// A 2 × 2 PNG, made here so that every engine's decoder takes it.
function png() {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(2, 0);
  header.writeUInt32BE(2, 4);
  header[8] = 8; // bits per sample
  header[9] = 2; // RGB
  const rows = Buffer.from([0, 200, 30, 30, 30, 30, 200, 0, 30, 200, 30, 200, 200, 30]);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

let dir;
let server;

before(async () => {
  dir = makeTree([{ name: Buffer.from('cover.png'), data: png() }, { name: Buffer.from('song.mp3'), data: lameMp3(3, 64) }]);
  writeModernPage(dir);
  server = await serveTree(dir);
});

after(async () => {
  await server?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

inEveryEngine('the cover in the media controls', (engine) => {
  for (const [label, address, artwork] of [['over HTTP', () => server.url('index.html'), () => [server.url('cover.png')]],
    ['from disk', () => `file://${dir}/index.html`, () => []]]) {
    test(`${label}: the player's artwork`, async (t) => {
      const tab = await engine.open(address());
      try {
        await tab.waitFor(() => document.documentElement.dataset.ready === 'true');
        if (!(await tab.evaluate(() => 'mediaSession' in navigator && typeof MediaMetadata === 'function'))) {
          t.skip(`${engine.name} has no Media Session`);
          return;
        }
        await tab.click('#play-all');
        await tab.waitFor(() => document.getElementById('audio').currentTime > 0.2);
        const given = await tab.evaluate(() => navigator.mediaSession.metadata?.artwork.map((image) => image.src));
        assert.deepEqual(given, artwork());
        assert.deepEqual(await tab.problems(), []);
      } finally {
        await tab.close();
      }
    });
  }
});
