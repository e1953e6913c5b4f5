// Times the top page of a large tree in headless Chromium and Firefox from disk, each round on a
// fresh load: the first keystroke under Everything below (the library's data read and parsed with
// it), the next keystroke, and the start of Shuffle everything below, each until the frame after it.
//   node bench/library_page.mjs TOP.html TRACKS ROUNDS (bench/library_browsers.sh runs it)
import { createRequire } from 'node:module';
import path from 'node:path';

const here = path.dirname(new URL(import.meta.url).pathname);
const require = createRequire(path.join(here, '../tests/browser/package.json'));
const puppeteer = require('puppeteer-core');

const [page, tracks, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText ?? 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function launch(name) {
  if (name === 'chromium') {
    const args = ['--disable-gpu', '--mute-audio', '--autoplay-policy=no-user-gesture-required'];
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    return puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
  }
  return puppeteer.launch({ browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true,
    extraPrefsFirefox: { 'media.autoplay.default': 0 } });
}

// The page's own work for an action, from its start to the frame after it.
const timed = (tab, what) => tab.evaluate((action) => new Promise((resolve) => {
  const start = performance.now();
  const filter = document.getElementById('filter');
  const scope = document.getElementById('scope');
  if (action.type === 'first') {
    // The query typed under This folder, then the scope: the library's first use.
    filter.value = action.text;
    filter.dispatchEvent(new Event('input'));
    scope.value = 'below';
    scope.dispatchEvent(new Event('change'));
  } else if (action.type === 'key') {
    filter.value = action.text;
    filter.dispatchEvent(new Event('input'));
  } else {
    document.getElementById('shuffle-below').click();
  }
  requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start)));
}), what);

const results = {};
for (const name of ['chromium', 'firefox']) {
  const browser = await launch(name);
  const times = { first: [], next: [], shuffle: [] };
  for (let round = 0; round < rounds; ++round) {
    for (const kind of ['search', 'shuffle']) {
      const tab = await browser.newPage();
      await tab.setViewport({ width: 1280, height: 800 });
      await tab.goto(`file://${page}`, { waitUntil: 'load', timeout: 120000 });
      await tab.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 120000 });
      if (kind === 'search') {
        times.first.push(await timed(tab, { type: 'first', text: 'o' }));
        const found = await tab.evaluate(() => document.getElementById('count').textContent);
        if (!/^[1-9]/.test(found)) throw new Error(`nothing found: ${found}`);
        times.next.push(await timed(tab, { type: 'key', text: 'on' }));
      } else {
        times.shuffle.push(await timed(tab, { type: 'shuffle' }));
        if (!(await tab.evaluate(() => document.getElementById('audio').src))) throw new Error('nothing plays');
      }
      await tab.close();
    }
  }
  await browser.close();
  results[name] = Object.fromEntries(Object.entries(times).map(([k, v]) => [k, median(v)]));
}

const ms = (v) => v.toFixed(1);
const verdict = (value, goal) => `(<= ${goal}) ${value <= goal ? 'reached' : 'NOT reached'}`;
console.log(`${tracks} tracks in the top page's library, from disk (${rounds} fresh loads each, medians):`);
for (const [name, m] of Object.entries(results)) {
  console.log(`  ${name}: first keystroke under Everything below, data parsed ${ms(m.first)} ms ` +
    `${verdict(m.first, 300)}; next ${ms(m.next)} ms ${verdict(m.next, 50)}; ` +
    `Shuffle everything below starts ${ms(m.shuffle)} ms ${verdict(m.shuffle, 200)}`);
}
