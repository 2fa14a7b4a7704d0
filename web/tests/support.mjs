// What the page's browser tests share: Debian's chromium driven by playwright-core, the native
// dskutil that makes the fixtures and judges what the page downloads, and a folder for them.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, rmSync, readFileSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

// The served site (web/test starts the server) and the native program (web/test builds it).
export const siteUrl = process.env.DSKUTIL_SITE_URL || 'http://127.0.0.1:8765/';
export const program = process.env.DSKUTIL_PROGRAM || path.resolve('../build/dskutil');

// A folder of fixtures, removed at the end.
export function fixtureFolder() {
  const folder = mkdtempSync(path.join(tmpdir(), 'dskutil-page-'));
  return { folder, file: (name) => path.join(folder, name), remove: () => rmSync(folder, { recursive: true, force: true }) };
}

// Runs dskutil in the folder: its exit status, standard output (bytes) and standard error.
export function dskutil(folder, ...args) {
  const run = spawnSync(program, args, { cwd: folder });
  if (run.error) throw run.error;
  return { status: run.status, stdout: run.stdout, stderr: run.stderr.toString() };
}

// The same, failing the test unless it succeeds.
export function dskutilOk(folder, ...args) {
  const run = dskutil(folder, ...args);
  if (run.status !== 0) throw new Error(`dskutil ${args.join(' ')}: ${run.stderr}`);
  return run;
}

// ls --json (or any other JSON Lines command) as objects.
export function jsonLines(run) {
  return run.stdout.toString().trim().split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

function chromiumPath() {
  const found = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
  if (!found) throw new Error('chromium is not on PATH (apt-get install chromium)');
  return found;
}

// A browser of its own, with a fresh profile, that reaches nothing but what the page asks for.
export async function startBrowser() {
  const profile = mkdtempSync(path.join(tmpdir(), 'dskutil-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--force-color-profile=srgb', '--no-proxy-server'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), headless: true, args, acceptDownloads: true,
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page of the site, loaded and ready, recording every request it makes.
export async function openPage(browser, url = siteUrl) {
  const page = await browser.context.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url);
  await page.waitForSelector('body[data-ready="yes"]');
  return { page, requests, errors };
}

// Opens a host file in a pane (0 or 1) through its file chooser and waits for the answer.
export async function openDisk(page, file, pane = 0) {
  await page.evaluate(() => { window.dskutilAnswered = false; });
  await page.setInputFiles(`#pane-${pane} .open-file`, file);
  await page.waitForFunction(() => window.dskutilAnswered === true);
}

// Runs an action on the page and waits until it has answered.
export async function answer(page, action) {
  await page.evaluate(() => { window.dskutilAnswered = false; });
  await action();
  await page.waitForFunction(() => window.dskutilAnswered === true);
}

// What a download gives: its name and bytes.
export async function download(page, click) {
  const [event] = await Promise.all([page.waitForEvent('download'), click()]);
  const saved = await event.path();
  return { name: event.suggestedFilename(), bytes: readFileSync(saved) };
}

// Drops host files (each { name, bytes }) on the element, as files dragged from the desktop are
// dropped, and waits for the page's answer.
export async function dropFiles(page, selector, files) {
  await page.evaluate(() => { window.dskutilAnswered = false; });
  await page.evaluate(([selector, files]) => {
    const transfer = new DataTransfer();
    for (const { name, bytes } of files) transfer.items.add(new File([new Uint8Array(bytes)], name));
    document.querySelector(selector).dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, [selector, files.map(({ name, bytes }) => ({ name, bytes: Array.from(bytes) }))]);
  await page.waitForFunction(() => window.dskutilAnswered === true);
}

// A copy of the site served from a folder of its own on this machine (for the tests that stop
// the server or add files to it): its address, the folder, and stop().
export async function serveCopy(extra = {}) {
  const site = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../build-web/site');
  const folder = mkdtempSync(path.join(tmpdir(), 'dskutil-site-'));
  cpSync(site, folder, { recursive: true });
  for (const [name, source] of Object.entries(extra)) {
    const file = path.join(folder, name);
    mkdirSync(path.dirname(file), { recursive: true });
    cpSync(source, file);
  }
  const port = await new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port: free } = probe.address();
      probe.close(() => resolve(free));
    });
  });
  const server = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '--directory', folder, String(port)], { stdio: 'ignore' });
  const url = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 50; i++) {
    try { if ((await fetch(url + 'index.html')).ok) break; } catch { /* not yet */ }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return {
    url, folder,
    async stop() {
      if (server.exitCode === null && server.signalCode === null) {
        server.kill();
        await new Promise((resolve) => server.once('exit', resolve));
      }
    },
    async remove() { await this.stop(); rmSync(folder, { recursive: true, force: true }); },
  };
}

// Bytes that look like nothing in particular, the same on every run.
export function pseudoRandom(size, seed) {
  const bytes = new Uint8Array(size);
  let x = seed;
  for (let i = 0; i < size; i++) {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    bytes[i] = x >>> 24;
  }
  return bytes;
}

export { readFileSync, writeFileSync };
