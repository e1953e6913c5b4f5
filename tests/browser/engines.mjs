// One way to drive the three engines the modern page is checked in: Debian's Chromium (puppeteer-core
// over CDP), Firefox ESR (puppeteer-core over WebDriver BiDi) and WebKitGTK (WebKitWebDriver, W3C
// WebDriver, under Xvfb). A check written against a Tab runs unchanged in all three; see
// docs/browser-tests.md.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe } from 'node:test';
import puppeteer from 'puppeteer-core';

export const ENGINES = ['chromium', 'firefox', 'webkit'];

// MP3TOHTML_ENGINES="firefox webkit" narrows a run to some of them while a check is written.
export function chosenEngines() {
  const wanted = (process.env.MP3TOHTML_ENGINES ?? '').split(/[\s,]+/).filter(Boolean);
  return wanted.length ? ENGINES.filter((name) => wanted.includes(name)) : ENGINES;
}

function onPath(name) {
  for (const dir of (process.env.PATH ?? '').split(':')) {
    const candidate = path.join(dir, name);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {
      // not in this directory
    }
  }
  return null;
}

function need(name, debianPackage) {
  const found = onPath(name);
  if (!found) throw new Error(`${name} is not on PATH (Debian package ${debianPackage})`);
  return found;
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'mp3tohtml-engines-'));
const children = [];
// The servers this run starts end with it, and do not keep it waiting.
function keep(child) {
  children.push(child);
  child.unref();
}
// A child started detached leads a process group of its own, and ends with all it started.
const groups = new WeakSet();
function end(child) {
  try {
    process.kill(groups.has(child) ? -child.pid : child.pid, 'SIGKILL');
  } catch {
    // already gone
  }
}
process.on('exit', () => {
  for (const child of children) end(child);
  fs.rmSync(scratch, { recursive: true, force: true });
});

// The processes whose parent is pid.
function childrenOf(pid) {
  return fs.readdirSync('/proc').filter((entry) => /^\d+$/.test(entry)).filter((entry) => {
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      return stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1] === String(pid);
    } catch {
      return false;
    }
  });
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(check, what, ms = 10000) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(50)) {
    if (await check()) return;
  }
  throw new Error(`${what} did not start`);
}

// Headless Firefox and WebKit play audio only into a sound server: one PulseAudio of this run's
// own, with a null sink, reached through its socket.
let soundServer;
function pulseServer() {
  soundServer ??= (async () => {
    const home = fs.mkdtempSync(path.join(scratch, 'pulse-'));
    const socket = path.join(home, 'native');
    const child = spawn(need('pulseaudio', 'pulseaudio'), ['-n', '--daemonize=no', '--exit-idle-time=-1',
      '--use-pid-file=no', '--log-target=stderr', '-L', 'module-null-sink',
      '-L', `module-native-protocol-unix socket=${socket} auth-anonymous=1`],
    { env: { ...process.env, HOME: home, XDG_RUNTIME_DIR: home, XDG_CONFIG_HOME: home }, stdio: 'ignore' });
    keep(child);
    await until(() => fs.existsSync(socket), 'PulseAudio');
    return `unix:${socket}`;
  })();
  return soundServer;
}

// WebKitGTK needs a display: an Xvfb of this run's own, on a number it picks itself. One that
// has ended is started anew by the next call; what it said and how it ended are kept for the
// engine's failure.
let display;
let xServerLog;
let xServerEnded = null;
function xServer() {
  display ??= new Promise((resolve, reject) => {
    xServerLog = path.join(scratch, `xvfb-${Date.now()}.log`);
    const log = fs.openSync(xServerLog, 'a');
    const child = spawn(need('Xvfb', 'xvfb'), ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', log, log, 'pipe'] });
    fs.closeSync(log);
    keep(child);
    child.once('error', reject);
    child.once('exit', (code, signal) => {
      xServerEnded = `Xvfb ended (${signal ?? `exit ${code}`}) at ${new Date().toISOString()}: ` +
        fs.readFileSync(xServerLog, 'utf8').slice(-1000);
      display = undefined;
    });
    child.stdio[3].setEncoding('utf8');
    child.stdio[3].once('data', (text) => {
      child.stdio[3].destroy();
      resolve(`:${text.trim()}`);
    });
  });
  return display;
}

// The script of a page-side function, and its value or the error it threw.
const call = (fn) => `return (${fn}).apply(null, arguments);`;

const KEYS = { Enter: '\uE007', Escape: '\uE00C', Tab: '\uE004', Space: ' ', Backspace: '\uE003', ArrowUp: '\uE013',
  ArrowDown: '\uE015' };

// What every engine's tab does on top of its few primitives.
class Tab {
  // Polls a page-side function until it returns a truthy value, which it returns.
  async waitFor(fn, arg, { timeout = 15000 } = {}) {
    let last;
    for (const end = Date.now() + timeout; Date.now() < end; await sleep(50)) {
      try {
        last = await this.evaluate(fn, arg);
        if (last) return last;
      } catch (error) {
        // a navigation between two polls
        last = error;
      }
    }
    throw new Error(`${this.engine}: waited ${timeout} ms for ${fn} (last: ${last})`);
  }

  // Clears a text field and types into it, key by key, as a visitor does.
  async fill(selector, text) {
    await this.evaluate((sel) => {
      const field = document.querySelector(sel);
      field.focus();
      field.value = '';
      field.dispatchEvent(new Event('input', { bubbles: true }));
    }, selector);
    if (text) await this.type(text);
  }

  focus(selector) {
    return this.evaluate((sel) => document.querySelector(sel).focus(), selector);
  }

  // A row in a part of the table not yet laid out has no box to click until it is in view.
  scrollTo(selector) {
    return this.evaluate((sel) => document.querySelector(sel)?.scrollIntoView({ block: 'center' }), selector);
  }

  // Clicks, as a pointer does, the element a page-side function finds (fn(...args) returns it).
  clickFound(fn, ...args) {
    return this.actOnFound('click', fn, args);
  }

  // Moves the pointer over the element a page-side function finds.
  hoverFound(fn, ...args) {
    return this.actOnFound('hover', fn, args);
  }

  async actOnFound(action, fn, args) {
    const found = await this.evaluateSource(`((element) => {
      element?.setAttribute('data-found-by-check', '');
      return Boolean(element);
    })((${fn}).apply(null, ${JSON.stringify(args)}))`);
    if (!found) throw new Error(`${this.engine}: nothing found to ${action} by ${fn}`);
    await this[action]('[data-found-by-check]');
    await this.evaluate(() => document.querySelector('[data-found-by-check]')?.removeAttribute('data-found-by-check'));
  }

  // Clicks what saves a file, waits until the browser has saved it whole into its folder of
  // downloads, and moves it into `folder`; returns its path there.
  async download(selector, folder) {
    if (!this.downloads) throw new Error(`${this.engine}: no downloads through this driver`);
    const before = new Set(fs.readdirSync(this.downloads));
    await this.click(selector);
    let saved;
    await until(() => {
      saved = fs.readdirSync(this.downloads).find((name) => !before.has(name) && !/\.(part|crdownload)$/.test(name));
      return saved !== undefined && !fs.readdirSync(this.downloads).some((name) => /\.(part|crdownload)$/.test(name));
    }, `${this.engine}'s download`);
    const file = path.join(folder, saved);
    fs.copyFileSync(path.join(this.downloads, saved), file);
    fs.rmSync(path.join(this.downloads, saved));
    return file;
  }

  // The addresses the tab asked for: what the engine reports of its traffic, and what the page's
  // own record of resources holds (all WebKit's driver can see).
  async requests() {
    const timed = await this.evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name))
      .catch(() => []);
    // A data: address asks no one; Chromium reports its own media controls' pictures so.
    return [...new Set([...(this.asked ?? []), ...timed])].filter((url) => !url.startsWith('data:'));
  }

  // Script errors, console errors, dialogs and policy violations seen since the page loaded.
  async problems() {
    const seen = await this.evaluate(() => window.__seen ?? []).catch(() => []);
    return [...this.reported, ...seen];
  }
}

// Listens in the page for what the engine does not report by itself.
function watchPage() {
  if (window.__seen) return;
  window.__seen = [];
  document.addEventListener('securitypolicyviolation', (event) => {
    window.__seen.push(`policy: ${event.violatedDirective} ${event.blockedURI}`);
  });
  window.addEventListener('error', (event) => window.__seen.push(`error: ${event.message}`));
}

class PuppeteerTab extends Tab {
  constructor(engine, context, page) {
    super();
    this.engine = engine;
    this.context = context;
    this.page = page;
    this.reported = [];
    page.on('dialog', (dialog) => {
      this.reported.push(`dialog: ${dialog.message()}`);
      dialog.dismiss().catch(() => {});
    });
    this.asked = [];
    page.on('request', (request) => this.asked.push(request.url()));
    page.on('pageerror', (error) => this.reported.push(`error: ${error.message ?? error}`));
    page.on('console', (message) => {
      if (message.type() === 'error') this.reported.push(`console: ${message.text()}`);
    });
  }

  async goto(url) {
    await this.page.goto(url, { waitUntil: 'load' });
  }

  async reload() {
    await this.page.reload({ waitUntil: 'load' });
  }

  back() {
    return this.evaluate(() => history.back());
  }

  forward() {
    return this.evaluate(() => history.forward());
  }

  evaluate(fn, ...args) {
    return this.page.evaluate(fn, ...args);
  }

  evaluateSource(expression) {
    return this.page.evaluate(expression);
  }

  async click(selector) {
    await this.scrollTo(selector);
    await this.page.click(selector);
  }

  async hover(selector) {
    await this.scrollTo(selector);
    await this.page.hover(selector);
  }

  press(key) {
    return this.page.keyboard.press(key === 'Space' ? ' ' : key);
  }

  type(text) {
    return this.page.keyboard.type(text);
  }

  screenshot(file) {
    return this.page.screenshot({ path: file, fullPage: true });
  }

  async close() {
    if (this.context) {
      await this.context.close();
      return;
    }
    await this.evaluate(() => {
      localStorage.clear();
      sessionStorage.clear();
    }).catch(() => {});
    await this.page.close();
  }
}

class PuppeteerEngine {
  constructor(name) {
    this.name = name;
    this.browsers = new Map();
    // Where the browser saves downloads without asking.
    this.downloads = fs.mkdtempSync(path.join(scratch, `downloads-${name}-`));
  }

  // Firefox takes its colour scheme and scripting from preferences, so each set has a browser.
  browserFor({ colorScheme, scripts }) {
    const key = this.name === 'firefox' ? `${colorScheme} ${scripts}` : '';
    if (!this.browsers.has(key)) {
      this.browsers.set(key, this.launch(colorScheme, scripts).then(async (browser) => {
        browser.blank = await browser.pages();
        return browser;
      }));
    }
    return this.browsers.get(key);
  }

  async launch(colorScheme, scripts) {
    if (this.name === 'chromium') {
      const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
        '--disable-sync', '--autoplay-policy=no-user-gesture-required', '--mute-audio'];
      // Chromium refuses its sandbox to root; the users it is run by elsewhere keep it.
      if (process.getuid?.() === 0) args.push('--no-sandbox');
      return puppeteer.launch({ executablePath: need('chromium', 'chromium'), headless: true, args });
    }
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: need('firefox-esr', 'firefox-esr'),
      headless: true,
      env: { ...process.env, PULSE_SERVER: await pulseServer() },
      extraPrefsFirefox: {
        'media.autoplay.default': 0,
        'media.autoplay.blocking_policy': 0,
        'layout.css.prefers-color-scheme.content-override': colorScheme === 'dark' ? 0 : 1,
        'ui.systemUsesDarkTheme': colorScheme === 'dark' ? 1 : 0,
        'javascript.enabled': scripts,
        'browser.download.dir': this.downloads,
        'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.download.start_downloads_in_tmp_dir': false,
        'browser.download.alwaysOpenPanel': false,
      },
    });
  }

  async open(url, { colorScheme, timeZone, width, height, scripts }) {
    const browser = await this.browserFor({ colorScheme, scripts });
    // Firefox counts a tab of a window behind another as hidden and unfocused, so its checks' tabs
    // are tabs of its one window, one at a time, their storage cleared when they close.
    const context = this.name === 'firefox' ? null :
      await browser.createBrowserContext({ downloadBehavior: { policy: 'allow', downloadPath: this.downloads } });
    const page = await (context ?? browser).newPage();
    await page.setViewport({ width, height });
    await page.emulateTimezone(timeZone);
    if (this.name === 'chromium') {
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: colorScheme }]);
      await page.setJavaScriptEnabled(scripts);
    }
    if (scripts) await page.evaluateOnNewDocument(watchPage);
    // Focus, and so :focus-visible, belongs to the tab in front.
    await page.bringToFront();
    const tab = new PuppeteerTab(this.name, context, page);
    tab.downloads = this.downloads;
    await tab.goto(url);
    const blank = browser.blank.splice(0);
    await Promise.all(blank.map((other) => other.close()));
    return tab;
  }

  async close() {
    const browsers = [...this.browsers.values()];
    this.browsers.clear();
    await Promise.all(browsers.map(async (browser) => (await browser).close()));
  }
}

// A W3C WebDriver session of WebKitWebDriver.
class WebDriverTab extends Tab {
  constructor(driver, session) {
    super();
    this.engine = 'webkit';
    this.driver = driver;
    this.session = session;
    this.reported = [];
  }

  async command(method, route, body) {
    const response = await fetch(`${this.driver.address}/session/${this.session}${route}`, {
      method, headers: { 'Content-Type': 'application/json' }, body: body && JSON.stringify(body),
    });
    const { value } = await response.json();
    if (value?.error) throw new Error(`webkit ${route}: ${value.error}: ${value.message}`);
    return value;
  }

  async goto(url) {
    await this.command('POST', '/url', { url });
    await this.afterLoad();
  }

  async reload() {
    await this.command('POST', '/refresh', {});
    await this.afterLoad();
  }

  back() {
    return this.command('POST', '/back', {});
  }

  forward() {
    return this.command('POST', '/forward', {});
  }

  // WebDriver has no script of its own that runs before the page's: the listeners come after load.
  async afterLoad() {
    if (this.scripts) await this.evaluate(watchPage);
  }

  evaluate(fn, ...args) {
    return this.command('POST', '/execute/sync', { script: call(fn), args });
  }

  evaluateSource(expression) {
    return this.command('POST', '/execute/sync', { script: `return ${expression};`, args: [] });
  }

  async element(selector) {
    const found = await this.command('POST', '/element', { using: 'css selector', value: selector });
    return Object.values(found)[0];
  }

  async click(selector) {
    await this.scrollTo(selector);
    await this.command('POST', `/element/${await this.element(selector)}/click`, {});
  }

  async hover(selector) {
    await this.scrollTo(selector);
    const origin = { 'element-6066-11e4-a52e-4f735466cecf': await this.element(selector) };
    await this.command('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse',
      parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', duration: 0, origin, x: 0, y: 0 }] }] });
  }

  async keys(text) {
    const actions = [...text].flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }]);
    await this.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  press(key) {
    return this.keys(KEYS[key] ?? key);
  }

  type(text) {
    return this.keys(text);
  }

  async screenshot(file) {
    // WebKit's picture is of what was last painted, which may be older than the document.
    await this.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    fs.writeFileSync(file, Buffer.from(await this.command('GET', '/screenshot'), 'base64'));
  }

  async close() {
    await this.command('DELETE', '');
  }
}

// WebKitGTK takes its colour scheme from GTK's theme and its zone from TZ, both of the browser's
// process: each set has a driver of its own. Its window does not go narrower than about 450 px, so
// a narrower tab is a frame of that width.
class WebKitEngine {
  constructor() {
    this.name = 'webkit';
    this.drivers = new Map();
  }

  driverFor(colorScheme, timeZone) {
    const key = `${colorScheme} ${timeZone}`;
    if (!this.drivers.has(key)) {
      this.drivers.set(key, (async () => {
        const env = { ...process.env, DISPLAY: await xServer(), PULSE_SERVER: await pulseServer(), TZ: timeZone,
          // A visitor's language, as the other engines have: in the C locale its collation is ASCII's.
          LANG: 'en_US.UTF-8', LANGUAGE: 'en_US',
          GTK_THEME: colorScheme === 'dark' ? 'Adwaita:dark' : 'Adwaita' };
        // One session at a time per driver: a tab waits for the one before it to close.
        const driver = { env, queue: Promise.resolve() };
        await this.startDriver(driver);
        return driver;
      })());
    }
    return this.drivers.get(key);
  }

  async startDriver(driver) {
    const port = await freePort();
    driver.log = path.join(scratch, `webkit-${port}.log`);
    const log = fs.openSync(driver.log, 'a');
    driver.child = spawn(need('WebKitWebDriver', 'webkit2gtk-driver'), [`--port=${port}`, '--host=127.0.0.1'],
      { env: driver.env, stdio: ['ignore', log, log], detached: true });
    groups.add(driver.child);
    fs.closeSync(log);
    keep(driver.child);
    driver.address = `http://127.0.0.1:${port}`;
    await until(() => fetch(`${driver.address}/status`).then(() => true, () => false), 'WebKitWebDriver');
  }

  // Now and then WebKitWebDriver never answers a new session and starts no browser, most often on a
  // loaded machine: that driver and all it started are ended and a new one asked, while this tab holds
  // the driver's turn. A browser that has started is given its time: the first start on a fresh
  // machine builds caches, and ending it halfway would only make the next start build them again.
  async newSession(driver, args) {
    if (this.broken) throw this.broken;
    for (let attempt = 1; ; attempt += 1) {
      // A display that has gone since the driver started: the driver starts again on the new one.
      const shown = await xServer();
      if (shown !== driver.env.DISPLAY) {
        end(driver.child);
        driver.env.DISPLAY = shown;
        await this.startDriver(driver);
      }
      const started = Date.now();
      const abandon = new AbortController();
      const watch = setInterval(() => {
        const waited = Date.now() - started;
        if ((waited > 60000 && childrenOf(driver.child.pid).length === 0) || waited > 300000) abandon.abort();
      }, 1000);
      try {
        const response = await fetch(`${driver.address}/session`, {
          method: 'POST', headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { args } } } }),
          signal: abandon.signal,
        });
        return (await response.json()).value ?? {};
      } catch (error) {
        end(driver.child);
        if (attempt === 3) {
          const said = fs.readFileSync(driver.log, 'utf8').slice(-2000);
          this.broken = new Error(`${error}; after ${Date.now() - started} ms; the driver said: ${said}` +
            (xServerEnded ? `; ${xServerEnded}` : ''));
          throw this.broken;
        }
        await this.startDriver(driver);
      } finally {
        clearInterval(watch);
      }
    }
  }

  async open(url, { colorScheme, timeZone, width, height, scripts }) {
    const driver = await this.driverFor(colorScheme, timeZone);
    let release;
    const turn = driver.queue;
    driver.queue = new Promise((resolve) => {
      release = resolve;
    });
    await turn;
    const args = ['--automation', '--media-playback-requires-user-gesture=false', `--enable-javascript=${scripts}`];
    const value = await this.newSession(driver, args).catch((error) => ({ error: String(error) }));
    if (!value.sessionId) {
      release();
      throw new Error(`webkit: no session: ${JSON.stringify(value)}`);
    }
    const tab = new WebDriverTab(driver, value.sessionId);
    tab.scripts = scripts;
    const close = tab.close.bind(tab);
    tab.close = () => close().finally(release);
    try {
      return await this.lay(tab, url, width, height);
    } catch (error) {
      // The next tab's turn comes all the same.
      await tab.close().catch(() => {});
      throw error;
    }
  }

  async lay(tab, url, width, height) {
    const rect = await tab.command('POST', '/window/rect', { width: Math.max(width, 800), height: height + 100 });
    if (width >= rect.width - 20) {
      await tab.goto(url);
      return tab;
    }
    await tab.goto('about:blank');
    await tab.evaluate((address, w, h) => new Promise((resolve) => {
      const frame = document.createElement('iframe');
      frame.style.cssText = `width: ${w}px; height: ${h}px; border: 0; display: block`;
      frame.onload = resolve;
      frame.src = address;
      document.body.style.margin = '0';
      document.body.append(frame);
    }), url, width, height);
    await tab.command('POST', '/frame', { id: 0 });
    await tab.afterLoad();
    return tab;
  }

  async close() {
    const drivers = [...this.drivers.values()];
    this.drivers.clear();
    for (const driver of drivers) end((await driver).child);
  }
}

// An engine's handle in a check: open() gives a fresh tab (its own storage and history) on a page.
export class Engine {
  constructor(name) {
    this.name = name;
    this.driver = name === 'webkit' ? new WebKitEngine() : new PuppeteerEngine(name);
  }

  open(url, { colorScheme = 'light', timeZone = 'UTC', width = 1280, height = 900, scripts = true } = {}) {
    return this.driver.open(url, { colorScheme, timeZone, width, height, scripts });
  }

  close() {
    return this.driver.close();
  }
}

// Declares the checks `body` declares once per engine, the engines side by side, each engine's
// checks one after another: body(engine) runs inside a describe() of that engine's name.
export function inEveryEngine(title, body) {
  describe(title, { concurrency: true }, () => {
    for (const name of chosenEngines()) {
      // Subtests would inherit the engines' concurrency; an engine's checks take turns.
      describe(name, { concurrency: 1 }, () => {
        const engine = new Engine(name);
        after(() => engine.close());
        body(engine, { before, after });
      });
    }
  });
}
