// Loads a classic and a modern page of the same directory in headless Chromium from disk, in
// interleaved rounds, and times what a visitor waits for: the load event (the modern page's script
// has run by then), a filter keystroke and a sort, each until the frame after it is drawn.
//   node bench/modern_page.mjs CLASSIC.html MODERN.html FILES ROUNDS
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const here = path.dirname(new URL(import.meta.url).pathname);
const require = createRequire(path.join(here, '../tests/browser/package.json'));
const { chromium } = require('playwright-core');

const [classicPage, modernPage, files, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText ?? 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--disable-gpu'] });

// Times the work an action starts until the frame after it has been drawn.
const timed = (page, action) => page.evaluate((what) => new Promise((resolve) => {
  const start = performance.now();
  if (what.type === 'filter') {
    const input = document.getElementById('filter');
    input.value = what.text;
    input.dispatchEvent(new Event('input'));
  } else {
    document.querySelector(`thead th.c-${what.key} button`).click();
  }
  requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start)));
}), action);

async function load(file) {
  // A zone other than UTC, so that the script rewrites every time as it would for most visitors.
  const context = await browser.newContext({ timezoneId: 'Europe/Berlin', viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(`file://${file}`, { waitUntil: 'load', timeout: 120000 });
  const loaded = await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd);
  return { context, page, loaded };
}

const times = { classic: [], modern: [], key1: [], key2: [], sortName: [], sortSize: [] };
for (let round = 0; round < rounds; ++round) {
  const classic = await load(classicPage);
  times.classic.push(classic.loaded);
  await classic.context.close();
  const modern = await load(modernPage);
  if (await modern.page.evaluate(() => document.documentElement.dataset.ready) !== 'true') throw new Error('not ready');
  times.modern.push(modern.loaded);
  times.key1.push(await timed(modern.page, { type: 'filter', text: 'a' }));
  times.key2.push(await timed(modern.page, { type: 'filter', text: 'a ' }));
  await timed(modern.page, { type: 'filter', text: '' });
  times.sortName.push(await timed(modern.page, { type: 'sort', key: 'name' }));
  times.sortSize.push(await timed(modern.page, { type: 'sort', key: 'size' }));
  await modern.context.close();
}
await browser.close();

const rows = Number(files);
const bytes = (file) => fs.statSync(file).size;
const m = Object.fromEntries(Object.entries(times).map(([k, v]) => [k, median(v)]));
const ms = (v) => v.toFixed(1);
const keyGoal = rows >= 100000 ? 300 : 50;
const verdict = (ok) => (ok ? 'reached' : 'NOT reached');
console.log(`${files} files in Chromium (${rounds} interleaved loads, medians):`);
console.log(`  load: classic --id3-popup --bitrate --accurate-info ${ms(m.classic)} ms, modern ${ms(m.modern)} ms: ` +
  `${(m.modern / m.classic).toFixed(2)} x (<= 1.5) ${verdict(m.modern <= 1.5 * m.classic)}`);
console.log(`  filter keystroke: first ${ms(m.key1)} ms, next ${ms(m.key2)} ms (<= ${keyGoal}) ` +
  `${verdict(Math.max(m.key1, m.key2) <= keyGoal)}`);
console.log(`  sort: by name ${ms(m.sortName)} ms, by size ${ms(m.sortSize)} ms` +
  (rows >= 100000 ? '' : ` (<= 150) ${verdict(Math.max(m.sortName, m.sortSize) <= 150)}`));
console.log(`  page bytes per row: classic ${(bytes(classicPage) / rows).toFixed(0)}, modern ` +
  `${(bytes(modernPage) / rows).toFixed(0)}`);
