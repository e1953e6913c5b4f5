// The index page of a directory whose names and tags try to break out of the page's markup,
// loaded in headless Chromium: nothing may run, nothing may be injected, every link must lead to
// its file and show its name.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';

import { expectedHref, expectedText } from './expected.mjs';
import { BIDI_CONTROLS, HOSTILE, PLAIN, makeDirectory } from './fixtures.mjs';
import { generatePage, launchBrowser, serve, unexpectedErrors, watchedPage } from './harness.mjs';

const ALL_OPTIONS = ['--javascript', '--fade-in', '--fade-out', '--id3-popup', '--bitrate', '--commas', '--css',
  '--marquee', '--creation-time', '--mark-links', '--marked-extensions', 'html,htm,mp3', '--hover-colour', 'blue'];

let browser;
const directories = [];
const servers = [];

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await Promise.all(servers.splice(0).map((server) => server.close()));
  for (const dir of directories) fs.rmSync(dir, { recursive: true, force: true });
});

// Writes the page of the entries with the options, serves it and loads it in a watched tab.
async function loadPage(entries, options, name = 'index.html') {
  const dir = makeDirectory(entries);
  directories.push(dir);
  generatePage(dir, [...options, '--output', name]);
  const server = await serve(dir, options.includes('--utf8') ? 'utf-8' : 'windows-1252');
  servers.push(server);
  const watched = await watchedPage(browser);
  await watched.page.goto(server.url(name), { waitUntil: 'load' });
  return { ...watched, server };
}

// Every element with an event attribute, and every element the page itself does not write.
function injectedMarkup(page) {
  return page.evaluate(() => {
    const allowed = { A: ['onmouseover', 'onmouseout'], BODY: ['onload', 'onunload'] };
    const found = [];
    for (const element of document.querySelectorAll('*')) {
      for (const attribute of element.getAttributeNames()) {
        if (attribute.startsWith('on') && !(allowed[element.tagName] ?? []).includes(attribute)) {
          found.push(`${element.tagName} ${attribute}`);
        }
      }
      if (['IMG', 'IFRAME', 'OBJECT', 'EMBED', 'SVG', 'svg', 'VIDEO', 'AUDIO'].includes(element.tagName)) {
        found.push(element.tagName);
      }
    }
    return found;
  });
}

const scriptCount = (page) => page.evaluate(() => document.scripts.length);

// Hovers every link with the pointer, then calls its handlers; the page's pop is replaced by a
// stub that puts the message into a box's innerHTML, where injected markup would come alive.
async function exerciseLinks(page, { stubPop }) {
  if (stubPop) {
    await page.evaluate(() => {
      const box = document.createElement('div');
      box.id = 'probe';
      document.body.appendChild(box);
      window.popCalls = [];
      window.pop = (orientation, msg) => {
        window.popCalls.push(msg);
        box.innerHTML = msg;
        const elements = [...box.querySelectorAll('*')];
        const strange = elements.filter((e) => !['FONT', 'B', 'HR'].includes(e.tagName) ||
          e.getAttributeNames().some((a) => a !== 'size'));
        window.popFindings = (window.popFindings ?? []).concat(strange.map((e) => e.outerHTML));
        window.popTexts = (window.popTexts ?? []).concat(box.textContent);
      };
    });
  }
  const links = await page.$$('a');
  for (const link of links) {
    await link.scrollIntoViewIfNeeded();
    const box = await link.boundingBox();
    if (box) await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  }
  return page.evaluate(() => {
    const calls = [];
    for (const link of document.querySelectorAll('a')) {
      const before = (window.popCalls ?? []).length;
      let over = 'no handler';
      try {
        if (typeof link.onmouseover === 'function') link.onmouseover(new MouseEvent('mouseover'));
        over = 'ran';
      } catch (error) {
        over = `threw ${error}`;
      }
      try {
        if (typeof link.onmouseout === 'function') link.onmouseout(new MouseEvent('mouseout'));
      } catch {
        // the page's own kill() reaches for the old browsers' box
      }
      calls.push({ href: link.getAttribute('href'), over, pops: (window.popCalls ?? []).length - before,
        hasOver: link.hasAttribute('onmouseover') });
    }
    return calls;
  });
}

test('hostile names and tags neither run nor inject, and every link is right', async () => {
  const { page, dialogs, errors } = await loadPage(HOSTILE, ALL_OPTIONS);
  try {
    const calls = await exerciseLinks(page, { stubPop: true });
    assert.deepEqual(dialogs, [], 'a dialog opened');
    assert.deepEqual(await injectedMarkup(page), [], 'injected markup in the page');
    assert.deepEqual(await page.evaluate(() => window.popFindings ?? []), [], 'injected markup in the pop-up box');

    // Only the page's own scripts: the same number as the page of a plain directory.
    const plain = await loadPage(PLAIN, ALL_OPTIONS, 'plain.html');
    assert.equal(await scriptCount(page), await scriptCount(plain.page), 'script elements');
    // The page's own kinds of element only (the stub's box, with what pop put there, aside).
    const tagNames = (p) => p.evaluate(() => [...new Set([...document.querySelectorAll('*')]
      .filter((e) => !e.closest('#probe')).map((e) => e.tagName))]);
    const plainTags = new Set(await tagNames(plain.page));
    assert.deepEqual((await tagNames(page)).filter((t) => !plainTags.has(t)), [], 'elements');
    await plain.page.close();

    const rows = await page.$$eval('a.three', (links) =>
      links.map((a) => ({ href: a.getAttribute('href'), text: a.textContent })));
    const expected = HOSTILE.map((e) => ({ href: expectedHref(e.name), text: expectedText(e.name) }));
    const byHref = (a, b) => (a.href < b.href ? -1 : a.href > b.href ? 1 : 0);
    assert.deepEqual([...rows].sort(byHref), [...expected].sort(byHref), 'link addresses and texts');

    // Every link of a row has its pop-up, and each handler reached the stub exactly once.
    for (const call of calls.filter((c) => c.hasOver && c.href !== null && c.href.startsWith('/'))) {
      assert.equal(call.over, 'ran', `onmouseover of ${call.href}`);
      assert.equal(call.pops, 1, `pop calls of ${call.href}`);
    }
    assert.equal(calls.filter((c) => c.pops === 1).length, HOSTILE.length, 'links whose pop-up ran');

    // The box shows the tags' characters literally.
    const texts = (await page.evaluate(() => window.popTexts)).join('\n');
    for (const shown of HOSTILE.flatMap((e) => e.shows)) assert.ok(texts.includes(shown), `pop-up shows ${shown}`);
    assert.deepEqual(unexpectedErrors(errors), [], 'script errors');
  } finally {
    await page.close();
  }
});

// With the stream's tags in the pop-ups, on the classic and on the UTF-8 page: no text the page
// shows, in a link or in a pop-up, holds a character that would reorder it; each shows as U+FFFD.
for (const [label, encoding] of [['classic', []], ['UTF-8', ['--utf8']]]) {
  test(`names and tags cannot reorder what the ${label} page shows`, async () => {
    const { page, errors } = await loadPage(HOSTILE, [...ALL_OPTIONS, '--accurate-info', ...encoding]);
    try {
      await exerciseLinks(page, { stubPop: true });
      assert.equal(await page.evaluate(() => document.characterSet), encoding.length ? 'UTF-8' : 'windows-1252');
      const shown = await page.evaluate(() => document.body.innerText);
      assert.ok(shown.includes('evil\ufffdgpj.exe'), 'the spoofing name with U+FFFD');
      assert.ok(shown.includes('\ufffdisolated\ufffd \ufffdmarked\ufffd joined\u200d.mp3'),
        'isolates, marks and joiner');
      assert.equal(BIDI_CONTROLS.exec(shown), null, 'a formatting character in the page text');

      const popups = (await page.evaluate(() => window.popTexts)).join('\n');
      for (const text of HOSTILE.flatMap((e) => e.streamShows ?? [])) {
        assert.ok(popups.includes(text), `pop-up shows ${text}`);
      }
      assert.equal(BIDI_CONTROLS.exec(popups), null, 'a formatting character in a pop-up');
      // The address is no shown text: it keeps the name's characters, so it still names the file.
      const hrefs = await page.$$eval('a.three', (links) => links.map((a) => a.getAttribute('href')));
      assert.ok(hrefs.includes(expectedHref(Buffer.from('evil\u202egpj.exe'))), 'the address keeps the name');
      assert.deepEqual(unexpectedErrors(errors), [], 'script errors');
    } finally {
      await page.close();
    }
  });
}

// The page's own scripts: the pop-up script of the design throws in today's browsers (known);
// nothing else may throw, with the defaults or with every option on.
for (const [label, options] of [['default options', []], ['every option', ALL_OPTIONS]]) {
  test(`the page's own scripts with ${label} throw nothing unexpected`, async () => {
    const { page, dialogs, errors } = await loadPage(PLAIN, options);
    try {
      await exerciseLinks(page, { stubPop: false });
      // The fades of BODY's handlers run on timers: give them time to throw, if they do.
      const handlers = await page.evaluate(() => {
        const ran = [];
        for (const name of ['onload', 'onunload']) {
          if (typeof document.body[name] !== 'function') continue;
          document.body[name](new Event(name.slice(2)));
          ran.push(name);
        }
        return ran;
      });
      await page.waitForTimeout(1500);
      if (options.includes('--fade-in')) assert.deepEqual(handlers, ['onload', 'onunload'], 'BODY handlers');
      assert.deepEqual(dialogs, [], 'a dialog opened');
      assert.deepEqual(await injectedMarkup(page), [], 'unexpected markup');
      const unexpected = unexpectedErrors(errors);
      assert.deepEqual(unexpected, [], 'script errors');
      const known = errors.length - unexpected.length;
      if (known > 0) console.log(`# ${label}: ${known} known error(s) of the pop-up script: ${errors[0].message}`);
    } finally {
      await page.close();
    }
  });
}
