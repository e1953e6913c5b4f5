// What the checks of the modern page need beside the shared harness: real MP3s made by lame, and
// a static server of a whole tree that records what is asked of it.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

import { freePort } from './engines.mjs';
import { generatePage } from './harness.mjs';

const AXE = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// What axe-core finds wrong in the tab's page, a line a rule: its id and the elements it names.
export async function axeViolations(tab) {
  // A line comment may end the library.
  await tab.evaluateSource(`(function () {\n${AXE}\n;return true; })()`);
  return tab.evaluate(async () => {
    const results = await window.axe.run(document);
    return results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
}

// `seconds` of silence, mono 44.1 kHz, at a constant bitrate: lame's own Xing frame tells TagLib
// the length.
export function lameMp3(seconds, kbps) {
  return execFileSync('lame', ['--silent', '-r', '-s', '44.1', '-m', 'm', '--bitwidth', '16', '-b', String(kbps),
    '-', '-'], { input: Buffer.alloc(44100 * 2 * seconds), maxBuffer: 1 << 26 });
}

// An ID3v2.4 tag of UTF-8 text frames.
export function id3v2(frames) {
  const syncsafe = (n) => Buffer.from([(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f]);
  const body = Buffer.concat(Object.entries(frames).map(([id, text]) => {
    const data = Buffer.concat([Buffer.from([3]), Buffer.from(text, 'utf8')]);
    return Buffer.concat([Buffer.from(id), syncsafe(data.length), Buffer.from([0, 0]), data]);
  }));
  return Buffer.concat([Buffer.from('ID3'), Buffer.from([4, 0, 0]), syncsafe(body.length), body]);
}

// Writes the entries ({ name: Buffer, data: Buffer, mtime?: seconds }) into a new directory
// (subdirectories as "a/b" in the name) and returns it.
export function makeTree(entries) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mp3tohtml-modern-'));
  for (const entry of entries) {
    const file = Buffer.concat([Buffer.from(dir + '/'), entry.name]);
    const slash = entry.name.lastIndexOf(0x2f);
    if (slash > 0) fs.mkdirSync(Buffer.concat([Buffer.from(dir + '/'), entry.name.subarray(0, slash)]), { recursive: true });
    fs.writeFileSync(file, entry.data);
    if (entry.mtime !== undefined) fs.utimesSync(file, entry.mtime, entry.mtime);
  }
  return dir;
}

export function writeModernPage(dir, options = []) {
  return generatePage(dir, ['--style', 'modern', ...options]);
}

const TYPES = { '.html': 'text/html; charset=utf-8', '.mp3': 'audio/mpeg', '.m3u': 'audio/x-mpegurl',
  '.jpg': 'image/jpeg', '.png': 'image/png', '.txt': 'text/plain' };

// Serves root on 127.0.0.1 (a port the system picks) as a static server does, byte paths decoded
// from their escapes; every path asked for is kept in `asked`.
// `host` another of the machine's addresses: a page from it over plain HTTP is no secure context.
export async function serveTree(root, host = '127.0.0.1') {
  const asked = [];
  const server = http.createServer((request, response) => {
    const target = new URL(request.url, 'http://localhost').pathname;
    asked.push(target);
    const bytes = Buffer.from(target.replace(/%([0-9A-Fa-f]{2})|[^%]+/g, (match, hex) =>
      hex ? String.fromCharCode(parseInt(hex, 16)) : Buffer.from(match, 'utf8').toString('latin1')), 'latin1');
    const file = Buffer.concat([Buffer.from(root), bytes]);
    fs.stat(file, (error, stat) => {
      if (error || !stat.isFile()) {
        response.writeHead(404).end();
        return;
      }
      const type = TYPES[path.extname(bytes.toString('latin1')).toLowerCase()] ?? 'application/octet-stream';
      // Players ask for ranges, and Chromium seeks only in a file served by them.
      const range = /^bytes=(\d+)-(\d*)$/.exec(request.headers.range ?? '');
      const first = range ? Number(range[1]) : 0;
      const last = range && range[2] !== '' ? Math.min(Number(range[2]), stat.size - 1) : stat.size - 1;
      if (range && first >= stat.size) {
        response.writeHead(416, { 'Content-Range': `bytes */${stat.size}` }).end();
        return;
      }
      const head = { 'Content-Type': type, 'Content-Length': last - first + 1, 'Accept-Ranges': 'bytes' };
      if (range) head['Content-Range'] = `bytes ${first}-${last}/${stat.size}`;
      response.writeHead(range ? 206 : 200, head);
      if (stat.size === 0) response.end();
      else fs.createReadStream(file, { start: first, end: last }).pipe(response);
    });
  });
  await new Promise((resolve) => server.listen(0, host, resolve));
  return {
    origin: `http://${host}:${server.address().port}`,
    url: (page) => `http://${host}:${server.address().port}/${page}`,
    asked,
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

export const accepts = (port) => new Promise((resolve) => {
  const client = net.connect(port, '127.0.0.1');
  client.once('connect', () => {
    client.destroy();
    resolve(true);
  });
  client.once('error', () => resolve(false));
});

export async function waitUntil(check, what) {
  for (let i = 0; i < 200; ++i) {
    if (await check()) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`${what} did not start`);
}

// Debian's nginx serving root on 127.0.0.1, each request logged as "URI STATUS".
export async function startNginx(root) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'mp3tohtml-nginx-'));
  const port = await freePort();
  const temp = ['body', 'proxy', 'fastcgi', 'uwsgi', 'scgi'].map((t) => `${t}_temp_path ${work}/${t};`).join(' ');
  fs.writeFileSync(path.join(work, 'nginx.conf'), `worker_processes 1; pid ${work}/nginx.pid;
events { worker_connections 64; }
http { include /etc/nginx/mime.types; default_type application/octet-stream;
  log_format requests '$request_uri $status'; access_log ${work}/access.log requests; client_${temp}
  server { listen 127.0.0.1:${port}; root ${root}; } }
`);
  const child = spawn('nginx', ['-p', work, '-c', path.join(work, 'nginx.conf'), '-e', path.join(work, 'error.log'),
    '-g', 'daemon off;'], { stdio: 'ignore' });
  await waitUntil(async () => fs.existsSync(path.join(work, 'nginx.pid')) && accepts(port), 'nginx');
  return {
    origin: `http://127.0.0.1:${port}`,
    asked: () => fs.readFileSync(path.join(work, 'access.log'), 'latin1').split('\n').filter(Boolean),
    stop: () => {
      child.kill();
      fs.rmSync(work, { recursive: true, force: true });
    },
  };
}

