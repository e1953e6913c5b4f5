// A modern page longer than the screen, whose rows the script lays out by parts: every sort and
// filter orders and counts all of them, a filtered page is as long as its rows, and the player's
// queue runs from one part of the table into the next; in Chromium, Firefox and WebKit.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';

import { inEveryEngine } from './engines.mjs';
import { lameMp3, makeTree, writeModernPage } from './modern_harness.mjs';

// The classic order: "a first.mp3", the text files with "file 100 middle.mp3" among them, "z last.mp3".
const TEXTS = Array.from({ length: 140 }, (_, i) => `file ${String(i + 1).padStart(3, '0')}.txt`);
const SONGS = ['a first.mp3', 'file 100 middle.mp3', 'z last.mp3'];
const CLASSIC = [SONGS[0], ...TEXTS.slice(0, 99), SONGS[1], ...TEXTS.slice(99), SONGS[2]];

let dir;

before(async () => {
  // The first one short, to be heard to its end; the others long enough to be stepped through.
  const songs = [lameMp3(1, 64), lameMp3(5, 64), lameMp3(5, 64)];
  dir = makeTree([...TEXTS.map((name, i) => ({ name: Buffer.from(name), data: Buffer.alloc(i + 1, 0x61) })),
    ...SONGS.map((name, i) => ({ name: Buffer.from(name), data: songs[i] }))]);
  writeModernPage(dir);
});

after(() => {
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// Every file row in the order of the document, which is the order read out and tabbed through.
const fileRows = (tab, shownOnly) => tab.evaluate((only) => [...document.querySelectorAll('#files tbody:not(#dirs) tr')]
  .filter((row) => !only || row.checkVisibility()).map((row) => row.querySelector('.c-name').textContent), shownOnly);

const playingAfter = (tab, name) => tab.waitFor((wanted) => {
  const row = document.querySelector('#files tr[aria-current]');
  return row?.querySelector('.c-name').textContent === wanted && document.getElementById('audio').currentTime > 0.2;
}, name);

const playButtonOf = (name) => [...document.querySelectorAll('#files tr')]
  .find((row) => row.querySelector('.c-name').textContent === name)?.querySelector('button');

inEveryEngine('a long table', (engine) => {
  test('a long table sorts, filters and plays across all its rows', async () => {
    const tab = await engine.open(`file://${dir}/index.html`, { width: 1280, height: 800 });
    try {
      await tab.waitFor(() => document.documentElement.dataset.ready === 'true');
      assert.ok(await tab.evaluate(() => document.querySelectorAll('#files tbody:not(#dirs)').length) > 1,
        'laid out by parts');
      assert.deepEqual(await fileRows(tab, false), CLASSIC);

      const byName = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' }).compare;
      await tab.click('thead th.c-name button');
      await tab.click('thead th.c-name button');
      assert.deepEqual(await fileRows(tab, false), [...CLASSIC].sort(byName).reverse(), 'name descending');
      await tab.click('thead th.c-size button');
      assert.deepEqual((await fileRows(tab, false)).slice(0, 3), TEXTS.slice(0, 3), 'size ascending');

      await tab.fill('#filter', 'middle');
      assert.deepEqual(await fileRows(tab, true), [SONGS[1]]);
      assert.equal(await tab.evaluate(() => document.getElementById('count').textContent),
        `1 of ${CLASSIC.length} files`);
      const height = await tab.evaluate(() => document.documentElement.scrollHeight);
      assert.ok(height < 1200, `a page of one row is ${height} px high`);
      await tab.fill('#filter', '1');
      const ones = CLASSIC.filter((name) => name.includes('1')).sort((a, b) => fs.statSync(`${dir}/${a}`).size -
        fs.statSync(`${dir}/${b}`).size || CLASSIC.indexOf(a) - CLASSIC.indexOf(b));
      assert.deepEqual(await fileRows(tab, true), ones, 'filtered, in the order of size');
      await tab.fill('#filter', '');

      // The first song ends and the next one in the order shown, two parts further on, plays.
      await tab.click('thead th.c-n button');
      await tab.clickFound(playButtonOf, SONGS[0]);
      await playingAfter(tab, SONGS[0]);
      await playingAfter(tab, SONGS[1]);
      await tab.click('#next');
      await playingAfter(tab, SONGS[2]);
      await tab.click('#previous');
      await playingAfter(tab, SONGS[1]);
      await tab.clickFound(playButtonOf, SONGS[2]);
      await playingAfter(tab, SONGS[2]);
      assert.deepEqual(await tab.problems(), []);
    } finally {
      await tab.close();
    }
  });
});
