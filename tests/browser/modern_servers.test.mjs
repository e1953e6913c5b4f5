// The modern pages of a tree served below /music/ by servers nobody here wrote, python's
// http.server and Debian's nginx on 127.0.0.1, and opened from disk: a subfolder's page and the
// top page, used in every way a visitor uses them, ask for nothing outside the tree's top
// directory, by the browser's record and by the servers' logs; a name of ill-formed UTF-8 plays
// from its link's exact bytes; in Chromium, Firefox and WebKit.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { freePort, inEveryEngine } from './engines.mjs';
import { accepts, lameMp3, makeTree, startNginx, waitUntil, writeModernPage } from './modern_harness.mjs';
import { COVER_JPEG, songEntries } from './modern_fixtures.mjs';

const BAD_NAME = Buffer.concat([Buffer.from('bad'), Buffer.from([0xff]), Buffer.from(' byte.mp3')]);
const BAD_SHOWN = 'bad\ufffd byte.mp3';

let root;

// python's server, its requests read from its log on stderr: '"GET /music/x HTTP/1.1" 200'.
async function startPython() {
  const port = await freePort();
  const log = [];
  const child = spawn('/usr/bin/python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', root,
    String(port)], { stdio: ['ignore', 'ignore', 'pipe'] });
  child.stderr.setEncoding('latin1');
  child.stderr.on('data', (text) => log.push(text));
  await waitUntil(() => accepts(port), "python's http.server");
  return {
    origin: `http://127.0.0.1:${port}`,
    asked: () => [...log.join('').matchAll(/"[A-Z]+ (\S+) HTTP\/[0-9.]+" (\d+)/g)].map((m) => `${m[1]} ${m[2]}`),
    stop: () => child.kill(),
  };
}

before(async () => {
  // The served tree: its top /music/ with a subfolder, a neighbour its pages must never reach
  // for, and a picture at the root that a browser would take for the site's icon.
  root = makeTree([
    ...songEntries().map((entry) => ({ ...entry, name: Buffer.concat([Buffer.from('music/'), entry.name]) })),
    { name: Buffer.concat([Buffer.from('music/'), BAD_NAME]), data: lameMp3(2, 96) },
    { name: Buffer.from('music/sub/Deep.mp3'), data: lameMp3(1, 96) },
    { name: Buffer.from('music/folder.jpg'), data: COVER_JPEG },
    { name: Buffer.from('other/index.html'), data: Buffer.from('<p>elsewhere</p>') },
    { name: Buffer.from('favicon.ico'), data: COVER_JPEG },
  ]);
  writeModernPage(path.join(root, 'music'), ['--recursive', '--playlist']);
  // nginx's workers run as nobody.
  for (const dir of [root, path.join(root, 'music'), path.join(root, 'music/sub'), path.join(root, 'other')]) {
    fs.chmodSync(dir, 0o755);
    for (const name of fs.readdirSync(dir, { encoding: 'buffer' })) {
      const file = Buffer.concat([Buffer.from(`${dir}/`), name]);
      if (fs.statSync(file).isFile()) fs.chmodSync(file, 0o644);
    }
  }
});

after(() => {
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

const playButtonOf = (name) => [...document.querySelectorAll('#rows tr')]
  .find((row) => row.querySelector('th a')?.textContent === name)?.querySelector('button');

const playingAfter = (tab, name) => tab.waitFor((wanted) => {
  const row = document.querySelector('#rows tr[aria-current]');
  return row?.querySelector('.c-name').textContent === wanted && document.getElementById('audio').currentTime > 0.2;
}, name);

// Everything a visitor does: sort, filter, play a row and let it move on, step both ways, Play
// all, the theme, with the cover shown and given to the media session.
async function useThePage(tab, { badName }) {
  assert.ok(await tab.evaluate(() => document.querySelector('.cover').naturalWidth > 0), 'the cover shows');
  await tab.click('thead th.c-length button'); // T2 (1 s), the bad name and U (2 s), T10, L
  await tab.fill('#filter', 'track');
  await tab.clickFound(playButtonOf, 'Track 2.mp3');
  await playingAfter(tab, 'Track 2.mp3');
  // The lock screen's and media keys' view: the tags, and the cover as the artwork where it has an
  // address to be fetched from.
  const address = await tab.evaluate(() => location.href);
  assert.deepEqual(await tab.evaluate(() => {
    const { title, artist, album, artwork } = navigator.mediaSession.metadata;
    return [title, artist, album, artwork.map((picture) => picture.src)];
  }), ["Don't Stop", 'Beyonc\u00e9', 'Best',
    address.startsWith('file:') ? [] : [new URL('folder.jpg', address).href]]);
  await playingAfter(tab, 'Track 10.mp3'); // it ended, and the next row the filter leaves plays
  await tab.fill('#filter', '');
  await tab.click('#next');
  await playingAfter(tab, 'Live at Home.mp3');
  await tab.click('#previous');
  await playingAfter(tab, 'Track 10.mp3');
  await tab.click('#theme');
  if (badName) {
    await tab.clickFound(playButtonOf, BAD_SHOWN);
    await playingAfter(tab, BAD_SHOWN);
  }
  await tab.click('#play-all');
  await playingAfter(tab, 'Track 2.mp3');
}

inEveryEngine('the modern page served and from disk', (engine, hooks) => {
  // Each engine's own servers, so that their logs are of its requests only.
  const servers = {};
  hooks.before(async () => {
    servers.python = await startPython();
    servers.nginx = await startNginx(root);
  });
  hooks.after(() => {
    for (const server of Object.values(servers)) server.stop();
  });
  for (const kind of ['python', 'nginx', 'disk']) {
    test(`${kind}: the pages ask for nothing outside the tree's top directory`, async () => {
      const base = kind === 'disk' ? `file://${root}/music/` : `${servers[kind].origin}/music/`;
      const address = `${base}index.html`;
      const tab = await engine.open(`${base}sub/index.html`);
      try {
        await tab.waitFor(() => document.documentElement.dataset.ready === 'true');
        await tab.clickFound(playButtonOf, 'Deep.mp3');
        await playingAfter(tab, 'Deep.mp3');
        await tab.goto(address);
        await tab.waitFor(() => document.documentElement.dataset.ready === 'true');
        // python's server cannot serve a name that is not UTF-8, whatever the link says.
        await useThePage(tab, { badName: kind !== 'python' });
        // WebKit's driver reports no traffic: there the page's own record of what it fetched, and
        // the servers' logs, are the witnesses.
        assert.deepEqual((await tab.requests()).filter((url) => !url.startsWith(base)), [], 'the browser\'s requests');
        // The player loads the next track ahead, the one python cannot serve among them: its 404,
        // and the console's line for it, are the only failures allowed there.
        const unservable = kind === 'python' ? ['/music/bad%FF%20byte.mp3 404'] : [];
        const problems = await tab.problems();
        const notFound = 'console: Failed to load resource: the server responded with a status of 404 (File not found)';
        assert.deepEqual(problems.filter((line) => !(unservable.length && line === notFound)), [],
          'script or console errors, policy violations');
        if (kind !== 'disk') {
          const asked = servers[kind].asked();
          assert.ok(asked.some((line) => line.startsWith('/music/Track%202.mp3 ')), asked.join('\n'));
          assert.ok(asked.some((line) => line.startsWith('/music/sub/Deep.mp3 ')), asked.join('\n'));
          assert.deepEqual(asked.filter((line) => !line.startsWith('/music/')), [], 'what the server was asked');
          const failed = asked.filter((line) => !/ (200|206|304)$/.test(line) && !unservable.includes(line));
          assert.deepEqual(failed, [], 'what the server could not answer');
        }
        const playlist = await tab.evaluate(() => document.querySelector('a[download]').getAttribute('href'));
        assert.equal(new URL(playlist, address).href, new URL('index.m3u', address).href);
      } finally {
        await tab.close();
      }
    });
  }
});
