// What the page's browser tests share: Debian's chromium driven by playwright-core, the native
// dskutil that makes the fixtures and judges what the page downloads, and a folder for them.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, readFileSync, writeFileSync } from 'node:fs';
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
export async function openPage(browser) {
  const page = await browser.context.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(siteUrl);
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

export { readFileSync, writeFileSync };
