// A recursive tree's pages find, play and shuffle the tracks of every folder below them, from the
// library each page carries: from a page three levels deep and from the top, served below /music/
// by nginx and opened from disk; hostile names and tags in the library stay text; in Chromium,
// Firefox and WebKit.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { inEveryEngine } from './engines.mjs';
import { HOSTILE } from './fixtures.mjs';
import { axeViolations, id3v2, lameMp3, makeTree, startNginx, writeModernPage } from './modern_harness.mjs';

// Folder by folder, in the order the pages list them: each MP3's name and title.
const FOLDERS = [
  ['', [['top.mp3', 'Top Song']]],
  ['Alpha/', [['a1.mp3', 'Alpha One'], ['a2.mp3', 'Alpha Two']]],
  ['Alpha/Beta/', [['b1.mp3', 'Beta One']]],
  ['Alpha/Beta/Gamma/', [['c1.mp3', 'Gamma One']]],
  ['Sibling/', [['s1.mp3', 'S\u00efbling S\u00f3ng']]],
];
const DEEP = 'Alpha/Beta/Gamma/index.html';
const HOSTILE_FOLDER = 'Hostile <i>&amp;"x"';
const HOSTILE_TRACKS = HOSTILE.filter((entry) => /\.mp3$/.test(entry.name.toString('latin1')));
const TRACKS = FOLDERS.reduce((sum, [, tracks]) => sum + tracks.length, 0) + HOSTILE_TRACKS.length;


let root;
let music;

before(() => {
  const second = lameMp3(1, 32);
  root = makeTree([
    ...FOLDERS.flatMap(([folder, tracks]) => tracks.map(([name, title]) => ({
      name: Buffer.from(`music/${folder}${name}`),
      data: Buffer.concat([id3v2({ TIT2: title, TPE1: 'Z\u00f6e', TALB: folder || 'Top' }), second]),
    }))),
    ...HOSTILE.map((entry) => ({ ...entry, name: Buffer.concat([Buffer.from(`music/${HOSTILE_FOLDER}/`), entry.name]) })),
  ]);
  music = path.join(root, 'music');
  writeModernPage(music, ['--recursive']);
  // nginx's workers run as nobody.
  execFileSync('chmod', ['-R', 'a+rX', root]);
});

after(() => {
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

const ready = () => document.documentElement.dataset.ready === 'true';
const at = (tab, address) => tab.waitFor((wanted) => location.href === wanted &&
  document.documentElement.dataset.ready === 'true', address);

// The track playing, by its address below /music/, once it plays.
const playing = (tab, wanted) => tab.waitFor((name) => {
  const audio = document.getElementById('audio');
  return decodeURI(audio.src).endsWith(`/music/${name}`) && audio.currentTime > 0.1;
}, wanted);
const source = (tab) => tab.evaluate(() => decodeURI(document.getElementById('audio').src).split('/music/')[1]);

// What the results show: title, artist, album, length, the folder's text and page; and the count.
const results = (tab) => tab.evaluate(() => ({
  count: document.getElementById('count').textContent,
  rows: [...document.querySelectorAll('#found-rows tr')].map((row) => [...row.cells].slice(1).map((cell) =>
    cell.textContent).concat(row.querySelector('.c-folder a').getAttribute('href'))),
}));

// The scope chosen from the keyboard: the arrows step through the choices, each one taken at once.
async function chooseScope(tab, value) {
  const steps = await tab.evaluate((wanted) => {
    const scope = document.getElementById('scope');
    return [...scope.options].findIndex((option) => option.value === wanted) - scope.selectedIndex;
  }, value);
  await tab.focus('#scope');
  for (let i = 0; i < Math.abs(steps); ++i) await tab.press(steps > 0 ? 'ArrowDown' : 'ArrowUp');
}

inEveryEngine('the library below a page', (engine, hooks) => {
  let nginx;
  hooks.before(async () => {
    nginx = await startNginx(root);
  });
  hooks.after(() => nginx?.stop());
  const pageOf = (kind, page) => (kind === 'disk' ? `file://${music}/${page}` : `${nginx.origin}/music/${page}`);

  for (const kind of ['nginx', 'disk']) {
    test(`${kind}: a search from three levels down and from the top finds a sibling's track, which plays`,
      async () => {
        const tab = await engine.open(pageOf(kind, DEEP));
        try {
          await tab.waitFor(ready);
          // Below the deepest folder there is nothing: it offers only itself and the whole library.
          assert.deepEqual(await tab.evaluate(() => Array.from(document.getElementById('scope').options,
            (option) => option.value)), ['here', 'all']);
          await tab.fill('#filter', 'sibling song');
          assert.deepEqual(await results(tab), { count: '0 of 1 files', rows: [] });
          // The whole library is the top page's, with the query.
          await chooseScope(tab, 'all');
          await at(tab, `${pageOf(kind, 'index.html')}#in=all&q=sibling+song`);
          const found = { count: `1 of ${TRACKS} tracks`, rows: [['S\u00efbling S\u00f3ng', 'Z\u00f6e', 'Sibling/', '0:01',
            'Sibling', 'Sibling/index.html']] };
          assert.deepEqual(await results(tab), found);
          assert.equal(await tab.evaluate(() => document.getElementById('scope').value), 'below');
          // Back on the deep page, its own scope is shown again; over nginx, asking nothing outside the
          // tree (checked below).
          await tab.back();
          await at(tab, `${pageOf(kind, DEEP)}#q=sibling+song`);
          assert.equal(await tab.evaluate(() => document.getElementById('scope').value), 'here');
          // An address naming the whole library on a subpage opens the top page's.
          await tab.goto(`${pageOf(kind, DEEP)}#in=all&q=sibling+song`);
          await at(tab, `${pageOf(kind, 'index.html')}#in=all&q=sibling+song`);
          assert.deepEqual(await results(tab), found);
          // From the keyboard: the found row's play button, and Enter.
          await tab.focus('#found-rows button');
          await tab.press('Enter');
          await playing(tab, 'Sibling/s1.mp3');
          assert.deepEqual(await tab.evaluate(() => {
            const link = document.querySelector('#now a');
            return [document.getElementById('now').textContent, link.textContent, link.getAttribute('href')];
          }), ['Z\u00f6e \u2013 S\u00efbling S\u00f3ng \u00b7 Sibling', 'Sibling', 'Sibling/index.html']);
          // The scope and the query live in the fragment: a reload keeps them.
          await tab.reload();
          await tab.waitFor(ready);
          assert.deepEqual(await results(tab), found);
          // And from the top page itself, Everything below finds it too; This folder does not.
          await chooseScope(tab, 'here');
          assert.equal(await tab.evaluate(() => document.getElementById('found').hidden), true);
          assert.equal(await tab.evaluate(() => location.hash), '#q=sibling+song');
          assert.deepEqual(await tab.problems(), []);
          if (kind === 'nginx') {
            const asked = nginx.asked();
            assert.ok(asked.includes('/music/Sibling/s1.mp3 206') || asked.includes('/music/Sibling/s1.mp3 200'),
              asked.join('\n'));
            assert.deepEqual(asked.filter((line) => !line.startsWith('/music/')), [], 'asked outside the tree');
          }
        } finally {
          await tab.close();
        }
      });
  }

  test('Play everything below crosses folders in order; Shuffle everything below plays each track once', async () => {
    const tab = await engine.open(pageOf('nginx', 'Alpha/index.html'));
    try {
      await tab.waitFor(ready);
      // This folder's rows in the table's order (Name, descending), then each folder below in turn.
      await tab.click('thead th.c-name button');
      await tab.click('thead th.c-name button');
      await tab.click('#play-below');
      await playing(tab, 'Alpha/a2.mp3');
      await tab.click('#next');
      await playing(tab, 'Alpha/a1.mp3');
      // One ends, and the next folder's first plays.
      await playing(tab, 'Alpha/Beta/b1.mp3');
      assert.deepEqual(await tab.evaluate(() => [document.querySelector('#now a').textContent,
        document.querySelector('#now a').getAttribute('href')]), ['Alpha / Beta', 'Beta/index.html']);
      await tab.click('#next');
      await playing(tab, 'Alpha/Beta/Gamma/c1.mp3');
      await tab.click('#previous');
      await playing(tab, 'Alpha/Beta/b1.mp3');

      const everyTrack = ['Alpha/a1.mp3', 'Alpha/a2.mp3', 'Alpha/Beta/b1.mp3', 'Alpha/Beta/Gamma/c1.mp3'];
      await tab.click('#shuffle-below');
      assert.equal(await tab.evaluate(() => document.getElementById('shuffle').getAttribute('aria-pressed')), 'true');
      const order = [];
      for (let i = 0; i < everyTrack.length; ++i) {
        if (i > 0) {
          const before = await source(tab);
          await tab.click('#next');
          await tab.waitFor((was) => !decodeURI(document.getElementById('audio').src).endsWith(was), before);
        }
        order.push(await source(tab));
      }
      assert.deepEqual([...order].sort(), [...everyTrack].sort(), `one pass: ${order}`);
      // The next pass begins with another track than the last.
      await tab.click('#next');
      await tab.waitFor((was) => !decodeURI(document.getElementById('audio').src).endsWith(was), order.at(-1));
      assert.ok(everyTrack.includes(await source(tab)));
      assert.deepEqual(await tab.problems(), []);
    } finally {
      await tab.close();
    }
  });

  test('hostile names and tags in the library stay text', async () => {
    const tab = await engine.open(pageOf('nginx', 'index.html#in=below&q=alert'));
    try {
      await tab.waitFor(ready);
      await tab.waitFor(() => document.querySelectorAll('#found-rows tr').length > 0);
      // A scope the page does not offer is this folder; nothing of the fragment becomes markup.
      for (const fragment of ['#in=<img src=x onerror=alert(1)>&q=x', '#in=__proto__&q=x', '#in=BELOW&q=x']) {
        await tab.goto(pageOf('nginx', `index.html${fragment}`));
        await tab.waitFor(() => document.getElementById('filter').value === 'x');
        assert.deepEqual(await tab.evaluate(() => [document.getElementById('scope').value,
          document.getElementById('found').hidden, document.querySelectorAll('img, svg, b').length]), ['here', true, 0],
        fragment);
      }
      await tab.goto(pageOf('nginx', 'index.html#in=below&q=alert'));
      await tab.waitFor(() => document.querySelectorAll('#found-rows tr').length > 0);
      await tab.fill('#filter', '<img src=x onerror=alert(1)>');
      await tab.fill('#filter', 'mp3');
      assert.deepEqual(await tab.evaluate(() => [...document.querySelectorAll('main *')].flatMap((e) =>
        e.getAttributeNames().filter((a) => a.startsWith('on')).map((a) => `${e.tagName} ${a}`))), []);
      // Each row as the library has it: its texts as text, its address the block's own segments.
      const mismatches = await tab.evaluate(() => {
        const library = JSON.parse(document.getElementById('library').textContent);
        const folder = (d) => (d === -1 ? '' : folder(library.dirs[d][0]) + library.dirs[d][1]);
        const wanted = new Map(library.tracks.map((t) => [folder(t[0]) + t[1], [t[2], t[3], t[4]]]));
        return [...document.querySelectorAll('#found-rows tr')].flatMap((row) => {
          const href = row.querySelector('.c-name a').getAttribute('href');
          const shown = ['name', 'artist', 'album'].map((key) => row.querySelector(`.c-${key}`).textContent);
          const kinds = [...row.querySelectorAll('*')].map((e) => e.tagName).join(' ');
          return JSON.stringify(wanted.get(href)) === JSON.stringify(shown) && kinds === 'TD BUTTON TH A TD TD TD TD A'
            ? [] : [`${href} ${JSON.stringify(shown)} ${kinds}`];
        });
      });
      assert.deepEqual(mismatches, []);
      const hostile = await tab.evaluate(() => document.querySelectorAll('#found-rows tr').length);
      assert.ok(hostile >= HOSTILE.filter((e) => /\.mp3$/.test(e.name.toString('latin1'))).length, `${hostile} rows`);
      for (const href of await tab.evaluate(() => [...document.querySelectorAll('#found-rows .c-name a')]
        .map((a) => a.href))) {
        const response = await fetch(href);
        await response.arrayBuffer();
        assert.equal(response.status, 200, href);
      }
      assert.deepEqual(await tab.problems(), []);
    } finally {
      await tab.close();
    }
  });

  for (const scheme of ['light', 'dark']) {
    test(`the scope and the results pass axe-core in the ${scheme} scheme, and fit 390 px`, async () => {
      const tab = await engine.open(pageOf('nginx', 'Alpha/index.html#in=below&q=one'), { colorScheme: scheme,
        width: 390, height: 844 });
      try {
        await tab.waitFor(() => document.querySelectorAll('#found-rows tr').length === 2);
        assert.deepEqual(await axeViolations(tab), []);
        // WebKit's narrowest window holds the tab as a frame of 390 px.
        assert.deepEqual(await tab.evaluate(() => [window.innerWidth, document.documentElement.scrollWidth]),
          [390, 390]);
      } finally {
        await tab.close();
      }
    });
  }
});
