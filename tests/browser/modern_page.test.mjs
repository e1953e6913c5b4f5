// The modern page of a directory of real MP3s in Chromium, Firefox and WebKit, over HTTP and from
// disk: sorting, the filter, the fragment, the player, the keyboard, the colour schemes, a phone's
// width, the policy, and the page with JavaScript off.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';

import { inEveryEngine } from './engines.mjs';
import { makeTree, serveTree, writeModernPage } from './modern_harness.mjs';
import { WRITTEN_ORDER, NOTES, SONGS, SORTED, nameOf, songEntries } from './modern_fixtures.mjs';

let dir;
let server;

before(async () => {
  dir = makeTree(songEntries());
  writeModernPage(dir, ['--playlist']);
  server = await serveTree(dir);
});

after(async () => {
  await server?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

const names = (ids) => ids.map((id) => nameOf[id]);

const ready = (tab) => tab.waitFor(() => document.documentElement.dataset.ready === 'true');

// The rows' names, in the order shown, rows out of sight by their style left out.
const shownNames = (tab) => tab.evaluate(() => [...document.querySelectorAll('#rows tr')]
  .filter((row) => row.checkVisibility()).map((row) => row.querySelector('.c-name').textContent));

const sortState = (tab) => tab.evaluate(() => [...document.querySelectorAll('thead th')]
  .filter((cell) => cell.hasAttribute('aria-sort')).map((cell) => `${cell.textContent} ${cell.getAttribute('aria-sort')}`));

const sortButton = (key) => `thead th.c-${key} button`;

const playButtonOf = (name) => [...document.querySelectorAll('#rows tr')]
  .find((row) => row.querySelector('.c-name').textContent === name)?.querySelector('button');

const playing = (tab) => tab.evaluate(() => {
  const row = document.querySelector('#rows tr[aria-current]');
  const audio = document.getElementById('audio');
  return { name: row?.querySelector('.c-name').textContent ?? null, time: audio.currentTime, paused: audio.paused };
});

const playingAfter = (tab, name) => tab.waitFor((wanted) => {
  const row = document.querySelector('#rows tr[aria-current]');
  return row?.querySelector('.c-name').textContent === wanted && document.getElementById('audio').currentTime > 0.2;
}, name);

const background = (tab) => tab.evaluate(() => getComputedStyle(document.body).backgroundColor);

inEveryEngine('the modern page', (engine) => {
  // A fresh tab (its own storage and history) on the page, its script ready.
  async function open(address = server.url('index.html'), options = {}) {
    const tab = await engine.open(address, options);
    if (options.scripts !== false) await ready(tab);
    return tab;
  }

  async function noComplaints(tab) {
    assert.deepEqual(await tab.problems(), [], 'script errors, dialogs or policy violations');
  }

  test('every column sorts both ways, with aria-sort on the sorted column only', async () => {
    const tab = await open();
    try {
      assert.deepEqual(await shownNames(tab), names(WRITTEN_ORDER), 'the order as written');
      assert.deepEqual(await sortState(tab), ['No. ascending']);
      for (const [key, [ascending, descending]] of Object.entries(SORTED)) {
        const heading = await tab.evaluate((selector) => document.querySelector(selector).textContent, sortButton(key));
        await tab.click(sortButton(key));
        assert.deepEqual(await shownNames(tab), names(ascending), `${key} ascending`);
        assert.deepEqual(await sortState(tab), [`${heading} ascending`]);
        await tab.click(sortButton(key));
        assert.deepEqual(await shownNames(tab), names(descending), `${key} descending`);
        assert.deepEqual(await sortState(tab), [`${heading} descending`]);
      }
      await noComplaints(tab);
    } finally {
      await tab.close();
    }
  });

  test('the filter finds names and tags case and accents aside, and says how many', async () => {
    const tab = await open();
    try {
      const cases = [
        ['beyonce', ['T2']], ['ANGSTROM', ['U']], ['\u00c9mile', ['U']], ['live', ['L']], ['zed', ['T10']],
        ['track', ['T2', 'T10']], ['cafe nights', ['T10']], ['nothing like it', []], ['', WRITTEN_ORDER],
      ];
      for (const [typed, ids] of cases) {
        await tab.fill('#filter', typed);
        assert.deepEqual(await shownNames(tab), names(ids), `filter "${typed}"`);
        assert.equal(await tab.evaluate(() => document.getElementById('count').textContent), `${ids.length} of 5 files`,
          `count for "${typed}"`);
      }
      await tab.fill('#filter', 'beyonce');
      await tab.press('Escape');
      assert.equal(await tab.evaluate(() => document.getElementById('filter').value), '');
      assert.deepEqual(await shownNames(tab), names(WRITTEN_ORDER), 'Escape clears');
      await noComplaints(tab);
    } finally {
      await tab.close();
    }
  });

  test('sort and filter live in the fragment: restored on load and on Back', async () => {
    const tab = await open(`${server.url('index.html')}#sort=length-desc&q=live`);
    const filter = () => tab.evaluate(() => document.getElementById('filter').value);
    try {
      assert.equal(await filter(), 'live');
      assert.deepEqual(await shownNames(tab), names(['L']));
      await tab.fill('#filter', '');
      assert.deepEqual(await shownNames(tab), names(SORTED.length[1]), 'the sort stays');

      const before = await tab.evaluate(() => history.length);
      await tab.click(sortButton('title'));
      const hash = () => tab.evaluate(() => location.hash);
      assert.equal(await hash(), '#sort=title-asc');
      await tab.fill('#filter', 'a');
      await tab.fill('#filter', 'al');
      await tab.waitFor(() => location.hash === '#sort=title-asc&q=al');
      assert.equal(await tab.evaluate(() => history.length), before + 1, 'a sort adds one entry, typing none');

      await tab.back();
      await tab.waitFor(() => location.hash === '#sort=length-desc');
      assert.equal(await filter(), '');
      assert.deepEqual(await shownNames(tab), names(SORTED.length[1]), 'Back restores the earlier sort');
      assert.deepEqual(await sortState(tab), ['Length descending']);
      await tab.forward();
      await tab.waitFor(() => location.hash === '#sort=title-asc&q=al');
      assert.equal(await filter(), 'al');
      await noComplaints(tab);
    } finally {
      await tab.close();
    }
  });

  test('a fragment holding markup stays text', async () => {
    const fragments = [
      ['#q=<img src=x onerror=alert(1)>', '<img src=x onerror=alert(1)>'],
      ['#q=%3Cscript%3Ealert(2)%3C%2Fscript%3E&sort=name-asc', '<script>alert(2)</script>'],
      ['#sort=<b onmouseover=alert(3)>x</b>-asc', ''],
      ['#sort=name-asc"><svg onload=alert(4)>', ''],
      ['#sort=__proto__-asc&q=%22%3E%3Cimg%20src%3Dx%3E', '"><img src=x>'],
    ];
    for (const [fragment, shown] of fragments) {
      const tab = await open(server.url('index.html') + fragment);
      try {
        assert.equal(await tab.evaluate(() => document.getElementById('filter').value), shown, fragment);
        const strange = await tab.evaluate(() => [...document.querySelectorAll('img, svg, script, iframe, b')]
          .filter((e) => e.tagName !== 'SCRIPT' || (e.textContent.length < 1000 && e.id !== 'library'))
          .map((e) => e.outerHTML));
        assert.deepEqual(strange, [], `elements after ${fragment}`);
        await new Promise((resolve) => setTimeout(resolve, 100));
        await noComplaints(tab);
      } finally {
        await tab.close();
      }
    }
  });

  test('the player plays a row, moves on when it ends, in the order shown, and steps both ways', async () => {
    const tab = await open();
    try {
      await tab.click(sortButton('length')); // T2 (1 s), U (2 s), T10, L
      await tab.clickFound(playButtonOf, nameOf.T2);
      await playingAfter(tab, nameOf.T2);
      assert.equal((await playing(tab)).paused, false);
      assert.match(await tab.evaluate(() => document.getElementById('now').textContent), /Beyonc\u00e9 \u2013 Don't Stop/);
      assert.deepEqual(await tab.evaluate(() => {
        const { title, artist, album } = navigator.mediaSession?.metadata ?? {};
        return [title, artist, album];
      }), ["Don't Stop", 'Beyonc\u00e9', 'Best']);
      // The audio element's ended event moves on to the next row.
      await playingAfter(tab, nameOf.U);
      await tab.click('#next');
      await playingAfter(tab, nameOf.T10);
      await tab.click('#previous');
      await playingAfter(tab, nameOf.U);

      // Play all starts the first row the filter leaves.
      await tab.fill('#filter', 'track');
      await tab.click('#play-all');
      await playingAfter(tab, nameOf.T2);
      assert.equal(await tab.evaluate(() => document.querySelectorAll('#rows tr[aria-current]').length), 1);
      await noComplaints(tab);
    } finally {
      await tab.close();
    }
  });

  test('everything works from the keyboard alone, with a visible focus ring', async () => {
    const tab = await open();
    try {
      // Firefox may draw the ring a moment after the key that moved the focus.
      const focusRing = () => tab.waitFor(() => {
        const style = getComputedStyle(document.activeElement);
        return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
      }, undefined, { timeout: 2000 }).catch(() => false);
      const focused = () => tab.evaluate(() => {
        const e = document.activeElement;
        return { id: e.id, column: e.closest('thead th')?.className, label: e.getAttribute('aria-label') };
      });
      await tab.press('/');
      assert.equal((await focused()).id, 'filter');
      assert.ok(await focusRing(), `the filter shows its focus: ${JSON.stringify(await tab.evaluate(() => [document.activeElement.id, document.activeElement.matches(':focus-visible'), document.activeElement.matches(':focus'), getComputedStyle(document.activeElement).outline, document.hasFocus(), document.visibilityState]))}`);
      await tab.type('zulu');
      assert.deepEqual(await shownNames(tab), [nameOf.U]);
      await tab.press('Escape');
      assert.deepEqual(await shownNames(tab), names(WRITTEN_ORDER));

      // Tab reaches the sort buttons; Enter and Space press them.
      for (let guard = 0; (await focused()).column !== 'c-name' && guard < 20; ++guard) await tab.press('Tab');
      assert.ok(await focusRing(), 'a sort button shows its focus');
      await tab.press('Enter');
      assert.deepEqual(await shownNames(tab), names(SORTED.name[0]));
      await tab.press('Space');
      assert.deepEqual(await shownNames(tab), names(SORTED.name[1]), 'Space presses the focused button');

      // On to the first row's play button, and Enter plays it.
      for (let guard = 0; (await focused()).label !== 'Play' && guard < 30; ++guard) await tab.press('Tab');
      await tab.press('Enter');
      await playingAfter(tab, nameOf.U);
      assert.ok(await focusRing(), 'a play button shows its focus');

      // With the focus on no control: Space pauses and plays, N and P step.
      await tab.evaluate(() => document.activeElement.blur());
      await tab.press('Space');
      await tab.waitFor(() => document.getElementById('audio').paused);
      await tab.press('Space');
      await tab.waitFor(() => !document.getElementById('audio').paused);
      await tab.press('n');
      await playingAfter(tab, nameOf.T10);
      await tab.press('p');
      await playingAfter(tab, nameOf.U);
      // On a button, a link or a text field the keys are that control's: no step, no pause.
      for (const control of ['#shuffle', `#rows a[href^="Live"]`, '#filter']) {
        await tab.focus(control);
        for (const key of ['n', 'p', 'Space']) {
          await tab.press(key);
          const now = await playing(tab);
          assert.deepEqual([now.name, now.paused], [nameOf.U, false], `${key} on ${control}`);
        }
      }
      assert.equal(await tab.evaluate(() => document.getElementById('shuffle').getAttribute('aria-pressed')), 'true',
        'Space pressed the button');
      assert.equal(await tab.evaluate(() => document.getElementById('filter').value), 'np ',
        'the letters went into the field');
      await noComplaints(tab);
    } finally {
      await tab.close();
    }
  });

  test('modification times show in the visitor\'s own zone, the machine-readable one as written', async () => {
    for (const [zone, shown] of [['UTC', '2019-07-04 12:00'], ['America/New_York', '2019-07-04 08:00'],
      ['Asia/Kolkata', '2019-07-04 17:30'], ['Pacific/Kiritimati', '2019-07-05 02:00']]) {
      const tab = await open(server.url('index.html'), { timeZone: zone });
      try {
        const time = await tab.evaluate((name) => {
          const row = [...document.querySelectorAll('#rows tr')].find((tr) => tr.querySelector('.c-name').textContent === name);
          const element = row.querySelector('time');
          return [element.textContent, element.getAttribute('datetime')];
        }, nameOf.L);
        assert.deepEqual(time, [shown, '2019-07-04T12:00Z'], zone);
      } finally {
        await tab.close();
      }
    }
  });

  test('dark and light follow the system, and the toggle is remembered', async () => {
    const pressed = (tab) => tab.evaluate(() => document.getElementById('theme').getAttribute('aria-pressed'));
    const dark = await open(server.url('index.html'), { colorScheme: 'dark' });
    try {
      assert.equal(await background(dark), 'rgb(22, 22, 26)');
      assert.equal(await pressed(dark), 'true');
      await dark.click('#theme');
      assert.equal(await background(dark), 'rgb(255, 255, 255)');
      assert.equal(await pressed(dark), 'false');
      await dark.reload();
      await ready(dark);
      assert.equal(await background(dark), 'rgb(255, 255, 255)', 'remembered over a reload');
      await noComplaints(dark);
    } finally {
      await dark.close();
    }
    const light = await open(server.url('index.html'), { colorScheme: 'light' });
    try {
      assert.equal(await background(light), 'rgb(255, 255, 255)');
      assert.equal(await pressed(light), 'false');
      await light.click('#theme');
      assert.equal(await background(light), 'rgb(22, 22, 26)', 'dark on a light system');
      await noComplaints(light);
    } finally {
      await light.close();
    }
  });

  test('at 390 px nothing scrolls sideways, and name, length and play stay', async () => {
    const tab = await open(server.url('index.html'), { width: 390, height: 844 });
    try {
      // Firefox's scroll bar takes its width off the page's.
      const widths = await tab.evaluate(() => ({ viewport: innerWidth, page: document.documentElement.clientWidth,
        scrolled: [document.documentElement.scrollWidth, document.body.scrollWidth] }));
      assert.equal(widths.viewport, 390);
      assert.ok(widths.scrolled.every((w) => w <= widths.page), `scroll widths ${widths.scrolled} in ${widths.page}`);
      const shown = await tab.evaluate(() => [...document.querySelectorAll('thead th')]
        .filter((cell) => getComputedStyle(cell).display !== 'none').map((cell) => cell.textContent));
      assert.deepEqual(shown, ['Play', 'Name', 'Length']);
      const box = await tab.evaluate(() => {
        const { x, width } = document.getElementById('play-all').getBoundingClientRect();
        return { x, width };
      });
      assert.ok(box.x >= 0 && box.x + box.width <= 390, 'the player fits');
      await noComplaints(tab);
    } finally {
      await tab.close();
    }
  });

  // Every request the page makes goes to the page's own directory: what the browser timed, and
  // over HTTP what the server was asked for.
  for (const [label, address] of [['over HTTP', () => server.url('index.html')],
    ['from disk', () => `file://${dir}/index.html`]]) {
    test(`${label}: the policy lets the page's own script and style run, and nothing else is asked for`, async () => {
      const asked = server.asked.length;
      const tab = await open(address());
      try {
        assert.equal(await tab.evaluate(() => document.documentElement.classList.contains('js')), true, 'script ran');
        assert.equal(await background(tab), 'rgb(255, 255, 255)');
        assert.equal(await tab.evaluate(() => getComputedStyle(document.querySelector('thead th')).position), 'sticky',
          'style applied');
        await tab.clickFound(playButtonOf, nameOf.T2);
        await playingAfter(tab, nameOf.T2);
        await tab.click(sortButton('size'));
        await noComplaints(tab);
        const base = new URL('.', address()).href;
        const timed = await tab.evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name));
        assert.deepEqual(timed.filter((url) => !url.startsWith(base)), [], 'requests outside the page\'s directory');
        const served = server.asked.slice(asked).filter((target) => !target.startsWith('/'));
        assert.deepEqual(served, [], 'requests the server saw outside the page\'s directory');
      } finally {
        await tab.close();
      }
    });
  }

  test('with JavaScript off every link works and every fact is in the table', async () => {
    const tab = await open(server.url('index.html'), { scripts: false });
    try {
      const keys = ['name', 'artist', 'title', 'album', 'year', 'genre', 'length', 'bitrate', 'size', 'modified'];
      const rows = await tab.evaluate((shownKeys) => [...document.querySelectorAll('#rows tr')].map((tr) => ({
        href: tr.querySelector('.c-name a').getAttribute('href'),
        cells: shownKeys.map((key) => tr.querySelector(`.c-${key}`).textContent),
        size: tr.querySelector('td.c-size').title,
        time: tr.querySelector('td.c-modified time')?.getAttribute('datetime'),
      })), keys);
      const minute = (seconds) => new Date(seconds * 1000).toISOString().slice(0, 16) + 'Z';
      const bytes = (id) => fs.statSync(`${dir}/${nameOf[id]}`).size;
      const expected = [...SONGS, NOTES].sort((a, b) => WRITTEN_ORDER.indexOf(a.id) - WRITTEN_ORDER.indexOf(b.id))
        .map((entry) => ({
          href: encodeURIComponent(entry.name).replace(/[!'()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`),
          cells: [entry.name, entry.artist ?? '', entry.title ?? '', entry.album ?? '', entry.year ?? '',
            entry.genre ?? '', entry.seconds ? `0:0${entry.seconds}` : '', entry.kbps ? `${entry.kbps} kbit/s` : '',
            null, `${new Date(entry.mtime * 1000).toISOString().slice(0, 10)} ${new Date(entry.mtime * 1000)
              .toISOString().slice(11, 16)} UTC`],
          size: `${bytes(entry.id).toLocaleString('en-US')} bytes`,
          time: minute(entry.mtime),
        }));
      for (const row of rows) row.cells[8] = null;
      assert.deepEqual(rows, expected);
      for (const row of rows) {
        const response = await fetch(server.url(row.href));
        assert.equal(response.status, 200, row.href);
        assert.equal((await response.arrayBuffer()).byteLength,
          bytes([...SONGS, NOTES].find((e) => e.name === row.cells[0]).id));
      }
      const shown = await tab.evaluate(() => ({
        scriptRan: document.documentElement.classList.contains('js'),
        playlist: document.querySelector('a[download]')?.getAttribute('href'),
        playlistShown: document.querySelector('a[download]')?.checkVisibility(),
        filterShown: document.getElementById('filter').checkVisibility(),
        controls: [...document.querySelectorAll('button, input')].filter((e) => e.checkVisibility()).map((e) => e.id),
        headings: [...document.querySelectorAll('thead th')].filter((e) => e.checkVisibility()).map((e) => e.textContent),
      }));
      assert.deepEqual(shown, { scriptRan: false, playlist: 'index.m3u', playlistShown: true, filterShown: false,
        controls: [], headings: ['No.', 'Name', 'Artist', 'Title', 'Album', 'Year', 'Genre', 'Length', 'Bitrate',
          'Size', 'Modified'] });
    } finally {
      await tab.close();
    }
  });
});
