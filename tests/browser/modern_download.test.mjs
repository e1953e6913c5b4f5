// "Download playlist" on the modern page, over HTTP and opened from disk: the playlist Chromium
// and Firefox save into a folder of their own plays every entry in mpv and VLC, and python3-m3u8
// reads one entry a file from it whatever the names and tags hold.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { inEveryEngine } from './engines.mjs';
import { HOSTILE } from './fixtures.mjs';
import { id3v2, lameMp3, makeTree, serveTree, writeModernPage } from './modern_harness.mjs';

// The hostile names that are MP3s, one whose U+2029 would forge an entry, and a title whose U+2028
// would, each a real MP3.
const FORGED = '#EXTINF:999,Injected';
const MP3_NAMES = [
  ...HOSTILE.map((entry) => entry.name).filter((name) => name.toString('latin1').toLowerCase().endsWith('.mp3')),
  Buffer.from(`song\u2029${FORGED}\u2029evil.mp3`),
  Buffer.from('tagged.mp3'),
];
const TAGGED = { TPE1: 'Quiet\tTrio', TIT2: `Title\u2028${FORGED}\u2028http://evil.example/evil.mp3` };

const NOBODY = 65534;
let dir;
let home;

before(async () => {
  const sound = lameMp3(0.25, 32);
  dir = makeTree(MP3_NAMES.map((name) => ({
    name, data: name.toString() === 'tagged.mp3' ? Buffer.concat([id3v2(TAGGED), sound]) : sound })));
  writeModernPage(dir, ['--playlist']);
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'mp3tohtml-download-'));
  // The players run as nobody, who must read the music and write the home.
  fs.chmodSync(dir, 0o755);
  for (const name of fs.readdirSync(dir, { encoding: 'buffer' })) fs.chmodSync(Buffer.concat([Buffer.from(`${dir}/`), name]), 0o644);
  if (process.getuid() === 0) fs.chownSync(home, NOBODY, NOBODY);
});

after(async () => {
  for (const place of [dir, home]) if (place) fs.rmSync(place, { recursive: true, force: true });
});

// The playlist the page gives, saved into a folder of its own.
async function download(engine, address) {
  const tab = await engine.open(address);
  try {
    await tab.waitFor(() => document.documentElement.dataset.ready === 'true');
    const folder = fs.mkdtempSync(path.join(home, `saved-${engine.name}-`));
    const file = await tab.download('.player a[download]', folder);
    fs.chmodSync(folder, 0o755);
    fs.chmodSync(file, 0o644);
    assert.deepEqual(await tab.problems(), []);
    return { name: path.basename(file), file };
  } finally {
    await tab.close();
  }
}

// python3-m3u8's reading: each entry's address and title.
function readM3u8(file) {
  const code = 'import json, sys, m3u8\n' +
    'print(json.dumps([[s.uri, s.title, s.duration] for s in m3u8.load(sys.argv[1]).segments]))';
  const done = spawnSync('/usr/bin/python3', ['-c', code, file], { encoding: 'utf8' });
  assert.equal(done.status, 0, done.stderr);
  return JSON.parse(done.stdout);
}

// The bytes a percent-encoded path stands for.
const pathBytes = (encoded) => Buffer.from(encoded.replace(/%([0-9A-Fa-f]{2})|[^%]+/g, (match, hex) =>
  (hex ? String.fromCharCode(parseInt(hex, 16)) : Buffer.from(match, 'utf8').toString('latin1'))), 'latin1');
const inDir = (bytes) => bytes.subarray(0, dir.length + 1).equals(Buffer.from(`${dir}/`)) ?
  bytes.subarray(dir.length + 1).toString('latin1') : null;
const expected = () => MP3_NAMES.map((name) => name.toString('latin1')).sort();

// Runs a player to its end without blocking: the page's server answers it from this process.
function runPlayer(command, strace) {
  const traced = strace ? ['strace', '-f', '-qq', '-e', 'trace=open,openat', '-e', 'status=successful', '-o', strace] : [];
  const all = [...traced, ...command];
  const drop = process.getuid() === 0 ? { uid: NOBODY, gid: NOBODY } : {};
  return new Promise((resolve) => {
    const child = spawn(all[0], all.slice(1), { cwd: home, env: { HOME: home, PATH: '/usr/bin:/bin', LANG: 'C.UTF-8' },
      stdio: ['ignore', 'ignore', 'pipe'], timeout: 120000, ...drop });
    let stderr = '';
    child.stderr.on('data', (text) => { stderr += text; });
    child.on('close', (status) => resolve({ status, stderr }));
  });
}

const PLAYERS = {
  mpv: ['mpv', '--no-config', '--ao=null', '--ao-null-untimed', '--vo=null', '--no-video', '--ytdl=no',
    '--load-scripts=no', '--input-terminal=no', '--msg-level=all=warn'],
  vlc: ['vlc', '--intf', 'dummy', '--no-video', '--aout=dummy', '--play-and-exit', '--no-media-library', '--no-lua',
    '--no-metadata-network-access'],
};

// The files of the music a player opened, by strace.
function opened(log) {
  const names = new Set();
  for (const line of fs.readFileSync(log, 'latin1').split('\n')) {
    const found = /open(?:at)?\([^"]*"((?:[^"\\]|\\.)*)"/.exec(line);
    if (!found) continue;
    const bytes = Buffer.from(found[1].replace(/\\(x[0-9a-f]{2}|[0-7]{1,3}|.)/g, (match, code) => {
      if (code[0] === 'x') return String.fromCharCode(parseInt(code.slice(1), 16));
      if (/^[0-7]+$/.test(code)) return String.fromCharCode(parseInt(code, 8));
      return { n: '\n', t: '\t', r: '\r', v: '\v', f: '\f' }[code] ?? code;
    }), 'latin1');
    const name = inDir(bytes);
    if (name !== null && !name.includes('/')) names.add(name);
  }
  return names;
}

async function playsOverHttp(engine, server) {
  const saved = await download(engine, server.url('index.html'));
  assert.equal(saved.name, 'index.m3u');
  const entries = readM3u8(saved.file);
  assert.equal(entries.length, MP3_NAMES.length, 'one entry a file, none forged');
  for (const [uri] of entries) assert.ok(uri.startsWith(`${server.origin}/`), uri);
  const served = (uri) => pathBytes(new URL(uri, server.url('')).pathname).subarray(1).toString('latin1');
  assert.deepEqual(entries.map(([uri]) => served(uri)).sort(), expected());
  const tagged = entries.find(([uri]) => uri.endsWith('/tagged.mp3'));
  assert.equal(tagged[1], `Quiet Trio - Title ${FORGED.replace('#EXTINF:', '')} http://evil.example/evil.mp3`);
  // The titles are the table's texts, which show a name's controls as U+FFFD; nothing in them
  // can end a line.
  for (const [uri, title] of entries) assert.doesNotMatch(title, /[\0-\x1f\x7f-\x9f\u2028\u2029]/u, uri);
  // The files and their lengths as the playlist written beside the page has them, in its order.
  const written = readM3u8(path.join(dir, 'index.m3u'));
  assert.deepEqual(entries.map(([uri, , seconds]) => [served(uri), seconds]),
    written.map(([uri, , seconds]) => [served(uri), seconds]));

  for (const [player, command] of Object.entries(PLAYERS)) {
    const before = server.asked.length;
    const done = await runPlayer([...command, saved.file]);
    assert.equal(done.status, 0, `${player}: ${done.stderr}`);
    const asked = new Set(server.asked.slice(before).map((target) => pathBytes(target).subarray(1).toString('latin1')));
    assert.deepEqual(expected().filter((name) => !asked.has(name)), [], `${player} left out`);
  }
}

async function playsFromDisk(engine) {
  const saved = await download(engine, `file://${dir}/index.html`);
  const entries = readM3u8(saved.file);
  assert.equal(entries.length, MP3_NAMES.length, 'one entry a file, none forged');
  for (const [uri] of entries) assert.ok(uri.startsWith(`file://${dir}/`), uri);
  assert.deepEqual(entries.map(([uri]) => inDir(pathBytes(new URL(uri).pathname))).sort(), expected());

  for (const [player, command] of Object.entries(PLAYERS)) {
    const log = path.join(home, `strace-${engine.name}-${player}.log`);
    const done = await runPlayer([...command, saved.file], log);
    assert.equal(done.status, 0, `${player}: ${done.stderr}`);
    const names = opened(log);
    assert.deepEqual(expected().filter((name) => !names.has(name)), [], `${player} left out`);
  }
}

inEveryEngine('Download playlist', (engine) => {
  const skip = engine.name === 'webkit' && 'WebKitWebDriver saves no downloads';

  test('over HTTP: the saved playlist holds every file by its absolute address and plays in mpv and VLC', { skip },
    async () => {
      // A server of this check's own: its log holds only this engine's and its players' requests.
      const server = await serveTree(dir);
      try {
        await playsOverHttp(engine, server);
      } finally {
        await server.close();
      }
    });

  test('from disk: the saved playlist holds every file by its file: address and plays in mpv and VLC', { skip },
    () => playsFromDisk(engine));
});
