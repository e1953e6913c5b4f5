// The pieces every check needs: the command line that writes the page, a local HTTP server for
// it, and Debian's Chromium driven through playwright-core.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const here = path.dirname(new URL(import.meta.url).pathname);

export function cliPath() {
  const cli = process.env.MP3TOHTML_CLI ?? path.join(here, '../../build/test/src/cli/mp3tohtml');
  if (!fs.existsSync(cli)) throw new Error(`no command line at ${cli}; set MP3TOHTML_CLI`);
  return cli;
}

// The runs keep what they read of streams in a cache of their own, not in the user's.
const cacheHome = fs.mkdtempSync(path.join(os.tmpdir(), 'mp3tohtml-cache-'));
process.on('exit', () => fs.rmSync(cacheHome, { recursive: true, force: true }));

export function generatePage(dir, options) {
  return execFileSync(cliPath(), [...options, dir], {
    env: { ...process.env, SOURCE_DATE_EPOCH: '1000000000', XDG_CACHE_HOME: cacheHome },
    encoding: 'utf8',
  });
}

// Serves the directory's .html files on 127.0.0.1 (a port the system picks), declaring their
// code page so the browser does not guess it.
export async function serve(dir, charset = 'windows-1252') {
  const server = http.createServer((request, response) => {
    const file = decodeURIComponent(new URL(request.url, 'http://localhost').pathname).slice(1);
    if (!file.endsWith('.html') || file.includes('/')) {
      response.writeHead(404).end();
      return;
    }
    fs.readFile(path.join(dir, file), (error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': `text/html; charset=${charset}` }).end(bytes);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: (name) => `http://127.0.0.1:${server.address().port}/${name}`,
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

function chromiumOnPath() {
  for (const dir of (process.env.PATH ?? '').split(':')) {
    const candidate = path.join(dir, 'chromium');
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {
      // not in this directory
    }
  }
  throw new Error('chromium is not on PATH (Debian package chromium)');
}

export function launchBrowser(extraArgs = []) {
  return chromium.launch({
    executablePath: chromiumOnPath(),
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', ...extraArgs],
  });
}

// A page that records every dialog (and dismisses it) and every uncaught script error.
export async function watchedPage(browser) {
  const page = await browser.newPage();
  const dialogs = [];
  const errors = [];
  page.on('dialog', (dialog) => {
    dialogs.push(`${dialog.type()}: ${dialog.message()}`);
    dialog.dismiss().catch(() => {});
  });
  page.on('pageerror', (error) => errors.push(error));
  return { page, dialogs, errors };
}

// The pop-up script of the page's design reaches for objects of old browsers (its box "topdeck"
// through document.all, window.event): its functions throw in today's browsers. Nothing else may.
const POPUP_FUNCTIONS = new Set(['pop', 'sustain', 'kill']);

export function unexpectedErrors(errors) {
  return errors.filter((error) => {
    const top = /^\s*at (?:HTMLDocument\.)?(\w+) /m.exec(error.stack ?? '');
    return !(top && POPUP_FUNCTIONS.has(top[1]));
  }).map((error) => error.stack ?? String(error));
}
