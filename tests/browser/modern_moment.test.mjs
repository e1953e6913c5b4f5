// A link to a moment of a track on the modern page, in Chromium, Firefox and WebKit: "Copy link"
// on the playing track, the link opened again, and fragments that name nothing or nearly a row.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import { after, before, test } from 'node:test';

import { inEveryEngine } from './engines.mjs';
import { id3v2, lameMp3, makeTree, serveTree, writeModernPage } from './modern_harness.mjs';

// Two tracks long enough to seek in, and one whose name is markup and quotes.
const TRACKS = [
  { name: 'Long Way.mp3', href: 'Long%20Way.mp3', artist: 'Ann', title: 'Long Way', seconds: 8 },
  { name: 'Say "hi" <b>.mp3', href: 'Say%20%22hi%22%20%3Cb%3E.mp3', artist: '', title: '', seconds: 3 },
  { name: 'Short.mp3', href: 'Short.mp3', artist: 'Bo', title: 'Short', seconds: 5 },
];

let dir;
let server;
// A page of more rows than it writes as markup, drawn from its data, a track far down.
let large;
let largeServer;

before(async () => {
  dir = makeTree(TRACKS.map((track) => ({
    name: Buffer.from(track.name),
    data: Buffer.concat([id3v2({ TPE1: track.artist, TIT2: track.title }), lameMp3(track.seconds, 32)]),
  })));
  writeModernPage(dir);
  server = await serveTree(dir);
  large = makeTree([...Array.from({ length: 5100 }, (_, i) => ({ name: Buffer.from(`${String(i).padStart(4, '0')}.mp3`),
    data: Buffer.alloc(1) })), { name: Buffer.from('Far Down.mp3'), data: lameMp3(3, 32) }]);
  writeModernPage(large);
  largeServer = await serveTree(large);
});

after(async () => {
  await server?.close();
  await largeServer?.close();
  for (const tree of [dir, large]) if (tree) fs.rmSync(tree, { recursive: true, force: true });
});

// The row the player holds, the offers shown, the audio's place, and any element a fragment
// could have made.
const shown = (tab) => tab.evaluate(() => {
  const visible = (id) => document.getElementById(id).hidden ? null : document.getElementById(id).textContent;
  const audio = document.getElementById('audio');
  return {
    current: document.querySelector('#rows tr[aria-current] .c-name a')?.getAttribute('href') ?? null,
    playFrom: visible('play-from'),
    resume: visible('resume'),
    at: audio.currentTime,
    strange: document.querySelectorAll('img, svg, iframe, b').length,
  };
});

const ready = (tab) => tab.waitFor(() => document.documentElement.dataset.ready === 'true');

// A link's row chosen and its audio at the moment, ready to play.
const cued = (tab, at) => tab.waitFor((wanted) => {
  const audio = document.getElementById('audio');
  return audio.readyState >= 1 && Math.abs(audio.currentTime - wanted) < 0.01;
}, at);

inEveryEngine('a link to a moment', (engine) => {
  const page = () => server.url('index.html');

  test('Copy link gives the page with the track and time, and the link opened plays from there', async () => {
    const tab = await engine.open(page());
    try {
      await ready(tab);
      assert.equal(await tab.evaluate(() => document.getElementById('copy-link').hidden), true, 'nothing playing');
      await tab.clickFound(() => document.querySelector('#rows a[href="Long%20Way.mp3"]').closest('tr')
        .querySelector('button'));
      await tab.waitFor(() => document.getElementById('audio').currentTime > 2.1);
      const at = Math.floor(await tab.evaluate(() => {
        const audio = document.getElementById('audio');
        audio.pause();
        return audio.currentTime;
      }));
      const link = `${page()}#play=Long%20Way.mp3&t=0:0${at}`;

      // On 127.0.0.1 the page is a secure context: the link goes to the clipboard.
      await tab.evaluate(() => {
        const clipboard = navigator.clipboard;
        const write = clipboard.writeText.bind(clipboard);
        clipboard.writeText = (text) => {
          window.__copied = text;
          return write(text);
        };
      });
      await tab.click('#copy-link');
      await tab.waitFor(() => document.getElementById('copied').textContent === 'Link copied' ||
        !document.getElementById('share').hidden);
      assert.deepEqual(await tab.evaluate(() => [window.__copied, document.getElementById('copied').textContent,
        document.getElementById('share').hidden]), [link, 'Link copied', true]);

      // Without the Clipboard API the link waits, selected, in a field that says how to copy it.
      await tab.evaluate(() => {
        Object.defineProperty(navigator, 'clipboard', { value: undefined });
      });
      await tab.click('#copy-link');
      assert.deepEqual(await tab.evaluate(() => {
        const field = document.getElementById('link');
        return [field.value, field.checkVisibility(), document.activeElement === field, field.selectionStart,
          field.selectionEnd, field.labels[0].textContent];
      }), [link, true, true, 0, link.length, 'Press Ctrl+C']);

      await tab.goto('about:blank');
      await tab.goto(link);
      await ready(tab);
      // What the page kept before goes: the page the link opened keeps its own place.
      await tab.evaluate(() => localStorage.clear());
      await cued(tab, at);
      const opened = await shown(tab);
      assert.deepEqual(opened, { current: 'Long%20Way.mp3', playFrom: `Play from 0:0${at}`, resume: null, at,
        strange: 0 });
      assert.equal(await tab.evaluate(() => document.getElementById('now').textContent), 'Ann \u2013 Long Way');
      await tab.click('#play-from');
      await tab.waitFor((from) => {
        const audio = document.getElementById('audio');
        return !audio.paused && audio.currentTime > from + 0.2;
      }, at);
      assert.equal(await tab.evaluate(() => document.getElementById('play-from').hidden), true);

      // A fragment that names nothing changes nothing.
      await tab.evaluate(() => {
        location.hash = '#play=Nothing.mp3&t=0:01';
      });
      await tab.waitFor(() => location.hash === '#play=Nothing.mp3&t=0:01');
      const still = await shown(tab);
      assert.deepEqual([still.current, still.playFrom, still.at > at], ['Long%20Way.mp3', null, true]);
      assert.equal(await tab.evaluate(() => document.getElementById('audio').paused), false);

      // A page opened by a link keeps its place too.
      await tab.goto(page());
      await ready(tab);
      assert.match(await tab.evaluate(() => document.getElementById('resume').textContent),
        /^Resume: Ann \u2013 Long Way, 0:0\d of 0:08$/);
      assert.deepEqual(await tab.problems(), []);
    } finally {
      await tab.close();
    }
  });

  test('a fragment picks a row only by its exact address, and a time only within the track', async () => {
    const cases = [
      // [fragment, the row chosen, the moment offered]
      ['#play=Short.mp3&t=0:03', 'Short.mp3', 3],
      ['#sort=name-desc&x=%3Cb%3E&play=Short.mp3&play2=Long%20Way.mp3&t=0:02&q=', 'Short.mp3', 2],
      ['#play=Short.mp3&t=0%3A04', 'Short.mp3', 4],
      ['#play=Long%20Way.mp3&t=0:00:07', 'Long%20Way.mp3', 7],
      ['#play=Say "hi" <b>.mp3&t=0:01', 'Say%20%22hi%22%20%3Cb%3E.mp3', 1],
      ...['0:05', '0:5', '9:99', '-0:01', '1:02:03:04', '0:01.5', '1e3', '', '%00'].map((t) =>
        [`#play=Short.mp3&t=${t}`, 'Short.mp3', 0]),
      ['#play=Short.mp3', 'Short.mp3', 0],
      ['#q=nothing%20like%20it&play=Short.mp3&t=0:01', 'Short.mp3', 1],
      ...['short.mp3', 'Short.mp', 'Short.mp3x', './Short.mp3', 'Long%2520Way.mp3', 'Long+Way.mp3',
        'Long%20way.mp3', '%3Cimg%20src=x%20onerror=alert(1)%3E', '<svg onload=alert(2)>', '"><b>x</b>',
        '__proto__', 'constructor', ''].map((name) => [`#play=${name}&t=0:01`, null, null]),
      ['#t=0:02', null, null],
      ['#playx=Short.mp3&t=0:02', null, null],
    ];
    const tab = await engine.open('about:blank');
    try {
      for (const [fragment, current, at] of cases) {
        await tab.goto('about:blank');
        await tab.goto(page() + fragment);
        await ready(tab);
        if (at !== null) await cued(tab, at).catch((error) => assert.fail(`${fragment}: ${error.message}`));
        const seen = await shown(tab);
        assert.deepEqual([seen.current, seen.playFrom, seen.resume, seen.strange],
          [current, at === null ? null : `Play from 0:0${at}`, null, 0], fragment);
        if (at === null) assert.equal(seen.at, 0, fragment);
      }
      assert.deepEqual(await tab.problems(), []);
    } finally {
      await tab.close();
    }
  });

  test('on a page that draws its rows from data, a link finds its row through the data', async () => {
    const tab = await engine.open(`${largeServer.url('index.html')}#play=Far%20Down.mp3&t=0:02`);
    try {
      await ready(tab);
      assert.equal(await tab.evaluate(() => document.getElementById('rows-data') !== null), true, 'drawn from data');
      await cued(tab, 2);
      const seen = await tab.waitFor(() => {
        const row = document.querySelector('#rows tr[aria-current]');
        return row && [row.querySelector('.c-name a').getAttribute('href'), row.checkVisibility(),
          document.getElementById('play-from').textContent];
      });
      assert.deepEqual(seen, ['Far%20Down.mp3', true, 'Play from 0:02']);
      assert.deepEqual(await tab.problems(), []);
    } finally {
      await tab.close();
    }
  });

  // An address of the machine other than loopback, as a server on the network has.
  const outward = Object.values(os.networkInterfaces()).flat().find((a) => a.family === 'IPv4' && !a.internal);
  test('over plain HTTP from another address, the link waits selected in a field', {
    skip: outward ? false : 'no network address other than loopback',
  }, async () => {
    const plain = await serveTree(dir, outward.address);
    try {
      const tab = await engine.open(`${plain.url('index.html')}#play=Short.mp3&t=0:03`);
      try {
        await ready(tab);
        assert.equal(await tab.evaluate(() => window.isSecureContext), false);
        await cued(tab, 3);
        await tab.click('#play-from');
        await tab.waitFor(() => !document.getElementById('audio').paused);
        await tab.evaluate(() => document.getElementById('audio').pause());
        await tab.click('#copy-link');
        const link = await tab.evaluate(() => {
          const field = document.getElementById('link');
          return document.activeElement === field && field.selectionEnd === field.value.length && field.value;
        });
        assert.match(link, new RegExp(`^${plain.url('index.html').replaceAll('.', '\\.')}#play=Short\\.mp3&t=0:0[34]$`));
        assert.equal(await tab.evaluate(() => document.getElementById('copied').textContent), '');
        assert.deepEqual(await tab.problems(), []);
      } finally {
        await tab.close();
      }
    } finally {
      // A server left listening would keep the run from ending.
      await plain.close();
    }
  });
});
