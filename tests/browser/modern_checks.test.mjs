// The modern page checked by others' tools and by hostile input: the Nu Html Checker on the pages
// of every fixture, axe-core in both colour schemes, a recursive tree's breadcrumb, and the
// hostile names and tags, which must stay text.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { BIDI_CONTROLS, HOSTILE, PLAIN } from './fixtures.mjs';
import { launchBrowser } from './harness.mjs';
import { lameMp3, makeTree, ready, recordedPage, serveTree, writeModernPage } from './modern_harness.mjs';
import { songEntries } from './modern_fixtures.mjs';

const require = createRequire(import.meta.url);
const AXE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const VNU = require.resolve('vnu-jar/build/dist/vnu.jar');

let browser;
const trees = {};
const servers = [];

// A tree of three levels with a cover picture, for the breadcrumb and the checkers.
function recursiveEntries() {
  const song = lameMp3(1, 128);
  const jpeg = Buffer.from('/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//////////////////////////////////////////////////' +
    '////////////////////////////////////wgALCAABAAEBAREA/8QAFBABAAAAAAAAAAAAAAAAAAAAAP/aAAgBAQABPxA=', 'base64');
  return [
    { name: Buffer.from('top.mp3'), data: song },
    { name: Buffer.from('Rock & Roll/Cover.JPG'), data: jpeg },
    { name: Buffer.from('Rock & Roll/riff.mp3'), data: song },
    { name: Buffer.from('Rock & Roll/80s/synth.mp3'), data: song },
  ];
}

before(async () => {
  browser = await launchBrowser();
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
  await browser?.close();
  await Promise.all(servers.map((server) => server.close()));
  for (const { dir } of Object.values(trees)) fs.rmSync(dir, { recursive: true, force: true });
});

async function open(tree, page = 'index.html', options = {}) {
  const context = await browser.newContext(options);
  const opened = await recordedPage(context);
  await opened.page.goto(trees[tree].server.url(page), { waitUntil: 'load' });
  if (await opened.page.$('script')) await ready(opened.page);
  return { context, ...opened };
}

// The checker cannot verify what the policy allows by a hash (the inline style and script) or by
// 'self' (the cover picture, for want of the page's origin), and says the policy may block it;
// Chromium, which does verify them, is the judge there (the policy checks from disk and over HTTP,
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

test('the cover picture loads under the policy from disk and over HTTP', async () => {
  for (const address of [`file://${trees.tree.dir}/Rock%20%26%20Roll/index.html`,
    trees.tree.server.url('Rock%20%26%20Roll/index.html')]) {
    const context = await browser.newContext();
    const { page, record } = await recordedPage(context);
    try {
      await page.goto(address, { waitUntil: 'load' });
      await ready(page);
      assert.ok(await page.evaluate(() => document.querySelector('.cover').naturalWidth > 0), address);
      assert.deepEqual(await page.evaluate(() => window.policyViolations ?? []), [], address);
      assert.deepEqual(record.errors, [], address);
    } finally {
      await context.close();
    }
  }
});

async function axeViolations(page) {
  await page.evaluate(AXE);
  return page.evaluate(async () => {
    const results = await window.axe.run(document);
    return results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
}

for (const scheme of ['light', 'dark']) {
  test(`axe-core finds no violation in the ${scheme} scheme`, async () => {
    for (const [tree, page] of [['songs', 'index.html'], ['tree', 'Rock%20%26%20Roll/80s/index.html'],
      ['tree', 'Rock%20%26%20Roll/index.html'], ['hostile', 'index.html'], ['still', 'index.html']]) {
      const opened = await open(tree, page, { colorScheme: scheme });
      try {
        // Sorted, so that the sorted header's state is checked too.
        if (tree !== 'still') await opened.page.click('thead th.c-name button');
        assert.deepEqual(await axeViolations(opened.page), [], `${tree} ${page}`);
      } finally {
        await opened.context.close();
      }
    }
  });
}

test('the breadcrumb leads up through every page above, and rows down into the directories', async () => {
  const { context, page, record } = await open('tree', 'Rock%20%26%20Roll/80s/index.html');
  try {
    const crumbs = await page.$$eval('.crumbs li', (items) => items.map((li) => ({
      text: li.textContent, href: li.querySelector('a')?.getAttribute('href') ?? null,
      current: li.getAttribute('aria-current'),
    })));
    assert.deepEqual(crumbs, [
      { text: 'Home', href: '../../index.html', current: null },
      { text: 'Rock & Roll', href: '../index.html', current: null },
      { text: '80s', href: null, current: 'page' },
    ]);
    await page.click('.crumbs a >> text=Rock & Roll');
    await ready(page);
    assert.equal(await page.textContent('h1'), 'Rock & Roll');
    assert.equal(await page.getAttribute('.cover', 'src'), 'Cover.JPG');
    assert.ok(await page.evaluate(() => document.querySelector('.cover').naturalWidth > 0), 'the cover loads');
    await page.click('#dirs a');
    await ready(page);
    assert.equal(await page.textContent('h1'), '80s');
    await page.click('.crumbs a >> text=Home');
    await ready(page);
    assert.deepEqual(await page.$$eval('#dirs a', (links) => links.map((a) => a.getAttribute('href'))),
      ['Rock%20%26%20Roll/index.html']);
    assert.deepEqual(record.errors, []);
  } finally {
    await context.close();
  }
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

test('hostile names and tags stay text: nothing runs, nothing is injected, every link is exact', async () => {
  const { context, page, record } = await open('hostile');
  const plain = await open('plain');
  try {
    // Hover every link, sort by every column, filter by markup: whatever is done, nothing runs.
    for (const link of await page.$$('#rows a')) await link.hover();
    for (const key of ['name', 'artist', 'title', 'album', 'size']) await page.click(`thead th.c-${key} button`);
    await page.fill('#filter', '<img src=x onerror=alert(1)>');
    await page.fill('#filter', '');
    await page.waitForTimeout(200);
    assert.deepEqual(record.dialogs, [], 'dialogs');
    assert.deepEqual(record.errors, [], 'errors');

    const attributes = await page.$$eval('*', (elements) => elements.flatMap((e) =>
      e.getAttributeNames().filter((a) => a.startsWith('on')).map((a) => `${e.tagName} ${a}`)));
    assert.deepEqual(attributes, [], 'event attributes');
    const kinds = (p) => p.$$eval('*', (elements) => [...new Set(elements.map((e) => e.tagName))]);
    const plainKinds = new Set(await kinds(plain.page));
    assert.deepEqual((await kinds(page)).filter((k) => !plainKinds.has(k)), [], 'elements the page does not write');

    const rows = await page.$$eval('#rows th a', (links) => links.map((a) => ({ href: a.getAttribute('href'),
      text: a.textContent })));
    const expected = HOSTILE.map((e) => ({ href: standardHref(e.name), text: shownName(e.name) }));
    const byHref = (a, b) => (a.href < b.href ? -1 : a.href > b.href ? 1 : 0);
    assert.deepEqual([...rows].sort(byHref), [...expected].sort(byHref), 'link addresses and texts');
    for (const { href } of rows) {
      const response = await context.request.get(trees.hostile.server.url(href));
      assert.equal(response.status(), 200, href);
    }

    const shown = await page.evaluate(() => document.body.innerText);
    assert.ok(shown.includes('<img src=x onerror=alert(1)>'), 'a tag of markup shows as its text');
    assert.ok(shown.includes('Ti\ufffdtle'), 'a reordering character in a tag shows as U+FFFD');
    assert.equal(BIDI_CONTROLS.exec(shown), null, 'a formatting character in the page text');
    const buttons = await page.$$eval('#rows tr', (trs) => trs.filter((tr) => tr.querySelector('td.c-play button'))
      .map((tr) => tr.querySelector('.c-name').textContent));
    assert.ok(buttons.every((name) => /\.mp3$/i.test(name)), 'play buttons on .mp3 rows only');
  } finally {
    await context.close();
    await plain.context.close();
  }
});
