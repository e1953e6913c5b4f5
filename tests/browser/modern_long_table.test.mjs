// A modern page longer than the screen, whose rows the script lays out by parts: every sort and
// filter orders and counts all of them, a filtered page is as long as its rows, and the player's
// queue runs from one part of the table into the next.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';

import { launchBrowser } from './harness.mjs';
import { lameMp3, makeTree, ready, recordedPage, writeModernPage } from './modern_harness.mjs';

// The classic order: "a first.mp3", the text files with "file 100 middle.mp3" among them, "z last.mp3".
const TEXTS = Array.from({ length: 140 }, (_, i) => `file ${String(i + 1).padStart(3, '0')}.txt`);
const SONGS = ['a first.mp3', 'file 100 middle.mp3', 'z last.mp3'];
const CLASSIC = [SONGS[0], ...TEXTS.slice(0, 99), SONGS[1], ...TEXTS.slice(99), SONGS[2]];

let browser;
let dir;

before(async () => {
  browser = await launchBrowser(['--autoplay-policy=no-user-gesture-required']);
  // The first one short, to be heard to its end; the others long enough to be stepped through.
  const songs = [lameMp3(1, 64), lameMp3(5, 64), lameMp3(5, 64)];
  dir = makeTree([...TEXTS.map((name, i) => ({ name: Buffer.from(name), data: Buffer.alloc(i + 1, 0x61) })),
    ...SONGS.map((name, i) => ({ name: Buffer.from(name), data: songs[i] }))]);
  writeModernPage(dir);
});

after(async () => {
  await browser?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// Every file row in the order of the document, which is the order read out and tabbed through.
const fileRows = (page, shownOnly) => page.$$eval('#files tbody:not(#dirs) tr', (rows, only) =>
  rows.filter((row) => !only || row.checkVisibility()).map((row) => row.querySelector('.c-name').textContent),
shownOnly);

const playingAfter = (page, name) => page.waitForFunction((wanted) => {
  const row = document.querySelector('#files tr[aria-current]');
  return row?.querySelector('.c-name').textContent === wanted && document.getElementById('audio').currentTime > 0.2;
}, name, { timeout: 15000 });

test('a long table sorts, filters and plays across all its rows', async () => {
  const context = await browser.newContext({ timezoneId: 'UTC', viewport: { width: 1280, height: 800 } });
  const { page, record } = await recordedPage(context);
  try {
    await page.goto(`file://${dir}/index.html`, { waitUntil: 'load' });
    await ready(page);
    assert.ok(await page.$$eval('#files tbody:not(#dirs)', (bodies) => bodies.length) > 1, 'laid out by parts');
    assert.deepEqual(await fileRows(page, false), CLASSIC);

    const byName = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' }).compare;
    await page.click('thead th.c-name button');
    await page.click('thead th.c-name button');
    assert.deepEqual(await fileRows(page, false), [...CLASSIC].sort(byName).reverse(), 'name descending');
    await page.click('thead th.c-size button');
    assert.deepEqual((await fileRows(page, false)).slice(0, 3), TEXTS.slice(0, 3), 'size ascending');

    await page.fill('#filter', 'middle');
    assert.deepEqual(await fileRows(page, true), [SONGS[1]]);
    assert.equal(await page.textContent('#count'), `1 of ${CLASSIC.length} files`);
    const height = await page.evaluate(() => document.documentElement.scrollHeight);
    assert.ok(height < 1200, `a page of one row is ${height} px high`);
    await page.fill('#filter', '1');
    const ones = CLASSIC.filter((name) => name.includes('1')).sort((a, b) => fs.statSync(`${dir}/${a}`).size -
      fs.statSync(`${dir}/${b}`).size || CLASSIC.indexOf(a) - CLASSIC.indexOf(b));
    assert.deepEqual(await fileRows(page, true), ones, 'filtered, in the order of size');
    await page.fill('#filter', '');

    // The first song ends and the next one in the order shown, two parts further on, plays.
    await page.click('thead th.c-n button');
    await page.locator('tr', { has: page.getByRole('link', { name: SONGS[0], exact: true }) }).getByRole('button')
      .click();
    await playingAfter(page, SONGS[0]);
    await playingAfter(page, SONGS[1]);
    await page.click('#next');
    await playingAfter(page, SONGS[2]);
    await page.click('#previous');
    await playingAfter(page, SONGS[1]);
    await page.locator('tr', { has: page.getByRole('link', { name: SONGS[2], exact: true }) }).getByRole('button')
      .click();
    await playingAfter(page, SONGS[2]);
    assert.deepEqual(record.errors, []);
  } finally {
    await context.close();
  }
});
