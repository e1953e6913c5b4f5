// Loads two modern pages of the same 100,000 rows from disk, one written by an earlier revision
// (every row markup) and one by this tree (rows drawn from data), in interleaved rounds in headless
// Chromium and Firefox, and measures what a visitor waits for: from the start of navigation until
// the filter answers (the script ready and a keystroke's rows drawn), a sort by size, and the
// resident memory of the page's renderer (VmRSS of the largest renderer or content process,
// after a garbage collection where the engine offers one). Prints the medians, and the page's bytes and nodes a row.
//   node bench/large_page.mjs BEFORE.html AFTER.html ROWS ROUNDS
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const here = path.dirname(new URL(import.meta.url).pathname);
const require = createRequire(path.join(here, '../tests/browser/package.json'));
const puppeteer = require('puppeteer-core');

const [beforePage, afterPage, rowsText, roundsText] = process.argv.slice(2);
const rows = Number(rowsText);
const rounds = Number(roundsText ?? 3);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function launch(engine) {
  if (engine === 'chromium') {
    const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--mute-audio',
      '--js-flags=--expose-gc'];
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    return puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args, protocolTimeout: 600000 });
  }
  return puppeteer.launch({ browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true,
    protocolTimeout: 600000 });
}

// The resident memory of the largest of the browser's processes that hold pages, from /proc:
// Chromium's renderers, Firefox's content processes of web pages.
function rendererKiB(rootPid) {
  // A child is listed under the thread that started it.
  const children = (pid) => {
    try {
      return fs.readdirSync(`/proc/${pid}/task`).flatMap((task) =>
        fs.readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').split(' ').filter(Boolean).map(Number));
    } catch {
      return [];
    }
  };
  let largest = 0;
  const walk = (pid) => {
    for (const child of children(pid)) {
      let command = '';
      try {
        command = fs.readFileSync(`/proc/${child}/cmdline`, 'utf8');
      } catch {
        continue;
      }
      if (command.includes('--type=renderer') || (command.includes('-contentproc') && command.includes('tab'))) {
        const rss = /VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${child}/status`, 'utf8'));
        largest = Math.max(largest, rss ? Number(rss[1]) : 0);
      }
      walk(child);
    }
  };
  walk(rootPid);
  return largest;
}

// Until the filter has answered its first keystroke and the frame after it is drawn.
async function usable(page) {
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 600000, polling: 50 });
  return page.evaluate(() => new Promise((resolve) => {
    const input = document.getElementById('filter');
    input.value = 'zzz';
    input.dispatchEvent(new Event('input'));
    requestAnimationFrame(() => setTimeout(() => resolve(performance.now())));
  }));
}

const sorted = (page) => page.evaluate(() => new Promise((resolve) => {
  const input = document.getElementById('filter');
  input.value = '';
  input.dispatchEvent(new Event('input'));
  requestAnimationFrame(() => setTimeout(() => {
    const start = performance.now();
    document.querySelector('thead th.c-size button').click();
    requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start)));
  }));
}));

async function measure(engine, file) {
  const browser = await launch(engine);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await page.goto(`file://${file}`, { waitUntil: 'domcontentloaded', timeout: 600000 });
    const ready = await usable(page);
    const sort = await sorted(page);
    await page.evaluate(() => window.gc?.());
    const memory = rendererKiB(browser.process().pid);
    const nodes = await page.evaluate(() => {
      const walker = document.createTreeWalker(document, NodeFilter.SHOW_ALL);
      let count = 0;
      while (walker.nextNode()) count += 1;
      return count;
    });
    return { ready, sort, memory, nodes };
  } finally {
    await browser.close();
  }
}

const engines = (process.env.ENGINES ?? 'chromium firefox').split(/\s+/).filter(Boolean);
const results = {};
for (const engine of engines) {
  const times = { before: [], after: [] };
  for (let round = 0; round < rounds; ++round) {
    for (const [which, file] of [['before', beforePage], ['after', afterPage]]) times[which].push(await measure(engine, file));
  }
  results[engine] = Object.fromEntries(Object.entries(times).map(([which, list]) => [which, {
    ready: median(list.map((m) => m.ready)),
    sort: median(list.map((m) => m.sort)),
    memory: median(list.map((m) => m.memory)),
    nodes: list[0].nodes,
  }]));
}

const ms = (v) => `${Math.round(v).toLocaleString('en-US')} ms`;
const mib = (kib) => `${(kib / 1024).toFixed(0)} MiB`;
console.log(`${rows} rows, ${rounds} interleaved loads of each page from disk, medians:`);
for (const [engine, { before, after }] of Object.entries(results)) {
  console.log(`  ${engine}: usable (filter answers) ${ms(before.ready)} before, ${ms(after.ready)} now ` +
    `(<= 2,000 ms) ${after.ready <= 2000 ? 'reached' : 'NOT reached'}; sort by size ${ms(before.sort)} before, ` +
    `${ms(after.sort)} now (<= 300 ms) ${after.sort <= 300 ? 'reached' : 'NOT reached'}; renderer resident ` +
    `${mib(before.memory)} before, ${mib(after.memory)} now; nodes a row once ready ${(before.nodes / rows).toFixed(2)} ` +
    `before, ${(after.nodes / rows).toFixed(2)} now`);
}
const bytes = (file) => (fs.statSync(file).size / rows).toFixed(0);
console.log(`  page bytes a row: ${bytes(beforePage)} before, ${bytes(afterPage)} now`);
