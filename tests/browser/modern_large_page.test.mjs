// A modern page of many rows, whose script draws those in view from the page's data: 100,000 rows
// sort, filter, scroll and follow the keyboard, each drawn row says where it is in the table, and
// axe-core finds no fault, from disk and over HTTP, light, dark and 390 px wide; a page of 5,100
// rows keeps every row reachable without the script, with the script or the line that hides the
// written rows refused (a proxy's change to them), and with its data spoilt; in Chromium, Firefox
// and WebKit.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { inEveryEngine } from './engines.mjs';
import { axeViolations, serveTree, writeModernPage } from './modern_harness.mjs';


const name = (i) => `track ${String(i).padStart(6, '0')}.mp3`;
const sizeOf = (i) => i % 10;

// Empty and nearly empty files: the page's rows are what counts here, not what they play. Folders
// below make it a tree's page, their rows above the files'.
function makeRows(count, folders = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mp3tohtml-large-'));
  for (let i = 0; i < count; ++i) fs.writeFileSync(path.join(dir, name(i)), Buffer.alloc(sizeOf(i), 0x61));
  for (const folder of folders) fs.mkdirSync(path.join(dir, folder));
  writeModernPage(dir, folders.length ? ['--recursive'] : []);
  return dir;
}

let large;
let middle;
let server;

before(async () => {
  large = makeRows(100000);
  server = await serveTree(large);
  middle = makeRows(5100, ['a', 'track 000011 more']);
  const page = fs.readFileSync(path.join(middle, 'index.html'), 'utf8');
  const altered = (from, to) => {
    assert.ok(page.includes(from), from);
    return page.replace(from, to);
  };
  // One byte of the script changed, as a proxy that rewrites pages might: its hash no longer holds.
  fs.writeFileSync(path.join(middle, 'refused.html'), altered("root.classList.add('js');", "root.classList.add('js') "));
  fs.writeFileSync(path.join(middle, 'spoilt.html'), altered('"rows":[', '"rows":[{'));
  // The one-line script before the rows refused alone: the page's script finds them parsed.
  fs.writeFileSync(path.join(middle, 'unwritten.html'), altered('draws==="rows")', 'draws=== "rows")'));
});

after(async () => {
  await server?.close();
  for (const dir of [large, middle]) if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// The rows drawn, in the order shown: their names and where each says it is.
const drawn = (tab) => tab.evaluate(() => [...document.querySelectorAll('#rows tr')].map((row) => [
  row.querySelector('.c-name').textContent, Number(row.getAttribute('aria-rowindex'))]));

inEveryEngine('a page of many rows', (engine) => {
  test('100,000 rows drawn as they come in view: the filter, a sort, the far end, axe-core', async () => {
    const tab = await engine.open(`file://${large}/index.html`, { width: 1280, height: 800 });
    try {
      await tab.waitFor(() => document.documentElement.dataset.ready === 'true', undefined, { timeout: 120000 });
      assert.equal(await tab.evaluate(() => document.getElementById('written-rows') !== null), true,
        'the written rows left unparsed');
      const first = await drawn(tab);
      assert.ok(first.length > 10 && first.length < 200, `${first.length} rows drawn`);
      assert.deepEqual(first.slice(0, 2), [[name(0), 2], [name(1), 3]]);
      assert.equal(await tab.evaluate(() => document.getElementById('files').getAttribute('aria-rowcount')), '100001');

      await tab.fill('#filter', 'track 04711');
      assert.deepEqual((await drawn(tab)).map(([text]) => text), Array.from({ length: 10 }, (_, i) => name(47110 + i)));
      assert.equal(await tab.evaluate(() => document.getElementById('count').textContent), '10 of 100000 files');
      await tab.fill('#filter', '');

      // By size, ties in the written order; both ways.
      await tab.click('thead th.c-size button');
      assert.deepEqual((await drawn(tab)).slice(0, 3).map(([text]) => text), [name(0), name(10), name(20)]);
      await tab.click('thead th.c-size button');
      assert.deepEqual((await drawn(tab)).slice(0, 3).map(([text]) => text), [name(9), name(19), name(29)]);
      await tab.click('thead th.c-n button');

      // The keyboard goes on past the rows drawn: the focused row comes into view with those after it.
      const lastDrawn = (await drawn(tab)).at(-1)[1];
      await tab.evaluate(() => [...document.querySelectorAll('#rows tr')].at(-1).querySelector('a').focus());
      await tab.waitFor((last) => [...document.querySelectorAll('#rows tr')]
        .some((row) => Number(row.getAttribute('aria-rowindex')) > last + 1), lastDrawn);
      await tab.press('Tab');
      assert.equal(await tab.evaluate(() => document.activeElement.closest('tr')?.getAttribute('aria-rowindex')),
        String(lastDrawn + 1));

      // The far end: the last row is drawn where it belongs, and says so.
      await tab.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
      await tab.waitFor((last) => {
        const rows = document.querySelectorAll('#rows tr');
        return rows[rows.length - 1]?.querySelector('.c-name').textContent === last;
      }, name(99999));
      assert.deepEqual((await drawn(tab)).at(-1), [name(99999), 100001]);
      assert.equal(await tab.evaluate(() => {
        const rows = document.querySelectorAll('#rows tr');
        return rows[rows.length - 1].getBoundingClientRect().bottom <= window.innerHeight;
      }), true, 'the last row in view');
      // Filtered there, the rows left are drawn at once.
      await tab.fill('#filter', 'track 04711');
      assert.deepEqual((await drawn(tab)).map(([text]) => text), Array.from({ length: 10 }, (_, i) => name(47110 + i)));

      assert.deepEqual(await axeViolations(tab), []);
      assert.deepEqual(await tab.problems(), []);
    } finally {
      await tab.close();
    }
  });

  test('over HTTP, dark and 390 px wide: drawn rows fit the width, and axe-core finds no fault', async () => {
    const tab = await engine.open(server.url('index.html'), { colorScheme: 'dark', width: 390, height: 800 });
    try {
      await tab.waitFor(() => document.documentElement.dataset.ready === 'true', undefined, { timeout: 120000 });
      assert.deepEqual((await drawn(tab)).slice(0, 1), [[name(0), 2]]);
      assert.deepEqual(await tab.evaluate(() => [document.documentElement.scrollWidth <= window.innerWidth,
        getComputedStyle(document.body).backgroundColor !== 'rgb(255, 255, 255)']), [true, true], 'width, scheme');
      assert.deepEqual(await axeViolations(tab), []);
      assert.deepEqual(await tab.problems(), []);
    } finally {
      await tab.close();
    }
  });

  test('a folder row and the file rows the filter leaves are numbered in the table as shown', async () => {
    const tab = await engine.open(`file://${middle}/index.html`);
    try {
      await tab.waitFor(() => document.documentElement.dataset.ready === 'true');
      await tab.fill('#filter', 'track 000011');
      const shown = await tab.evaluate(() => [...document.querySelectorAll('#files tbody tr')]
        .filter((row) => row.checkVisibility()).map((row) => [row.querySelector('.c-name').textContent,
          row.getAttribute('aria-rowindex')]));
      assert.deepEqual(shown, [['track 000011 more/', '2'], [name(11), '3']]);
      assert.equal(await tab.evaluate(() => document.getElementById('files').getAttribute('aria-rowcount')), '3');
    } finally {
      await tab.close();
    }
  });

  test('every row of 5,100 is reachable without the script, with it or its writer refused, with its data spoilt', async () => {
    const pages = [['index.html', { scripts: false }], ['refused.html', {}], ['spoilt.html', {}], ['unwritten.html', {}]];
    for (const [page, options] of pages) {
      const tab = await engine.open(`file://${middle}/${page}`, options);
      try {
        await tab.waitFor(() => document.readyState === 'complete');
        // The spoilt page's script has started, and shows the rows as written when it stops.
        if (page === 'spoilt.html') await tab.waitFor(() => document.getElementById('written-rows') === null);
        if (page === 'unwritten.html') await tab.waitFor(() => document.documentElement.dataset.ready === 'true');
        const rows = await tab.evaluate(() => {
          const all = [...document.querySelectorAll('#files tbody:not(#dirs) tr')];
          const last = all.at(-1).querySelector('.c-name a');
          last.scrollIntoView();
          return { count: all.length, last: last.getAttribute('href'), shown: last.checkVisibility() };
        });
        assert.deepEqual(rows, { count: 5100, last: 'track%20005099.mp3', shown: true }, page);
      } finally {
        await tab.close();
      }
    }
  });
});
