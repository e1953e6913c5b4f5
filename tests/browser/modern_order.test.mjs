// The modern page's rows as written, its Name sort and its playlist are one order: numbers as
// numbers, case and accents aside, where Intl.Collator would put "Æon" first; every other
// column's ties keep it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';

import { launchBrowser } from './harness.mjs';
import { lameMp3, makeTree, ready, serveTree, shownNames, writeModernPage } from './modern_harness.mjs';

// No tags: every tag column is one tie.
const WRITTEN = ['Bee.mp3', 'track 1.mp3', 'Track 2.mp3', 'Track 10.mp3', '\u00c6on.mp3'];

let browser;
let dir;
let server;

before(async () => {
  browser = await launchBrowser();
  const mp3 = lameMp3(1, 64);
  dir = makeTree(WRITTEN.map((name) => ({ name: Buffer.from(name), data: mp3, mtime: 1700000000 })));
  writeModernPage(dir, ['--playlist']);
  server = await serveTree(dir);
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

test('the rows, the Name sort, the ties of other sorts and the playlist share the written order', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  try {
    await page.goto(server.url('index.html'));
    await ready(page);
    assert.deepEqual(await shownNames(page), WRITTEN, 'as written');
    const reversed = WRITTEN.slice().reverse();
    for (const [key, ascending, descending] of [['name', WRITTEN, reversed], ['genre', WRITTEN, WRITTEN],
      ['size', WRITTEN, WRITTEN]]) {
      await page.click(`thead button[data-key="${key}"]`);
      assert.deepEqual(await shownNames(page), ascending, `${key} ascending`);
      await page.click(`thead button[data-key="${key}"]`);
      assert.deepEqual(await shownNames(page), descending, `${key} descending`);
    }
    const playlist = fs.readFileSync(`${dir}/index.m3u`, 'utf8').split('\n').filter((line) => line.startsWith('#EXTINF'));
    assert.deepEqual(playlist.map((line) => line.slice(line.indexOf(',') + 1)), WRITTEN, 'the playlist');
  } finally {
    await context.close();
  }
});
