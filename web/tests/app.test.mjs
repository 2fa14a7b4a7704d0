// The page as an application, in a real browser, judged by the native dskutil: nothing lost
// to another disk, directories, cp between the two panes, use offline, opening from a link,
// the narrow screen, names shown exactly, accessibility and the keyboard, saving back, and
// the host files it will not read.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { unlinkSync, truncateSync } from 'node:fs';
import { createRequire } from 'node:module';
import {
  answer, dropFiles, dskutil, dskutilOk, download, fixtureFolder, jsonLines, openDisk, openPage,
  pseudoRandom, readFileSync, serveCopy, startBrowser, writeFileSync,
} from './support.mjs';

let browser;
let fixtures;
const f = () => fixtures.folder;

before(async () => {
  fixtures = fixtureFolder();
  writeFileSync(fixtures.file('code.bin'), pseudoRandom(3000, 1));
  writeFileSync(fixtures.file('added.bin'), pseudoRandom(4100, 2));
  writeFileSync(fixtures.file('pic.bin'), pseudoRandom(6912, 7));
  writeFileSync(fixtures.file('prog.txt'), '10 REM two disks\n20 PRINT "HELLO"\n');
  dskutilOk(f(), 'new', '--label', 'SOURCE', 'base.mgt');
  dskutilOk(f(), 'put', '--load', '40000', '--exec', '40010', '--date', '1990-03-04T05:06', 'base.mgt', 'code.bin');
  dskutilOk(f(), 'put', '--basic', '--autorun', '20', '--as', 'prog', 'base.mgt', 'prog.txt');
  dskutilOk(f(), 'put', '--type', 'screen', '--mode', '1', '--as', 'pic', 'base.mgt', 'pic.bin');
  dskutilOk(f(), 'attr', '--hidden', '--protected', 'base.mgt', 'pic');
  // Two inner spaces in a name.
  dskutilOk(f(), 'put', 'base.mgt', 'code.bin=a  b');
  dskutilOk(f(), 'convert', 'base.mgt', 'base.mgt.gz');
  dskutilOk(f(), 'new', '--label', 'TARGET', 'other.mgt');
  dskutilOk(f(), 'put', 'other.mgt', 'added.bin');
  dskutilOk(f(), 'convert', 'other.mgt', 'other.mgt.gz');
  dskutilOk(f(), 'new', 'tree.mgt');
  dskutilOk(f(), 'put', 'tree.mgt', 'code.bin');
  dskutilOk(f(), 'mkdir', 'tree.mgt', 'sub');
  dskutilOk(f(), 'put', '--dir', 'sub', 'tree.mgt', 'pic.bin');
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  fixtures?.remove();
});

const paneListing = (page, pane = 0) => page.evaluate((n) => window.dskutilState.panes[n].listing, pane);
const names = (page, pane = 0) =>
  page.$$eval(`#pane-${pane} .files tbody button.name`, (buttons) => buttons.map((b) => b.textContent));
// The row of a name in a pane, by the name as it shows.
const row = (pane, name) => `#pane-${pane} .files tbody tr:has(button.name:text-is("${name}"))`;
const pick = (pane, name) => `${row(pane, name)} td.pick input`;

// Renames a file of pane 0 through its dialog.
async function rename(page, from, to) {
  await page.click(pick(0, from));
  await page.click('#pane-0 .rename');
  await page.fill('#rename-to', to);
  await answer(page, () => page.click('#rename-go'));
}

// The disk of a pane saved: the page has no file to write back to, so it is downloaded.
async function saved(page, pane, name) {
  const got = await download(page, () => page.click(`#pane-${pane} .save`));
  writeFileSync(fixtures.file(name), got.bytes);
  return got;
}

// The commands' words, as the page shows them: without "dskutil: ", the image named as given.
const words = (stderr, from, to) =>
  stderr.trim().split('\n').map((line) => line.replace(/^dskutil: /, '').replaceAll(from, to)).join('\n');

describe('nothing lost', () => {
  test('another disk over unsaved changes asks first: cancel keeps them, discard and save go on; a disk dropped on either pane opens there', async () => {
    const { page } = await openPage(browser);
    await openDisk(page, fixtures.file('base.mgt'));
    await rename(page, 'code.bin', 'kept');
    assert.equal(await page.isVisible('#pane-0 .changed'), true);
    // Another disk chosen: the question, and cancel keeps the disk with its change.
    await page.setInputFiles('#pane-0 .open-file', fixtures.file('other.mgt'));
    await page.waitForSelector('#dlg-unsaved[open]');
    assert.match(await page.textContent('#dlg-unsaved .unsaved-text'), /base\.mgt has changes that are not saved/);
    await answer(page, () => page.click('#dlg-unsaved button[value=cancel]'));
    assert.ok((await names(page)).includes('kept'));
    assert.equal((await paneListing(page)).unsaved, true);
    // A disk dropped on the second pane opens there, the first left as it is.
    await dropFiles(page, '#pane-1 .empty', [{ name: 'other.mgt.gz', bytes: readFileSync(fixtures.file('other.mgt.gz')) }]);
    const [other] = jsonLines(dskutilOk(f(), 'ls', '--json', 'other.mgt.gz'));
    assert.deepEqual((await paneListing(page, 1)).ls, other);
    assert.ok((await names(page)).includes('kept'));
    // Dropped on the first pane: asked, and saved first: the download has the change.
    await page.evaluate(() => { window.dskutilAnswered = false; });
    const dropping = dropFiles(page, '#pane-0 .pane-head', [{ name: 'base.mgt.gz', bytes: readFileSync(fixtures.file('base.mgt.gz')) }]);
    await page.waitForSelector('#dlg-unsaved[open]');
    const kept = await download(page, () => page.click('#dlg-unsaved button[value=save]'));
    await dropping;
    writeFileSync(fixtures.file('kept.mgt'), kept.bytes);
    assert.equal(kept.name, 'base.mgt');
    assert.ok(dskutilOk(f(), 'ls', '--names', 'kept.mgt').stdout.toString().split('\n').includes('kept'));
    const [base] = jsonLines(dskutilOk(f(), 'ls', '--json', 'base.mgt.gz'));
    assert.deepEqual((await paneListing(page)).ls, base);
    // Changed again and another disk chosen: discard lets the change go.
    await rename(page, 'prog', 'gone');
    await page.setInputFiles('#pane-0 .open-file', fixtures.file('other.mgt'));
    await page.waitForSelector('#dlg-unsaved[open]');
    await answer(page, () => page.click('#dlg-unsaved button[value=discard]'));
    const [plain] = jsonLines(dskutilOk(f(), 'ls', '--json', 'other.mgt'));
    assert.deepEqual((await paneListing(page)).ls, plain);
  });
});

describe('directories', () => {
  test('into a directory, mkdir and put there, rmdir refused while it holds files; the download checks clean and lists as the commands make it', async () => {
    const { page } = await openPage(browser);
    await openDisk(page, fixtures.file('tree.mgt'));
    await answer(page, () => page.click(`${row(0, 'sub/')} button.name`));
    assert.deepEqual(await page.$$eval('#pane-0 .crumbs button', (b) => b.map((x) => x.textContent)), ['top', 'sub']);
    assert.deepEqual(await names(page), ['pic.bin']);
    await page.click('#pane-0 .mkdir');
    await page.fill('#mkdir-name', 'inner');
    await answer(page, () => page.click('#mkdir-go'));
    assert.equal(await page.textContent('#message'), '');
    // Confirmed where it happened: the new row selected.
    assert.deepEqual(await page.$$eval('#pane-0 .files tr[aria-selected="true"] button.name', (b) => b.map((x) => x.textContent)), ['inner/']);
    await page.click('#pane-0 .put');
    assert.match(await page.textContent('#dlg-put .into'), /directory sub/);
    await page.setInputFiles('#put-files', fixtures.file('added.bin'));
    await page.fill('#put-date', '2001-02-03T04:05');
    await answer(page, () => page.click('#put-add'));
    assert.equal(await page.textContent('#message'), '');
    assert.deepEqual((await names(page)).sort(), ['added.bin', 'inner/', 'pic.bin']);
    // Up, and the directory is not removed while it holds files: rmdir's words.
    await answer(page, () => page.click('#pane-0 .crumbs button:text-is("top")'));
    await page.click(pick(0, 'sub/'));
    await answer(page, () => page.click('#pane-0 .rmdir'));
    writeFileSync(fixtures.file('tree-native.mgt'), readFileSync(fixtures.file('tree.mgt')));
    dskutilOk(f(), 'mkdir', 'tree-native.mgt', 'sub/inner');
    dskutilOk(f(), 'put', '--dir', 'sub', '--date', '2001-02-03T04:05', 'tree-native.mgt', 'added.bin');
    const refused = dskutil(f(), 'rmdir', 'tree-native.mgt', 'sub');
    assert.equal(refused.status, 1);
    assert.equal(await page.textContent('#message'), words(refused.stderr, 'tree-native.mgt', 'tree.mgt'));
    // An empty one goes.
    await answer(page, () => page.click(`${row(0, 'sub/')} button.name`));
    await page.click(pick(0, 'inner/'));
    await answer(page, () => page.click('#pane-0 .rmdir'));
    assert.equal(await page.textContent('#message'), '');
    dskutilOk(f(), 'rmdir', 'tree-native.mgt', 'sub/inner');
    await saved(page, 0, 'tree-page.mgt');
    assert.equal(dskutil(f(), 'check', 'tree-page.mgt').status, 0);
    assert.equal(dskutilOk(f(), 'ls', '-a', 'tree-page.mgt').stdout.toString(),
      dskutilOk(f(), 'ls', '-a', 'tree-native.mgt').stdout.toString().replace('tree-native.mgt', 'tree-page.mgt'));
  });
});

describe('two disks', () => {
  test('cp from one pane to the other keeps every byte as cp copies, and refuses what cp refuses in its words', async () => {
    const { page } = await openPage(browser);
    await openDisk(page, fixtures.file('base.mgt'), 0);
    await openDisk(page, fixtures.file('other.mgt'), 1);
    for (const name of ['code.bin', 'prog', 'pic']) await page.click(pick(0, name));
    await answer(page, () => page.click('#pane-0 .copy'));
    assert.equal(await page.textContent('#message'), '');
    // The copies selected where they landed.
    assert.deepEqual(await page.$$eval('#pane-1 .files tr[aria-selected="true"] button.name', (b) => b.map((x) => x.textContent)).then((x) => x.sort()),
      ['code.bin', 'pic', 'prog']);
    const page_copy = await saved(page, 1, 'copied-page.mgt');
    writeFileSync(fixtures.file('copied.mgt'), readFileSync(fixtures.file('other.mgt')));
    dskutilOk(f(), 'cp', 'base.mgt', 'code.bin', 'prog', 'pic', 'copied.mgt');
    assert.ok(Buffer.compare(page_copy.bytes, readFileSync(fixtures.file('copied.mgt'))) === 0, 'the same bytes as cp makes');
    // Dragged across again: the name is taken there, refused as cp refuses it, in the page's words.
    await page.click(pick(0, 'pic'));
    await page.click(pick(0, 'prog'));
    await answer(page, () => page.dragAndDrop(row(0, 'code.bin'), '#pane-1 .table-wrap'));
    const refused = dskutil(f(), 'cp', 'base.mgt', 'code.bin', 'copied.mgt');
    assert.equal(refused.status, 1);
    assert.equal(await page.textContent('#message'),
      words(refused.stderr, 'copied.mgt', 'other.mgt').replace('-f replaces it', 'Replace replaces it'));
    // With Replace, the copy replaces it.
    await page.check('#copy-replace');
    await answer(page, () => page.dragAndDrop(row(0, 'code.bin'), '#pane-1 .table-wrap'));
    assert.equal(await page.textContent('#message'), '');
  });

  test('several files download as one zip of get\'s files, the disk unpacks as a zip that packs into the same disk, and the label is set', async () => {
    const { page } = await openPage(browser);
    await openDisk(page, fixtures.file('base.mgt'), 0);
    for (const name of ['code.bin', 'prog']) await page.click(pick(0, name));
    const zip = await download(page, () => page.click('#pane-0 .get'));
    assert.equal(zip.name, 'base-files.zip');
    writeFileSync(fixtures.file('got.zip'), zip.bytes);
    // The zip's files are get's bytes.
    const listed = dskutilOk(f(), 'get', '-o', '-', 'base.mgt', 'code.bin').stdout;
    const unzip = (member) => {
      const script = 'import sys, zipfile\nsys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))';
      return Buffer.from(execPython(script, fixtures.file('got.zip'), member));
    };
    assert.deepEqual(unzip('code.bin'), listed);
    assert.deepEqual(unzip('prog'), dskutilOk(f(), 'get', '-o', '-', 'base.mgt', 'prog').stdout);
    // Unpacked as a zip, then packed from it into the second pane: the same files and fields.
    const unpacked = await download(page, () => page.click('#pane-0 .unpack'));
    assert.equal(unpacked.name, 'base.zip');
    writeFileSync(fixtures.file('base.zip'), unpacked.bytes);
    await page.click('#pane-1 .pack');
    await page.setInputFiles('#pack-zip', fixtures.file('base.zip'));
    await page.fill('#pack-name', 'repacked.mgt');
    await answer(page, () => page.click('#pack-go'));
    assert.equal(await page.textContent('#message'), '');
    dskutilOk(f(), 'unpack', 'base.mgt', 'base-folder');
    dskutilOk(f(), 'pack', 'base-folder', 'repacked.mgt');
    const [expected] = jsonLines(dskutilOk(f(), 'ls', '--json', 'repacked.mgt'));
    assert.deepEqual((await paneListing(page, 1)).ls, expected);
    // The label of the first disk set, as label sets it.
    await page.click('#pane-0 .label');
    await page.fill('#label-text', 'NEW LABEL');
    await answer(page, () => page.click('#label-set'));
    assert.equal((await paneListing(page)).ls.label, 'NEW LABEL');
    await page.click('#pane-0 .label');
    await page.fill('#label-text', 'ELEVEN BYTES');
    await answer(page, () => page.click('#label-set'));
    const long = dskutil(f(), 'label', 'base.mgt', 'ELEVEN BYTES');
    assert.equal(long.status, 2);
    assert.equal(await page.textContent('#message'), long.stderr.split('\n')[0].replace(/^dskutil: label: /, ''));
  });
});

function execPython(script, ...args) {
  const require = createRequire(import.meta.url);
  const { execFileSync } = require('node:child_process');
  return execFileSync('python3', ['-c', script, ...args]);
}

describe('offline and links', () => {
  test('with the network gone after the first visit, a reload opens and changes a disk', async () => {
    const site = await serveCopy();
    try {
      const { page } = await openPage(browser, site.url);
      await page.evaluate(async () => { await navigator.serviceWorker.ready; });
      // Every file of the site is kept by the time the worker is ready; its page is controlled
      // from the next load.
      await page.reload();
      await page.waitForSelector('body[data-ready="yes"]');
      await site.stop();
      await browser.context.setOffline(true);
      try {
        await page.reload();
        await page.waitForSelector('body[data-ready="yes"]');
        await openDisk(page, fixtures.file('base.mgt.gz'));
        await rename(page, 'code.bin', 'offline');
        assert.equal(await page.textContent('#message'), '');
        assert.ok((await names(page)).includes('offline'));
      } finally {
        await browser.context.setOffline(false);
      }
      await page.close();
    } finally {
      await site.remove();
    }
  });

  test('#open= opens a disk of the site\'s own; another origin\'s address is refused and never fetched', async () => {
    const site = await serveCopy({ 'disks/game.mgt.gz': fixtures.file('base.mgt.gz') });
    try {
      const { page, requests } = await openPage(browser, `${site.url}#open=disks/game.mgt.gz`);
      await page.waitForFunction(() => window.dskutilAnswered === true);
      const [expected] = jsonLines(dskutilOk(f(), 'ls', '--json', 'base.mgt.gz'));
      assert.deepEqual((await paneListing(page)).ls, { ...expected, image: 'game.mgt.gz' });
      for (const link of ['http://disks.example/game.mgt.gz', '//disks.example/game.mgt.gz']) {
        await answer(page, () => page.evaluate((hash) => { location.hash = hash; }, `#open=${link}`));
        assert.match(await page.textContent('#message'), /another site's address/);
      }
      const origin = new URL(site.url).origin;
      assert.deepEqual(requests.filter((url) => !url.startsWith(origin + '/')), []);
      await page.close();
    } finally {
      await site.remove();
    }
  });
});

describe('the narrow screen and what is shown', () => {
  test('at 390 pixels nothing scrolls sideways: the listing and each preview', async () => {
    const { page } = await openPage(browser);
    await page.setViewportSize({ width: 390, height: 844 });
    await openDisk(page, fixtures.file('base.mgt'));
    const fits = async (what) => {
      const [scroll, width] = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
      assert.ok(scroll <= width, `${what}: ${scroll} > ${width}`);
    };
    await fits('the listing');
    for (const name of ['code.bin', 'prog', 'pic']) {
      await answer(page, () => page.click(`${row(0, name)} button.name`));
      await fits(name);
    }
    for (const view of ['check', 'map', 'info']) {
      await answer(page, () => page.click(`#pane-0 .show-${view}`));
      await fits(view);
    }
    // The screen's frames scale to the width.
    const canvas = await page.$eval('#pane-0 .frame1', (c) => c.getBoundingClientRect().width);
    assert.ok(canvas <= 390, String(canvas));
  });

  test('no frame for a file that is no screen, and a name with two inner spaces shows both', async () => {
    const { page } = await openPage(browser);
    await openDisk(page, fixtures.file('base.mgt'));
    await answer(page, () => page.click(`${row(0, 'code.bin')} button.name`));
    assert.equal(await page.isVisible('#pane-0 .screens'), false);
    assert.equal(await page.$$eval('#pane-0 figure', (figures) => figures.filter((x) => x.offsetParent !== null).length), 0);
    await answer(page, () => page.click(`${row(0, 'pic')} button.name`));
    assert.equal(await page.isVisible('#pane-0 .frame1'), true);
    // innerText is the text as drawn: both spaces, in the table and the preview's heading.
    assert.ok((await page.$$eval('#pane-0 .files button.name', (b) => b.map((x) => x.innerText))).includes('a  b'));
    await answer(page, () => page.click(`${row(0, 'a  b')} button.name`));
    assert.equal(await page.$eval('#pane-0 .file-title', (h) => h.innerText), 'a  b (CODE)');
    // The map's legend too.
    await answer(page, () => page.click('#pane-0 .show-map'));
    const legend = await page.$$eval('#pane-0 .map svg text', (texts) => texts.map((t) => t.getComputedTextLength() > 0 && t.textContent));
    assert.ok(legend.some((text) => text && text.includes('a  b')));
    assert.equal(await page.$eval('#pane-0 .map svg text', (t) => getComputedStyle(t).whiteSpace), 'pre');
  });
});

describe('accessibility', () => {
  test('axe finds nothing serious or critical on an opened disk, its dialogs and previews', async () => {
    const { page } = await openPage(browser);
    await openDisk(page, fixtures.file('base.mgt'), 0);
    await openDisk(page, fixtures.file('tree.mgt'), 1);
    await answer(page, () => page.click(`${row(0, 'pic')} button.name`));
    const axe = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
    await page.evaluate(axe);
    const serious = async (what) => {
      const found = await page.evaluate(async () => {
        const results = await window.axe.run(document, { resultTypes: ['violations'] });
        return results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
          .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
      });
      assert.deepEqual(found, [], what);
    };
    await serious('the disks');
    await answer(page, () => page.click('#pane-0 .show-map'));
    await serious('the map');
    await page.click('#pane-0 .put');
    await serious('the put dialog');
    await page.keyboard.press('Escape');
  });

  test('every action from the keyboard: move, select, open, rename, copy, erase', async () => {
    const { page } = await openPage(browser);
    await openDisk(page, fixtures.file('base.mgt'), 0);
    await openDisk(page, fixtures.file('other.mgt'), 1);
    // Tab reaches the table's row from the pane's first button.
    await page.focus('#pane-0 .open');
    let reached = false;
    for (let i = 0; i < 40 && !reached; i++) {
      await page.keyboard.press('Tab');
      reached = await page.evaluate(() => document.activeElement?.matches('#pane-0 .files tbody tr'));
    }
    assert.ok(reached, 'a row is reached by Tab');
    await page.keyboard.press('ArrowDown');
    await answer(page, () => page.keyboard.press('Enter'));
    assert.match(await page.textContent('#pane-0 .file-title'), /^prog/);
    // Every button of the pane's toolbar is reached by Tab, in order.
    const tabbed = new Set();
    await page.focus('#pane-0 .open');
    for (let i = 0; i < 60; i++) {
      await page.keyboard.press('Tab');
      tabbed.add(await page.evaluate(() => document.activeElement?.className || document.activeElement?.tagName));
    }
    for (const name of ['put', 'mkdir', 'get', 'copy', 'rename', 'attr', 'erase', 'label', 'show-check', 'show-map', 'unpack', 'repair'])
      assert.ok(tabbed.has(name), name);
    // Rename by keys alone: the row, then the button, then the dialog.
    await page.focus(row(0, 'prog'));
    await page.focus('#pane-0 .rename');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#dlg-rename[open]');
    await page.keyboard.press('Control+A');
    await page.keyboard.type('keyed');
    await answer(page, () => page.keyboard.press('Enter'));
    assert.ok((await names(page)).includes('keyed'));
    // Space selects; the copy goes to the other pane.
    await page.focus(row(0, 'code.bin'));
    await page.keyboard.press(' ');
    assert.equal(await page.getAttribute(row(0, 'code.bin'), 'aria-selected'), 'true');
    await page.focus('#pane-0 .copy');
    await answer(page, () => page.keyboard.press('Enter'));
    assert.ok((await names(page, 1)).includes('code.bin'));
    // The renamed file stays selected where it was confirmed: Space lets code.bin go, and
    // Delete asks of the one selected, Enter on its button erases it.
    await page.focus(row(0, 'code.bin'));
    await page.keyboard.press(' ');
    assert.equal(await page.getAttribute(row(0, 'code.bin'), 'aria-selected'), 'false');
    assert.equal(await page.getAttribute(row(0, 'keyed'), 'aria-selected'), 'true');
    await page.keyboard.press('Delete');
    await page.waitForSelector('#dlg-erase[open]');
    await page.focus('#erase-go');
    await answer(page, () => page.keyboard.press('Enter'));
    assert.deepEqual((await names(page)).sort(), ['a  b', 'code.bin', 'pic']);
  });
});

describe('saving and host files', () => {
  test('a disk opened through the file picker is saved back to its file', async () => {
    const { page } = await openPage(browser);
    const bytes = Array.from(readFileSync(fixtures.file('base.mgt.gz')));
    // The browser's picker and file handle, as the page uses them.
    await page.evaluate((content) => {
      window.savedBack = null;
      window.showOpenFilePicker = async () => [{
        kind: 'file', name: 'base.mgt.gz',
        getFile: async () => new File([new Uint8Array(content)], 'base.mgt.gz'),
        createWritable: async () => {
          const parts = [];
          return { write: async (data) => { parts.push(...data); }, close: async () => { window.savedBack = parts; } };
        },
      }];
    }, bytes);
    await answer(page, () => page.click('#pane-0 .open'));
    await rename(page, 'code.bin', 'written');
    await answer(page, () => page.click('#pane-0 .save'));
    const written = await page.evaluate(() => window.savedBack);
    writeFileSync(fixtures.file('written.mgt.gz'), Buffer.from(written));
    assert.equal(dskutil(f(), 'check', 'written.mgt.gz').status, 0);
    assert.ok(dskutilOk(f(), 'ls', '--names', 'written.mgt.gz').stdout.toString().split('\n').includes('written'));
    assert.equal(await page.isVisible('#pane-0 .changed'), false);
  });

  test('a host file larger than any disk is refused without being read, and one that cannot be read says why on the message line', async () => {
    const { page } = await openPage(browser);
    await openDisk(page, fixtures.file('base.mgt'));
    const before = (await paneListing(page)).ls;
    // 3 GB, sparse: read whole, it would take the tab down.
    const huge = fixtures.file('huge.bin');
    writeFileSync(huge, '');
    truncateSync(huge, 3 * 1024 ** 3);
    await page.click('#pane-0 .put');
    await page.setInputFiles('#put-files', huge);
    await answer(page, () => page.click('#put-add'));
    writeFileSync(fixtures.file('huge-native.mgt'), readFileSync(fixtures.file('base.mgt')));
    const native = dskutil(f(), 'put', 'huge-native.mgt', 'huge.bin');
    assert.equal(native.status, 1);
    assert.equal(await page.textContent('#message'), words(native.stderr, 'huge-native.mgt', 'base.mgt'));
    // A file gone before it was read: the browser's reason on the message line.
    const gone = fixtures.file('gone.bin');
    writeFileSync(gone, pseudoRandom(100, 3));
    await page.click('#pane-0 .put');
    await page.setInputFiles('#put-files', gone);
    unlinkSync(gone);
    await answer(page, () => page.click('#put-add'));
    assert.match(await page.textContent('#message'), /^base\.mgt: gone\.bin: cannot read: ./);
    assert.deepEqual((await paneListing(page)).ls, before);
  });
});
