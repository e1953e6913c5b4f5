// The modern page's rows as written, its Name sort and its playlist are one order: numbers as
// numbers, case and accents aside, where Intl.Collator would put "Æon" first; every other
// column's ties keep it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';

import { inEveryEngine } from './engines.mjs';
import { lameMp3, makeTree, serveTree, writeModernPage } from './modern_harness.mjs';

// No tags and one size: every tag column and the size are one tie.
const WRITTEN = ['Bee.mp3', 'track 1.mp3', 'Track 2.mp3', 'Track 10.mp3', '\u00c6on.mp3'];

let dir;
let server;

before(async () => {
  const mp3 = lameMp3(1, 64);
  dir = makeTree(WRITTEN.map((name) => ({ name: Buffer.from(name), data: mp3, mtime: 1700000000 })));
  writeModernPage(dir, ['--playlist']);
  server = await serveTree(dir);
});

after(async () => {
  await server?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

const shownNames = (tab) => tab.evaluate(() => Array.from(document.querySelectorAll('#rows tr'))
  .filter((row) => !row.hidden).map((row) => row.querySelector('.c-name').textContent));

inEveryEngine('the order as written', (engine) => {
  test('the rows, the Name sort, the ties of other sorts and the playlist share the written order', async () => {
    const tab = await engine.open(server.url('index.html'));
    try {
      await tab.waitFor(() => document.documentElement.dataset.ready === 'true');
      assert.deepEqual(await shownNames(tab), WRITTEN, 'as written');
      const reversed = WRITTEN.slice().reverse();
      for (const [key, ascending, descending] of [['name', WRITTEN, reversed], ['genre', WRITTEN, WRITTEN],
        ['size', WRITTEN, WRITTEN]]) {
        await tab.click(`thead th.c-${key} button`);
        assert.deepEqual(await shownNames(tab), ascending, `${key} ascending`);
        await tab.click(`thead th.c-${key} button`);
        assert.deepEqual(await shownNames(tab), descending, `${key} descending`);
      }
      assert.deepEqual(await tab.problems(), []);
    } finally {
      await tab.close();
    }
    const playlist = fs.readFileSync(`${dir}/index.m3u`, 'utf8').split('\n').filter((line) => line.startsWith('#EXTINF'));
    assert.deepEqual(playlist.map((line) => line.slice(line.indexOf(',') + 1)), WRITTEN, 'the playlist');
  });
});
