// Headless Chromium views of a modern page: light, dark, a phone's 390 px, a row playing, the
// offer to resume, a search of the folders below, and a page of a recursive run with its
// breadcrumb, of a sample
// made here (MP3s by lame, a cover drawn by the browser).
//   node tools/modern-screenshots.mjs CLI OUT_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchBrowser } from '../tests/browser/harness.mjs';
import { id3v2, lameMp3, serveTree } from '../tests/browser/modern_harness.mjs';

const [cli, out] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'mp3tohtml-sample-'));
const sample = path.join(work, 'Music');
fs.mkdirSync(sample);
const browser = await launchBrowser(['--autoplay-policy=no-user-gesture-required', '--hide-scrollbars']);

const songs = [
  ['Morning Song.mp3', 'The Larks', 'Morning Song', 'Daybreak', '2004', 'Folk', 7, 192],
  ['Rock & Roll.mp3', 'Stone Band', 'Rock and Roll', 'Loud', '1999', 'Rock', 5, 256],
  ['Caf\u00e9 Blues.mp3', 'Quiet Trio', 'Caf\u00e9 Blues', 'Late', '2001', 'Blues', 9, 160],
  ['Don\'t Stop.mp3', 'Beyonc\u00e9 & Friends', "Don't Stop", '\u00dcn\u00efcode Nights', '2019', 'Pop', 4, 128],
  ['Track 2.mp3', 'The Larks', 'Evening', 'Daybreak', '2004', 'Folk', 6, 192],
  ['Track 10.mp3', 'The Larks', 'Night', 'Daybreak', '2004', 'Folk', 8, 192],
];
const write = (name, title, artist, album, year, genre, seconds, kbps, mtime) => {
  fs.writeFileSync(name, Buffer.concat([id3v2({ TPE1: artist, TIT2: title, TALB: album, TDRC: year, TCON: genre }),
    lameMp3(seconds, kbps)]));
  fs.utimesSync(name, mtime, mtime);
};
songs.forEach(([name, artist, title, album, year, genre, seconds, kbps], i) =>
  write(path.join(sample, name), title, artist, album, year, genre, seconds, kbps, 1766400000 + i * 86400 * 9));
fs.writeFileSync(path.join(sample, 'notes.txt'), 'Recorded at home.\n');
fs.utimesSync(path.join(sample, 'notes.txt'), 1766000000, 1766000000);
fs.mkdirSync(path.join(sample, 'Live Recordings'));
write(path.join(sample, 'Live Recordings', 'Morning Song (live).mp3'), 'Morning Song (live)', 'The Larks',
  'Live at the Hall', '2006', 'Folk', 8, 192, 1766400000);
write(path.join(sample, 'Live Recordings', 'Encore.mp3'), 'Encore', 'The Larks', 'Live at the Hall', '2006', 'Folk',
  5, 192, 1766500000);

// The cover: a gradient and a note, drawn on a canvas.
const drawer = await browser.newPage();
const png = await drawer.evaluate(() => {
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = 240;
  const g = canvas.getContext('2d');
  const gradient = g.createLinearGradient(0, 0, 240, 240);
  gradient.addColorStop(0, '#1a4fb4');
  gradient.addColorStop(1, '#b3261e');
  g.fillStyle = gradient;
  g.fillRect(0, 0, 240, 240);
  g.fillStyle = '#ffffff';
  g.font = 'bold 150px sans-serif';
  g.textAlign = 'center';
  g.fillText('\u266b', 120, 175);
  return canvas.toDataURL('image/png').split(',')[1];
});
await drawer.close();
fs.writeFileSync(path.join(sample, 'cover.png'), Buffer.from(png, 'base64'));
fs.utimesSync(path.join(sample, 'cover.png'), 1766000000, 1766000000);

execFileSync(cli, ['--style', 'modern', '--recursive', '--playlist', sample], {
  env: { ...process.env, SOURCE_DATE_EPOCH: '1766800000' },
});
const server = await serveTree(sample);

async function shot(name, address, options, act = async () => {}) {
  const context = await browser.newContext({ timezoneId: 'UTC', ...options });
  const page = await context.newPage();
  await page.goto(address, { waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  await act(page);
  await page.screenshot({ path: path.join(out, name) });
  await context.close();
  console.log(`wrote ${path.join(out, name)}`);
}

const top = server.url('index.html');
const wide = { viewport: { width: 1280, height: 560 } };
await shot('modern-light.png', top, wide);
await shot('modern-dark.png', top, { ...wide, colorScheme: 'dark' });
await shot('modern-phone.png', top, { viewport: { width: 390, height: 760 }, deviceScaleFactor: 1 });
await shot('modern-playing.png', `${top}#sort=title-asc`, wide, async (page) => {
  await page.locator('#rows tr', { has: page.getByRole('link', { name: 'Caf\u00e9 Blues.mp3' }) })
    .getByRole('button').click();
  await page.waitForFunction(() => document.getElementById('audio').currentTime > 2);
  await page.waitForTimeout(500); // the player's own clock is drawn a little later
  await page.mouse.move(0, 0);
});
// The offer to resume: a row played for a while, and the page opened again.
{
  const context = await browser.newContext({ timezoneId: 'UTC', ...wide });
  const page = await context.newPage();
  await page.goto(top, { waitUntil: 'load' });
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  await page.locator('#rows tr', { has: page.getByRole('link', { name: 'Morning Song.mp3' }) })
    .getByRole('button').click();
  await page.waitForFunction(() => document.getElementById('audio').currentTime > 3);
  await page.evaluate(() => document.getElementById('audio').pause());
  await page.goto(top, { waitUntil: 'load' });
  await page.waitForFunction(() => !document.getElementById('resume').hidden);
  await page.screenshot({ path: path.join(out, 'modern-resume.png') });
  await context.close();
  console.log(`wrote ${path.join(out, 'modern-resume.png')}`);
}
// What a search of everything below finds: this folder's row, and the folder below's with its link.
await shot('modern-search.png', `${top}#in=below&q=morning`, { viewport: { width: 1280, height: 640 } });
await shot('modern-recursive.png', server.url('Live%20Recordings/index.html'), { viewport: { width: 1280, height: 420 } });

await browser.close();
await server.close();
fs.rmSync(work, { recursive: true, force: true });
