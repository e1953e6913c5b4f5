// The wait between one track and the next on the modern page: from the `ended` of a track to the
// `playing` of the next, over 20 transitions of short lame files served over HTTP on 127.0.0.1,
// in Chromium, Firefox and WebKit (the browser checks' engines), medians.
//   node bench/gap.mjs CLI [LABEL=CLI ...]      (MP3TOHTML_ENGINES narrows the engines)
import fs from 'node:fs';
import path from 'node:path';

import { Engine, chosenEngines } from '../tests/browser/engines.mjs';
import { lameMp3, makeTree, serveTree } from '../tests/browser/modern_harness.mjs';
import { execFileSync } from 'node:child_process';

const TRANSITIONS = 20;
const clis = process.argv.slice(2).map((given) => {
  const at = given.indexOf('=');
  return at === -1 ? { label: 'this tree', cli: given } : { label: given.slice(0, at), cli: given.slice(at + 1) };
});
if (clis.length === 0) throw new Error('usage: node bench/gap.mjs CLI [LABEL=CLI ...]');

// One second each, as a listener's short tracks are: 21 files, so 20 transitions.
const song = lameMp3(1, 128);
const names = Array.from({ length: TRANSITIONS + 1 }, (_, i) => `${String(i + 1).padStart(2, '0')} Track.mp3`);
const dirs = clis.map(({ cli }) => {
  const dir = makeTree(names.map((name) => ({ name: Buffer.from(name), data: song })));
  execFileSync(cli, ['--style', 'modern', dir], { stdio: 'ignore', env: { ...process.env, SOURCE_DATE_EPOCH: '1700000000' } });
  return dir;
});
const servers = await Promise.all(dirs.map((dir) => serveTree(dir)));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => value.toFixed(1);

async function gaps(engine, server) {
  const tab = await engine.open(server.url('index.html'));
  try {
    await tab.waitFor(() => document.documentElement.dataset.ready === 'true');
    // Media events do not bubble, but every element's pass the document on their way in.
    await tab.evaluate(() => {
      window.__gaps = [];
      let ended = null;
      document.addEventListener('ended', () => {
        ended = performance.now();
      }, true);
      document.addEventListener('playing', () => {
        if (ended === null) return;
        window.__gaps.push(performance.now() - ended);
        ended = null;
      }, true);
    });
    await tab.click('#play-all');
    await tab.waitFor((n) => window.__gaps.length >= n, TRANSITIONS, { timeout: 120000 });
    return await tab.evaluate(() => window.__gaps);
  } finally {
    await tab.close();
  }
}

console.log(`the gap between tracks, ${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC, ` +
  `${TRANSITIONS} transitions of 1 s files over HTTP on 127.0.0.1, from ended to the next playing:`);
for (const name of chosenEngines()) {
  const engine = new Engine(name);
  try {
    for (const [i, { label }] of clis.entries()) {
      const seen = await gaps(engine, servers[i]);
      const sorted = [...seen].sort((a, b) => a - b);
      console.log(`  ${name}, ${label}: median ${ms(median(seen))} ms, fastest ${ms(sorted[0])}, ` +
        `slowest ${ms(sorted[sorted.length - 1])}` + (name === 'webkit' ? '' :
        ` (<= 50) ${median(seen) <= 50 ? 'reached' : 'NOT reached'}`));
    }
  } finally {
    await engine.close();
  }
}
await Promise.all(servers.map((server) => server.close()));
for (const dir of dirs) fs.rmSync(dir, { recursive: true, force: true });
process.exit(0);
