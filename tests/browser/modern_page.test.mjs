// The modern page of a directory of real MP3s in headless Chromium, over HTTP and from disk:
// sorting, the filter, the fragment, the player, the keyboard, the colour schemes, a phone's
// width, the policy, and the page with JavaScript off.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';

import { launchBrowser } from './harness.mjs';
import { makeTree, ready, recordedPage, serveTree, shownNames, writeModernPage } from './modern_harness.mjs';
import { WRITTEN_ORDER, NOTES, SONGS, SORTED, nameOf, songEntries } from './modern_fixtures.mjs';

let browser;
let dir;
let server;

before(async () => {
  browser = await launchBrowser(['--autoplay-policy=no-user-gesture-required']);
  dir = makeTree(songEntries());
  writeModernPage(dir, ['--playlist']);
  server = await serveTree(dir);
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

const names = (ids) => ids.map((id) => nameOf[id]);

// A fresh context (its own storage and history) and a recorded, ready tab on the page.
async function open(address = server.url('index.html'), options = {}) {
  const context = await browser.newContext({ timezoneId: 'UTC', ...options });
  const { page, record } = await recordedPage(context);
  await page.goto(address, { waitUntil: 'load' });
  if (options.javaScriptEnabled !== false) await ready(page);
  return { context, page, record };
}

async function noComplaints(page, record) {
  assert.deepEqual(record.dialogs, [], 'dialogs');
  assert.deepEqual(record.errors, [], 'script or console errors');
  assert.deepEqual(await page.evaluate(() => window.policyViolations ?? []), [], 'policy violations');
}

const sortState = (page) => page.$$eval('thead th', (cells) =>
  cells.filter((cell) => cell.hasAttribute('aria-sort')).map((cell) => `${cell.textContent} ${cell.ariaSort}`));

test('every column sorts both ways, with aria-sort on the sorted column only', async () => {
  const { context, page, record } = await open();
  try {
    assert.deepEqual(await shownNames(page), names(WRITTEN_ORDER), 'the order as written');
    assert.deepEqual(await sortState(page), ['No. ascending']);
    for (const [key, [ascending, descending]] of Object.entries(SORTED)) {
      const button = page.locator(`thead button[data-key="${key}"]`);
      const heading = await button.textContent();
      await button.click();
      assert.deepEqual(await shownNames(page), names(ascending), `${key} ascending`);
      assert.deepEqual(await sortState(page), [`${heading} ascending`]);
      await button.click();
      assert.deepEqual(await shownNames(page), names(descending), `${key} descending`);
      assert.deepEqual(await sortState(page), [`${heading} descending`]);
    }
    await noComplaints(page, record);
  } finally {
    await context.close();
  }
});

test('the filter finds names and tags case and accents aside, and says how many', async () => {
  const { context, page, record } = await open();
  try {
    const cases = [
      ['beyonce', ['T2']], ['ANGSTROM', ['U']], ['\u00c9mile', ['U']], ['live', ['L']], ['zed', ['T10']],
      ['track', ['T2', 'T10']], ['cafe nights', ['T10']], ['nothing like it', []], ['', WRITTEN_ORDER],
    ];
    for (const [typed, ids] of cases) {
      await page.fill('#filter', typed);
      assert.deepEqual(await shownNames(page), names(ids), `filter "${typed}"`);
      const files = ids.length;
      assert.equal(await page.textContent('#count'), `${files} of 5 files`, `count for "${typed}"`);
    }
    await page.fill('#filter', 'beyonce');
    await page.press('#filter', 'Escape');
    assert.equal(await page.inputValue('#filter'), '');
    assert.deepEqual(await shownNames(page), names(WRITTEN_ORDER), 'Escape clears');
    await noComplaints(page, record);
  } finally {
    await context.close();
  }
});

test('sort and filter live in the fragment: restored on load and on Back', async () => {
  const { context, page, record } = await open(`${server.url('index.html')}#sort=length-desc&q=live`);
  try {
    assert.equal(await page.inputValue('#filter'), 'live');
    assert.deepEqual(await shownNames(page), names(['L']));
    await page.fill('#filter', '');
    assert.deepEqual(await shownNames(page), names(SORTED.length[1]), 'the sort stays');

    const before = await page.evaluate(() => history.length);
    await page.click('thead button[data-key="title"]');
    const hash = () => page.evaluate(() => location.hash);
    assert.equal(await hash(), '#sort=title-asc');
    await page.fill('#filter', 'a');
    await page.fill('#filter', 'al');
    assert.equal(await hash(), '#sort=title-asc&q=al');
    assert.equal(await page.evaluate(() => history.length), before + 1, 'a sort adds one entry, typing none');

    await page.goBack();
    await page.waitForFunction(() => location.hash === '#sort=length-desc');
    assert.equal(await page.inputValue('#filter'), '');
    assert.deepEqual(await shownNames(page), names(SORTED.length[1]), 'Back restores the earlier sort');
    assert.deepEqual(await sortState(page), ['Length descending']);
    await page.goForward();
    await page.waitForFunction(() => location.hash === '#sort=title-asc&q=al');
    assert.equal(await page.inputValue('#filter'), 'al');
    await noComplaints(page, record);
  } finally {
    await context.close();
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
    const { context, page, record } = await open(server.url('index.html') + fragment);
    try {
      assert.equal(await page.inputValue('#filter'), shown, fragment);
      const strange = await page.$$eval('img, svg, script, iframe, b', (elements) =>
        elements.filter((e) => e.tagName !== 'SCRIPT' || e.textContent.length < 1000).map((e) => e.outerHTML));
      assert.deepEqual(strange, [], `elements after ${fragment}`);
      await page.waitForTimeout(100);
      await noComplaints(page, record);
    } finally {
      await context.close();
    }
  }
});

const playButton = (page, name) =>
  page.locator('#rows tr', { has: page.getByRole('link', { name, exact: true }) }).getByRole('button');

const playing = (page) => page.evaluate(() => {
  const row = document.querySelector('#rows tr[aria-current]');
  const audio = document.getElementById('audio');
  return { name: row?.cells[2].textContent ?? null, time: audio.currentTime, paused: audio.paused };
});

async function playingAfter(page, name) {
  await page.waitForFunction((wanted) => {
    const row = document.querySelector('#rows tr[aria-current]');
    const audio = document.getElementById('audio');
    return row?.cells[2].textContent === wanted && audio.currentTime > 0.2;
  }, name, { timeout: 15000 });
}

test('the player plays a row, moves on when it ends, in the order shown, and steps both ways', async () => {
  const { context, page, record } = await open();
  try {
    await page.click('thead button[data-key="length"]'); // T2 (1 s), U (2 s), T10, L
    await playButton(page, nameOf.T2).click();
    await playingAfter(page, nameOf.T2);
    assert.equal((await playing(page)).paused, false);
    assert.match(await page.textContent('#now'), /Beyonc\u00e9 \u2013 Don't Stop/);
    assert.deepEqual(await page.evaluate(() => {
      const { title, artist, album } = navigator.mediaSession.metadata;
      return [title, artist, album];
    }), ["Don't Stop", 'Beyonc\u00e9', 'Best']);
    // The audio element's ended event moves on to the next row.
    await playingAfter(page, nameOf.U);
    await page.click('#next');
    await playingAfter(page, nameOf.T10);
    await page.click('#previous');
    await playingAfter(page, nameOf.U);

    // Play all starts the first row the filter leaves.
    await page.fill('#filter', 'track');
    await page.click('#play-all');
    await playingAfter(page, nameOf.T2);
    assert.equal(await page.$$eval('#rows tr[aria-current]', (rows) => rows.length), 1);
    await noComplaints(page, record);
  } finally {
    await context.close();
  }
});

test('everything works from the keyboard alone, with a visible focus ring', async () => {
  const { context, page, record } = await open();
  try {
    const focusRing = () => page.evaluate(() => {
      const style = getComputedStyle(document.activeElement);
      return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
    });
    await page.keyboard.press('/');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'filter');
    assert.ok(await focusRing(), 'the filter shows its focus');
    await page.keyboard.type('zulu');
    assert.deepEqual(await shownNames(page), [nameOf.U]);
    await page.keyboard.press('Escape');
    assert.deepEqual(await shownNames(page), names(WRITTEN_ORDER));

    // Tab reaches the sort buttons; Enter and Space press them.
    let guard = 0;
    while (await page.evaluate(() => document.activeElement.dataset?.key !== 'name') && guard++ < 20) {
      await page.keyboard.press('Tab');
    }
    assert.ok(await focusRing(), 'a sort button shows its focus');
    await page.keyboard.press('Enter');
    assert.deepEqual(await shownNames(page), names(SORTED.name[0]));
    await page.keyboard.press('Space');
    assert.deepEqual(await shownNames(page), names(SORTED.name[1]), 'Space presses the focused button');

    // On to the first row's play button, and Enter plays it.
    guard = 0;
    while (await page.evaluate(() => document.activeElement.getAttribute('aria-label') !== 'Play') && guard++ < 30) {
      await page.keyboard.press('Tab');
    }
    await page.keyboard.press('Enter');
    await playingAfter(page, nameOf.U);
    assert.ok(await focusRing(), 'a play button shows its focus');

    // With the focus on no control: Space pauses and plays, N and P step.
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('Space');
    await page.waitForFunction(() => document.getElementById('audio').paused);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => !document.getElementById('audio').paused);
    await page.keyboard.press('n');
    await playingAfter(page, nameOf.T10);
    await page.keyboard.press('p');
    await playingAfter(page, nameOf.U);
    // On a button, a link or a text field the keys are that control's: no step, no pause.
    for (const control of ['#shuffle', `#rows a >> text=${nameOf.L}`, '#filter']) {
      await page.focus(control);
      for (const key of ['n', 'p', 'Space']) {
        await page.keyboard.press(key);
        const now = await playing(page);
        assert.deepEqual([now.name, now.paused], [nameOf.U, false], `${key} on ${control}`);
      }
    }
    assert.equal(await page.getAttribute('#shuffle', 'aria-pressed'), 'true', 'Space pressed the button');
    assert.equal(await page.inputValue('#filter'), 'np ', 'the letters went into the field');
    await noComplaints(page, record);
  } finally {
    await context.close();
  }
});

test('modification times show in the visitor\'s own zone, the machine-readable one as written', async () => {
  for (const [zone, shown] of [['UTC', '2019-07-04 12:00'], ['America/New_York', '2019-07-04 08:00'],
    ['Asia/Kolkata', '2019-07-04 17:30'], ['Pacific/Kiritimati', '2019-07-05 02:00']]) {
    const { context, page } = await open(server.url('index.html'), { timezoneId: zone });
    try {
      const time = page.locator('#rows tr', { has: page.getByRole('link', { name: nameOf.L }) }).locator('time');
      assert.deepEqual([await time.textContent(), await time.getAttribute('datetime')], [shown, '2019-07-04T12:00Z'],
        zone);
    } finally {
      await context.close();
    }
  }
});

const background = (page) => page.evaluate(() => getComputedStyle(document.body).backgroundColor);

test('dark and light follow the system, and the toggle is remembered', async () => {
  const { context, page, record } = await open(server.url('index.html'), { colorScheme: 'dark' });
  try {
    assert.equal(await background(page), 'rgb(22, 22, 26)');
    assert.equal(await page.getAttribute('#theme', 'aria-pressed'), 'true');
    await page.click('#theme');
    assert.equal(await background(page), 'rgb(255, 255, 255)');
    assert.equal(await page.getAttribute('#theme', 'aria-pressed'), 'false');
    await page.reload();
    await ready(page);
    assert.equal(await background(page), 'rgb(255, 255, 255)', 'remembered over a reload');
    await page.emulateMedia({ colorScheme: 'light' });
    await page.click('#theme');
    assert.equal(await background(page), 'rgb(22, 22, 26)', 'dark on a light system');
    await noComplaints(page, record);
  } finally {
    await context.close();
  }
});

test('at 390 px nothing scrolls sideways, and name, length and play stay', async () => {
  const { context, page, record } = await open(server.url('index.html'), { viewport: { width: 390, height: 844 } });
  try {
    const widths = await page.evaluate(() => [document.documentElement.scrollWidth, document.body.scrollWidth]);
    assert.ok(widths.every((w) => w <= 390), `scroll widths ${widths}`);
    const shown = await page.$$eval('thead th', (cells) =>
      cells.filter((cell) => getComputedStyle(cell).display !== 'none').map((cell) => cell.textContent));
    assert.deepEqual(shown, ['Play', 'Name', 'Length']);
    const box = await page.locator('#play-all').boundingBox();
    assert.ok(box && box.x >= 0 && box.x + box.width <= 390, 'the player fits');
    await noComplaints(page, record);
  } finally {
    await context.close();
  }
});

// Every request, from the page and from the player, goes to the page's own directory.
for (const [label, address] of [['over HTTP', () => server.url('index.html')], ['from disk', () => `file://${dir}/index.html`]]) {
  test(`${label}: the policy lets the page's own script and style run, and nothing else is asked for`, async () => {
    const { context, page, record } = await open(address());
    try {
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains('js')), true, 'script ran');
      assert.equal(await background(page), 'rgb(255, 255, 255)');
      assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('thead th')).position), 'sticky',
        'style applied');
      await playButton(page, nameOf.T2).click();
      await playingAfter(page, nameOf.T2);
      await page.click('thead button[data-key="size"]');
      await noComplaints(page, record);
      const base = new URL('.', address()).href;
      const elsewhere = record.requests.filter((url) => !url.startsWith(base));
      assert.deepEqual(elsewhere, [], 'requests outside the page\'s directory');
    } finally {
      await context.close();
    }
  });
}

test('with JavaScript off every link works and every fact is in the table', async () => {
  const { context, page } = await open(server.url('index.html'), { javaScriptEnabled: false });
  try {
    const rows = await page.$$eval('#rows tr', (trs) => trs.map((tr) => ({
      href: tr.cells[2].querySelector('a').getAttribute('href'),
      cells: [...tr.cells].slice(2).map((cell) => cell.textContent),
      size: tr.cells[10].title,
      time: tr.cells[11].querySelector('time')?.getAttribute('datetime'),
    })));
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
      const response = await context.request.get(server.url(row.href));
      assert.equal(response.status(), 200, row.href);
      assert.equal((await response.body()).length, bytes([...SONGS, NOTES].find((e) => e.name === row.cells[0]).id));
    }
    const playlist = await page.getAttribute('a[download]', 'href');
    assert.equal(playlist, 'index.m3u');
    assert.ok(await page.isVisible('a[download]'), 'the playlist link shows without a script');
    assert.equal(await page.isVisible('#filter'), false, 'controls that need the script stay out of sight');
  } finally {
    await context.close();
  }
});
