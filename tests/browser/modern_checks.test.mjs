// The modern page checked by others' tools and by hostile input: the Nu Html Checker on the pages
// of every fixture, axe-core in both colour schemes, a recursive tree's breadcrumb, and the
// hostile names and tags, which must stay text; the browsers' checks in Chromium, Firefox and WebKit.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { BIDI_CONTROLS, HOSTILE, PLAIN } from './fixtures.mjs';
import { inEveryEngine } from './engines.mjs';
import { axeViolations, lameMp3, makeTree, serveTree, writeModernPage } from './modern_harness.mjs';
import { COVER_JPEG, songEntries } from './modern_fixtures.mjs';

const require = createRequire(import.meta.url);
const VNU = require.resolve('vnu-jar/build/dist/vnu.jar');

const trees = {};
const servers = [];

// A tree of three levels with a cover picture, for the breadcrumb and the checkers.
function recursiveEntries() {
  const song = lameMp3(1, 128);
  return [
    { name: Buffer.from('top.mp3'), data: song },
    { name: Buffer.from('Rock & Roll/Cover.JPG'), data: COVER_JPEG },
    { name: Buffer.from('Rock & Roll/riff.mp3'), data: song },
    { name: Buffer.from('Rock & Roll/80s/synth.mp3'), data: song },
  ];
}

before(async () => {
  trees.songs = makeTree(songEntries());
  writeModernPage(trees.songs, ['--playlist']);
  trees.still = makeTree(songEntries());
  writeModernPage(trees.still, ['--no-javascript', '--playlist']);
  trees.hostile = makeTree(HOSTILE);
  writeModernPage(trees.hostile);
  trees.plain = makeTree(PLAIN);
  writeModernPage(trees.plain);
  trees.tree = makeTree(recursiveEntries());
  writeModernPage(trees.tree, ['--recursive', '--playlist']);
  for (const [name, dir] of Object.entries(trees)) {
    const server = await serveTree(dir);
    servers.push(server);
    trees[name] = { dir, server };
  }
});

after(async () => {
  await Promise.all(servers.map((server) => server.close()));
  for (const { dir } of Object.values(trees)) fs.rmSync(dir, { recursive: true, force: true });
});

const ready = () => document.documentElement.dataset.ready === 'true';

async function open(engine, tree, page = 'index.html', options = {}) {
  const tab = await engine.open(trees[tree].server.url(page), options);
  if (await tab.evaluate(() => Boolean(document.querySelector('script')))) await tab.waitFor(ready);
  return tab;
}

// After a link is followed: the new page, with its script set up.
const arrivedAt = (tab, address) => tab.waitFor((wanted) => location.href === wanted &&
  document.documentElement.dataset.ready === 'true', address);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The checker cannot verify what the policy allows by a hash (the inline style and script) or by
// 'self' (the cover picture, for want of the page's origin), and says the policy may block it;
// the browsers, which do verify them, are the judges there (the policy checks from disk and over HTTP,
// and the cover's below). Only those messages are filtered.
const UNVERIFIABLE = [
  'Inline (style|script) violates Content Security Policy \\(meta tag\\): blocked by .(style|script)-src. ' +
    'directive \\(missing ..unsafe-inline.. or nonce/hash\\)\\.',
  'Resource violates Content Security Policy \\(meta tag\\): image .[^ ]+. blocked by .img-src. directive\\.',
].join('|');

test('the Nu Html Checker finds no error and no warning in the modern pages', () => {
  const pages = [
    path.join(trees.songs.dir, 'index.html'),
    path.join(trees.still.dir, 'index.html'),
    path.join(trees.hostile.dir, 'index.html'),
    path.join(trees.tree.dir, 'index.html'),
    path.join(trees.tree.dir, 'Rock & Roll/index.html'),
    path.join(trees.tree.dir, 'Rock & Roll/80s/index.html'),
  ];
  let report = '';
  try {
    report = execFileSync('java', ['-jar', VNU, '--Werror', '--format', 'text', '--filterpattern', UNVERIFIABLE,
      ...pages], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (error) {
    report = `${error.stdout}${error.stderr}`;
  }
  assert.equal(report.trim(), '', 'what the checker says');
});

// The address a name's link must hold: its bytes, every one outside RFC 3986's unreserved set as %XX.
function standardHref(name) {
  return [...name].map((b) => (/[A-Za-z0-9._~-]/.test(String.fromCharCode(b)) ? String.fromCharCode(b)
    : `%${b.toString(16).toUpperCase().padStart(2, '0')}`)).join('');
}

// What the page shows of a name: control characters, bidirectional formatting characters and the
// bytes of ill-formed UTF-8 as U+FFFD.
function shownName(name) {
  const text = new TextDecoder('utf-8', { fatal: false }).decode(name);
  return text.replace(/[\u0000-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069\u200e\u200f\u061c]/gu, '\ufffd');
}

inEveryEngine('the modern page by others\' checks', (engine) => {
  test('the cover picture loads under the policy from disk and over HTTP', async () => {
    for (const address of [`file://${trees.tree.dir}/Rock%20%26%20Roll/index.html`,
      trees.tree.server.url('Rock%20%26%20Roll/index.html')]) {
      const tab = await engine.open(address);
      try {
        await tab.waitFor(ready);
        await tab.waitFor(() => document.querySelector('.cover').complete);
        assert.ok(await tab.evaluate(() => document.querySelector('.cover').naturalWidth > 0), address);
        assert.deepEqual(await tab.problems(), [], address);
      } finally {
        await tab.close();
      }
    }
  });

  for (const scheme of ['light', 'dark']) {
    test(`axe-core finds no violation in the ${scheme} scheme`, async () => {
      for (const [tree, page] of [['songs', 'index.html'], ['tree', 'Rock%20%26%20Roll/80s/index.html'],
        ['tree', 'Rock%20%26%20Roll/index.html'], ['hostile', 'index.html'], ['still', 'index.html']]) {
        const tab = await open(engine, tree, page, { colorScheme: scheme });
        try {
          // Sorted, so that the sorted header's state is checked too.
          if (tree !== 'still') await tab.click('thead th.c-name button');
          assert.deepEqual(await axeViolations(tab), [], `${tree} ${page}`);
        } finally {
          await tab.close();
        }
      }
    });
  }

  test('the breadcrumb leads up through every page above, and rows down into the directories', async () => {
    const tab = await open(engine, 'tree', 'Rock%20%26%20Roll/80s/index.html');
    try {
      const crumbs = await tab.evaluate(() => [...document.querySelectorAll('.crumbs li')].map((li) => ({
        text: li.textContent, href: li.querySelector('a')?.getAttribute('href') ?? null,
        current: li.getAttribute('aria-current'),
      })));
      assert.deepEqual(crumbs, [
        { text: 'Home', href: '../../index.html', current: null },
        { text: 'Rock & Roll', href: '../index.html', current: null },
        { text: '80s', href: null, current: 'page' },
      ]);
      const crumb = (text) => [...document.querySelectorAll('.crumbs a')].find((a) => a.textContent === text);
      await tab.clickFound(crumb, 'Rock & Roll');
      await arrivedAt(tab, trees.tree.server.url('Rock%20%26%20Roll/index.html'));
      assert.equal(await tab.evaluate(() => document.querySelector('h1').textContent), 'Rock & Roll');
      assert.equal(await tab.evaluate(() => document.querySelector('.cover').getAttribute('src')), 'Cover.JPG');
      await tab.waitFor(() => document.querySelector('.cover').complete);
      assert.ok(await tab.evaluate(() => document.querySelector('.cover').naturalWidth > 0), 'the cover loads');
      await tab.click('#dirs a');
      await arrivedAt(tab, trees.tree.server.url('Rock%20%26%20Roll/80s/index.html'));
      assert.equal(await tab.evaluate(() => document.querySelector('h1').textContent), '80s');
      await tab.clickFound(crumb, 'Home');
      await arrivedAt(tab, trees.tree.server.url('index.html'));
      assert.deepEqual(await tab.evaluate(() => [...document.querySelectorAll('#dirs a')]
        .map((a) => a.getAttribute('href'))), ['Rock%20%26%20Roll/index.html']);
      // The pages followed to are watched from their start in Chromium and Firefox; WebDriver cannot
      // run a script before WebKit's page's, so there only what its driver itself saw is counted.
      assert.deepEqual(await tab.problems(), []);
    } finally {
      await tab.close();
    }
  });

  test('hostile names and tags stay text: nothing runs, nothing is injected, every link is exact', async () => {
    const kinds = (t) => t.evaluate(() => [...new Set([...document.querySelectorAll('*')].map((e) => e.tagName))]);
    // One tab at a time: Firefox's tab behind another is not painted, and cannot be hovered.
    const plain = await open(engine, 'plain');
    const plainKinds = new Set(await kinds(plain).finally(() => plain.close()));
    const tab = await open(engine, 'hostile');
    try {
      // Hover every link, sort by every column, filter by markup: whatever is done, nothing runs.
      const links = await tab.evaluate(() => document.querySelectorAll('#rows a').length);
      for (let i = 0; i < links; ++i) await tab.hoverFound((n) => document.querySelectorAll('#rows a')[n], i);
      for (const key of ['name', 'artist', 'title', 'album', 'size']) await tab.click(`thead th.c-${key} button`);
      await tab.fill('#filter', '<img src=x onerror=alert(1)>');
      await tab.fill('#filter', '');
      await sleep(200);
      assert.deepEqual(await tab.problems(), [], 'dialogs, errors');

      const attributes = await tab.evaluate(() => [...document.querySelectorAll('*')].flatMap((e) =>
        e.getAttributeNames().filter((a) => a.startsWith('on')).map((a) => `${e.tagName} ${a}`)));
      assert.deepEqual(attributes, [], 'event attributes');
      assert.deepEqual((await kinds(tab)).filter((k) => !plainKinds.has(k)), [], 'elements the page does not write');

      const rows = await tab.evaluate(() => [...document.querySelectorAll('#rows th a')].map((a) => ({
        href: a.getAttribute('href'), text: a.textContent })));
      const expected = HOSTILE.map((e) => ({ href: standardHref(e.name), text: shownName(e.name) }));
      const byHref = (a, b) => (a.href < b.href ? -1 : a.href > b.href ? 1 : 0);
      assert.deepEqual([...rows].sort(byHref), [...expected].sort(byHref), 'link addresses and texts');
      for (const { href } of rows) {
        const response = await fetch(trees.hostile.server.url(href));
        await response.arrayBuffer();
        assert.equal(response.status, 200, href);
      }

      const shown = await tab.evaluate(() => document.body.innerText);
      assert.ok(shown.includes('<img src=x onerror=alert(1)>'), 'a tag of markup shows as its text');
      assert.ok(shown.includes('Ti\ufffdtle'), 'a reordering character in a tag shows as U+FFFD');
      assert.equal(BIDI_CONTROLS.exec(shown), null, 'a formatting character in the page text');
      const buttons = await tab.evaluate(() => [...document.querySelectorAll('#rows tr')]
        .filter((tr) => tr.querySelector('td.c-play button')).map((tr) => tr.querySelector('.c-name').textContent));
      assert.ok(buttons.every((name) => /\.mp3$/i.test(name)), 'play buttons on .mp3 rows only');
    } finally {
      await tab.close();
    }
  });
});
