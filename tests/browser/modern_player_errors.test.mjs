// The modern page's player meeting files it cannot play, in Chromium, Firefox and WebKit: one
// deleted after the page was written, one that is no audio at all.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { inEveryEngine } from './engines.mjs';
import { lameMp3, makeTree, serveTree, writeModernPage } from './modern_harness.mjs';

const trees = {};

// "a" and "c" play; "b" is deleted once the page is written; "d" holds no audio.
before(async () => {
  const song = lameMp3(1, 64);
  const noise = Buffer.alloc(4096, 0x5a);
  trees.mixed = makeTree(['a.mp3', 'b.mp3', 'c.mp3'].map((name) => ({ name: Buffer.from(name), data: song })));
  trees.broken = makeTree([{ name: Buffer.from('b.mp3'), data: song }, { name: Buffer.from('d.mp3'), data: noise }]);
  for (const dir of Object.values(trees)) {
    writeModernPage(dir);
    fs.rmSync(path.join(dir, 'b.mp3'));
  }
  for (const [name, dir] of Object.entries(trees)) trees[name] = { dir, server: await serveTree(dir) };
});

after(async () => {
  for (const { dir, server } of Object.values(trees)) {
    await server?.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// What the player and each row say: the now-playing line, the row playing, whether the audio is
// paused, and every row's name, the words under it, and whether they show.
const state = (tab) => tab.evaluate(() => {
  const name = (row) => row.querySelector('.c-name').firstElementChild.textContent;
  const note = (row) => row.querySelector('.c-name').querySelector('a + *');
  const current = document.querySelector('#rows tr[aria-current]');
  return {
    now: document.getElementById('now').textContent,
    current: current ? name(current) : null,
    paused: document.getElementById('audio').paused,
    rows: [...document.querySelectorAll('#rows tr')].map((row) => [name(row), note(row)?.textContent ?? '',
      note(row)?.checkVisibility() ?? false]),
  };
});

inEveryEngine('the player and files it cannot play', (engine) => {
  const open = async (tree, address = trees[tree].server.url('index.html')) => {
    const tab = await engine.open(address);
    await tab.waitFor(() => document.documentElement.dataset.ready === 'true');
    return tab;
  };

  for (const [label, address] of [['over HTTP', () => trees.mixed.server.url('index.html')],
    ['from disk', () => `file://${trees.mixed.dir}/index.html`]]) {
    test(`${label}: a file gone is marked and said, and playing goes on to the next row`, async () => {
      const tab = await open('mixed', address());
      try {
        await tab.click('#play-all');
        await tab.waitFor(() => document.getElementById('now').textContent === 'b.mp3 cannot be played');
        const said = await state(tab);
        assert.equal(said.current, 'b.mp3');
        assert.deepEqual(said.rows, [['a.mp3', '', false], ['b.mp3', 'cannot be played', true], ['c.mp3', '', false]]);
        await tab.waitFor(() => document.querySelector('#rows tr[aria-current] a')?.textContent === 'c.mp3' &&
          document.getElementById('audio').currentTime > 0.2);
        const after = await state(tab);
        assert.deepEqual([after.now, after.paused], ['c.mp3', false]);
        assert.equal(after.rows[1][1], 'cannot be played', 'the mark stays');
        // Chromium logs the missing file's load; nothing else may complain.
        const problems = (await tab.problems()).filter((text) => !text.startsWith('console: Failed to load resource'));
        assert.deepEqual(problems, []);
      } finally {
        await tab.close();
      }
    });
  }

  test('a whole pass in which nothing plays stops, and says so', async () => {
    const tab = await open('broken');
    try {
      await tab.click('#play-all');
      await tab.waitFor(() => document.getElementById('now').textContent.startsWith('Stopped'));
      const said = await state(tab);
      assert.deepEqual(said, {
        now: 'Stopped: none of these files could be played.', current: null, paused: true,
        rows: [['b.mp3', 'cannot be played', true], ['d.mp3', 'cannot be played', true]],
      });
      // It stays stopped; a row played again is tried again, and after the last row the words stay.
      await new Promise((resolve) => setTimeout(resolve, 2000));
      assert.deepEqual(await state(tab), said);
      await tab.clickFound(() => document.querySelector('#rows tr:last-child button'));
      await tab.waitFor(() => document.querySelector('#rows tr[aria-current]') === null &&
        document.getElementById('now').textContent === 'd.mp3 cannot be played');
      assert.equal((await state(tab)).paused, true);
    } finally {
      await tab.close();
    }
  });
});
