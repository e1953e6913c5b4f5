// Resume on the modern pages of a tree, in Chromium, Firefox and WebKit: the place kept over a
// reload and offered on another page of the tree, and stored state that is not the page's own
// (hostile, foreign, too large, or a full storage) left without effect.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';

import { inEveryEngine } from './engines.mjs';
import { id3v2, lameMp3, makeTree, serveTree, writeModernPage } from './modern_harness.mjs';

const TRACKS = [
  { name: 'Long Way.mp3', artist: 'Ann', title: 'Long Way', seconds: 30 },
  { name: 'Short.mp3', artist: 'Bo', title: 'Short', seconds: 5 },
  { name: 'Side B/Deep/Deep Cut.mp3', artist: 'Cy', title: 'Deep Cut', seconds: 20 },
];

let dir;
let server;

before(async () => {
  dir = makeTree(TRACKS.map((track) => ({
    name: Buffer.from(track.name),
    data: Buffer.concat([id3v2({ TPE1: track.artist, TIT2: track.title }), lameMp3(track.seconds, 32)]),
  })));
  writeModernPage(dir, ['--recursive']);
  addLibraries();
  server = await serveTree(dir);
});

after(async () => {
  await server?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// The library block of each page, as the writer and the script agree on it, for pages written
// without one.
function addLibraries() {
  const deep = [1, 'Deep%20Cut.mp3', 'Deep Cut', 'Cy', '', '', '', 20];
  const pages = [
    ['', '', [[-1, 'Side%20B/', 'Side B'], [0, 'Deep/', 'Deep']], [deep]],
    ['Side B/', '../', [[-1, 'Deep/', 'Deep']], [[0, ...deep.slice(1)]]],
    ['Side B/Deep/', '../../', [], []],
  ];
  for (const [page, up, dirs, tracks] of pages) {
    const file = `${dir}/${page}index.html`;
    const html = fs.readFileSync(file, 'utf8');
    if (html.includes('id="library"')) continue;
    const block = JSON.stringify({ v: 1, tree: 'a1b2c3d4e5f60718', top: `${up}index.html`, page: 'index.html', dirs,
      tracks });
    fs.writeFileSync(file, html.replace('</main>', `<script type="application/json" id="library">${block}</script>\n</main>`));
  }
}

const ready = (tab) => tab.waitFor(() => document.documentElement.dataset.ready === 'true');

const offer = (tab) => tab.evaluate(() => {
  const button = document.getElementById('resume');
  return button.hidden ? null : button.textContent;
});

// Where the audio is as soon as it plays.
const playingAt = (tab) => tab.waitFor(() => {
  const audio = document.getElementById('audio');
  return !audio.paused && audio.readyState >= 3 && audio.currentTime;
});

const playingTrack = (tab) => tab.evaluate(() => document.getElementById('now').textContent);

// Plays a row, lets it run past `seconds`, and gives its place.
async function playPast(tab, href, seconds) {
  await tab.clickFound((wanted) => document.querySelector(`#rows a[href="${wanted}"]`).closest('tr')
    .querySelector('button'), href);
  return tab.waitFor((at) => {
    const audio = document.getElementById('audio');
    return audio.currentTime > at && audio.currentTime;
  }, seconds);
}

inEveryEngine('resume', (engine) => {
  // From disk every page shares one storage of the browser's: the tree's id keeps trees apart.
  for (const [label, address] of [['over HTTP', (page) => server.url(page)], ['from disk', (page) => `file://${dir}/${page}`]]) {
  test(`${label}: the place is kept over a reload and offered on the pages whose tracks hold it`, async () => {
    const tab = await engine.open(address('index.html'));
    try {
      await ready(tab);
      assert.equal(await offer(tab), null, 'nothing kept yet');
      await tab.click('thead th.c-name button');
      await tab.click('thead th.c-name button');
      await playPast(tab, 'Long%20Way.mp3', 2);
      // The page goes at once: the place is the one kept as it goes, not a few seconds' older one.
      const left = await tab.evaluate(() => document.getElementById('audio').currentTime);
      await tab.goto(address('index.html'));
      await ready(tab);
      const said = await offer(tab);
      assert.match(said, /^Resume: Ann \u2013 Long Way, 0:0\d of 0:30$/);
      assert.equal(await tab.evaluate(() => document.querySelector('thead [aria-sort]').className), 'c-n',
        'the order comes back with the click, not before');
      await tab.click('#resume');
      const at = await playingAt(tab);
      assert.ok(Math.abs(at - left) < 1, `resumed at ${at}, left at ${left}`);
      assert.equal(await playingTrack(tab), 'Ann \u2013 Long Way');
      assert.deepEqual(await tab.evaluate(() => [document.querySelector('thead [aria-sort]').className,
        document.querySelector('thead [aria-sort]').getAttribute('aria-sort'), document.getElementById('resume').hidden]),
      ['c-name', 'descending', true]);

      // A page below the top does not hold that track: no offer. Its own track is offered above.
      await tab.goto(address('Side%20B/Deep/index.html'));
      await ready(tab);
      assert.equal(await offer(tab), null);
      await playPast(tab, 'Deep%20Cut.mp3', 1.2);
      const deep = await tab.evaluate(() => {
        const audio = document.getElementById('audio');
        audio.pause();
        return audio.currentTime;
      });
      await tab.goto(address('index.html'));
      await ready(tab);
      assert.equal(await offer(tab), `Resume: Cy \u2013 Deep Cut, 0:0${Math.floor(deep)} of 0:20`);
      await tab.click('#resume');
      const there = await playingAt(tab);
      assert.ok(Math.abs(there - deep) < 1, `resumed at ${there}, left at ${deep}`);
      assert.match(await playingTrack(tab), /^Cy \u2013 Deep Cut/);

      // A track of a folder below links to its own folder's page.
      const moment = await tab.evaluate(() => {
        const audio = document.getElementById('audio');
        audio.pause();
        return Math.floor(audio.currentTime);
      });
      await tab.evaluate(() => {
        Object.defineProperty(navigator, 'clipboard', { value: undefined });
      });
      await tab.click('#copy-link');
      assert.equal(await tab.evaluate(() => document.getElementById('link').value),
        `${address('Side%20B/Deep/index.html')}#play=Deep%20Cut.mp3&t=0:${String(moment).padStart(2, '0')}`);
      assert.deepEqual(await tab.problems(), []);
    } finally {
      await tab.close();
    }
  });
  }

  test('stored state that is not this tree\'s, not a track of its pages, or not as written, is inert', async () => {
    const tab = await engine.open(server.url('index.html'));
    try {
      await ready(tab);
      const tree = await tab.evaluate(() => JSON.parse(document.getElementById('library').textContent).tree);
      const key = `mp3tohtml-resume-${tree}`;
      const good = { v: 1, tree, track: 'Long%20Way.mp3', at: 3.4, scope: 'here', seed: null, begin: 0, sort: null };
      const json = (changes) => JSON.stringify({ ...good, ...changes });
      // [what is stored under which key, the offer then, whether it is malformed and so goes]
      const cases = [
        [key, 'not json {', null, true],
        [key, '[]', null, true],
        [key, 'null', null, true],
        [key, '"Long%20Way.mp3"', null, true],
        [key, json({ v: 2 }), null, true],
        [key, json({ tree: '0123456789abcdef' }), null, true],
        [key, json({ track: 5 }), null, true],
        [key, json({ at: -1 }), null, true],
        [key, json({ at: '3' }), null, true],
        [key, json({ at: 1e308 }), null, false],
        [key, json({ at: 30 }), null, false],
        [key, json({ scope: 'all' }), null, true],
        [key, json({ seed: 2 ** 40 }), null, true],
        [key, json({ begin: 1.5 }), null, true],
        [key, json({ sort: { key: 'name' } }), null, true],
        [key, json({ pad: 'x'.repeat(70000) }), null, true],
        [key, json({ track: 'Nope.mp3' }), null, false],
        [key, json({ track: '../Long%20Way.mp3' }), null, false],
        [key, json({ track: 'long%20way.mp3' }), null, false],
        [key, json({ track: 'Long Way.mp3' }), null, false],
        [key, json({ track: 'http://elsewhere.example/Long%20Way.mp3' }), null, false],
        [key, json({ track: '<img src=x onerror=alert(1)>' }), null, false],
        ['mp3tohtml-resume-0123456789abcdef', json({ tree: '0123456789abcdef' }), null, false],
        // Texts come from the page; a sort that is no column is left alone.
        [key, json({ title: '<b>Evil</b>', artist: 'Mallory', sort: '<b>-asc', seed: 7, begin: 99 }),
          'Resume: Ann \u2013 Long Way, 0:03 of 0:30', false],
      ];
      for (const [storedKey, value, offered, goes] of cases) {
        await tab.evaluate((k, v) => {
          localStorage.clear();
          localStorage.setItem(k, v);
        }, storedKey, value);
        await tab.goto(server.url('index.html'));
        await ready(tab);
        const label = `${storedKey}: ${value.slice(0, 120)}`;
        assert.equal(await offer(tab), offered, label);
        assert.equal(await tab.evaluate((k) => localStorage.getItem(k) === null, storedKey), goes, label);
        assert.equal(await tab.evaluate(() => document.querySelectorAll('b, img').length), 0, label);
      }
      await tab.click('#resume');
      assert.ok(Math.abs(await playingAt(tab) - 3.4) < 1);
      assert.equal(await tab.evaluate(() => document.querySelector('thead [aria-sort]').className), 'c-n');

      // The place replaces what was there, in a value far under its limit.
      await tab.evaluate(() => document.getElementById('audio').pause());
      const kept = JSON.parse(await tab.waitFor((k) => {
        const text = localStorage.getItem(k);
        return !text.includes('Mallory') && text;
      }, key));
      assert.deepEqual([kept.tree, kept.track, kept.title, kept.artist], [tree, 'Long%20Way.mp3', undefined, undefined]);

      // A full storage: the place is not kept, and nothing complains.
      const filled = await tab.evaluate(() => {
        localStorage.clear();
        let size = 1 << 20;
        for (let i = 0; size >= 16; ++i) {
          try {
            localStorage.setItem(`fill-${i}`, 'x'.repeat(size));
          } catch {
            size >>= 1;
          }
        }
        return localStorage.length;
      });
      assert.ok(filled > 0);
      await playPast(tab, 'Short.mp3', 1);
      await tab.evaluate(() => document.getElementById('audio').pause());
      await tab.goto(server.url('index.html'));
      await ready(tab);
      assert.equal(await offer(tab), null);
      await tab.evaluate(() => localStorage.clear());
      assert.deepEqual(await tab.problems(), []);
    } finally {
      await tab.close();
    }
  });
});
