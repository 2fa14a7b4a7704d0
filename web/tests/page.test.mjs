// The page in a real browser, judged by the native dskutil: every form lists as ls --json does,
// a listing is list's, a screen is screen's picture, changes download as a clean disk in its
// form, a bad file gets the command's message, and nothing leaves the page's origin.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { gzipSync } from 'node:zlib';
import {
  answer, dskutil, dskutilOk, download, fixtureFolder, jsonLines, openDisk, openPage, readFileSync,
  pseudoRandom, siteUrl, startBrowser, writeFileSync,
} from './support.mjs';

let browser;
let fixtures;
const requests = [];
const pageErrors = [];
const program_text = '10 REM the page\n20 FOR i=1 TO 10: PRINT i: NEXT i\n30 GO TO 10\n';

// A page, its requests kept for the last test.
async function newPage() {
  const opened = await openPage(browser);
  opened.page.on('request', (request) => requests.push(request.url()));
  requests.push(...opened.requests);
  opened.page.on('pageerror', (error) => pageErrors.push(error.message));
  return opened.page;
}

// A disk of 9 sectors a track as a CPC emulator images one (formats.md): no track holds the
// ten 512-byte sectors of these systems, and its sectors are zero.
function nineSectorEdsk() {
  const sectors = 9;
  const block = 256 + sectors * 512;
  const file = new Uint8Array(256 + 160 * block);
  const text = (at, s) => { for (let i = 0; i < s.length; i++) file[at + i] = s.charCodeAt(i); };
  text(0, 'EXTENDED CPC DSK File\r\nDisk-Info\r\n');
  [file[0x30], file[0x31]] = [80, 2];
  for (let track = 0; track < 160; track++) {
    file[0x34 + track] = block / 256;
    const at = 256 + track * block;
    text(at, 'Track-Info\r\n');
    [file[at + 0x10], file[at + 0x11], file[at + 0x12]] = [track >> 1, track & 1, 1];
    [file[at + 0x14], file[at + 0x15], file[at + 0x16], file[at + 0x17]] = [2, sectors, 0x4e, 0xe5];
    for (let i = 0; i < sectors; i++) {
      const info = at + 0x18 + 8 * i;
      [file[info], file[info + 1], file[info + 2], file[info + 3], file[info + 7]] = [track >> 1, track & 1, i + 1, 2, 2];
    }
  }
  return file;
}

// Zips made with Python's zipfile: the project's own commands write zips of one member.
function zip(out, members) {
  const script = 'import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)\n' +
    'for name, path in zip(sys.argv[2::2], sys.argv[3::2]): z.write(path, name)\nz.close()\n';
  const run = spawnSync('python3', ['-c', script, out, ...members.flat()], { cwd: fixtures.folder });
  assert.equal(run.status, 0, run.stderr.toString());
}

before(async () => {
  fixtures = fixtureFolder();
  const f = fixtures.folder;
  writeFileSync(fixtures.file('code.bin'), pseudoRandom(3000, 1));
  writeFileSync(fixtures.file('prog.txt'), program_text);
  // A mode 1 screen whose attributes flash.
  writeFileSync(fixtures.file('pic.bin'), pseudoRandom(6912, 7));
  dskutilOk(f, 'new', '--label', 'PAGE TEST', 'base.mgt');
  dskutilOk(f, 'put', '--load', '40000', '--exec', '40010', 'base.mgt', 'code.bin');
  dskutilOk(f, 'put', '--basic', '--autorun', '20', '--as', 'prog', 'base.mgt', 'prog.txt');
  dskutilOk(f, 'put', '--type', 'screen', '--mode', '1', '--as', 'pic', 'base.mgt', 'pic.bin');
  dskutilOk(f, 'put', '--as', 'gone', 'base.mgt', 'code.bin');
  dskutilOk(f, 'rm', 'base.mgt', 'gone');
  dskutilOk(f, 'attr', '--hidden', '--protected', 'base.mgt', 'pic');
  for (const name of ['base.img', 'base.sad', 'base.edsk', 'base.mgt.gz', 'base.mgt.zip'])
    dskutilOk(f, 'convert', 'base.mgt', name);
  dskutilOk(f, 'convert', '--form', 'dsk', 'base.mgt', 'old.dsk');
  dskutilOk(f, 'new', '--samdos', 'other.mgt');
  dskutilOk(f, 'put', 'other.mgt', 'prog.txt');
  dskutilOk(f, 'convert', 'other.mgt', 'other.mgt.gz');
  zip('several.zip', [['first.mgt', 'base.mgt'], ['second.mgt.gz', 'other.mgt.gz'], ['notes.txt', 'prog.txt']]);
  zip('inner.zip', [['disk.mgt.gz', 'base.mgt.gz']]);
  // Damage: a cut gzip, no disk at all, a bomb, and a file whose first sector names no sector.
  const gz = readFileSync(fixtures.file('base.mgt.gz'));
  writeFileSync(fixtures.file('cut.mgt.gz'), gz.subarray(0, gz.length >> 1));
  writeFileSync(fixtures.file('junk.bin'), pseudoRandom(5000, 3));
  writeFileSync(fixtures.file('bomb.mgt.gz'), gzipSync(Buffer.alloc(40 << 20), { level: 9 }));
  // Disks of another kind: 9 sectors a track, and 819,222 bytes with no SAD signature in a zip.
  writeFileSync(fixtures.file('nine.dsk'), nineSectorEdsk());
  writeFileSync(fixtures.file('image.sad'), Buffer.alloc(819222));
  zip('sad.zip', [['image.sad', 'image.sad']]);
  // The first file's chain broken after its first sector: the link there names no track.
  const broken = readFileSync(fixtures.file('base.mgt'));
  const [track, sector] = [broken[13], broken[14]];
  const first = (((track & 127) * 2 + (track >> 7)) * 10 + sector - 1) * 512;
  broken[first + 510] = 90;
  writeFileSync(fixtures.file('broken.mgt'), broken);
  // The other computer's BASIC (type 1), written into an empty disk as that computer's disk
  // interface stores it: the entry's fields, the header copied from them, the program and its
  // variables in one sector.
  // A disk with a subdirectory and a file in it.
  dskutilOk(f, 'new', 'tree.mgt');
  dskutilOk(f, 'put', 'tree.mgt', 'code.bin');
  dskutilOk(f, 'mkdir', 'tree.mgt', 'sub');
  dskutilOk(f, 'put', '--dir', 'sub', 'tree.mgt', 'pic.bin');
  dskutilOk(f, 'new', 'zx.mgt');
  const zx = readFileSync(fixtures.file('zx.mgt'));
  const text = (s) => Array.from(s, (c) => c.charCodeAt(0));
  const line = (n, body) => [n >> 8, n & 255, (body.length + 1) & 255, (body.length + 1) >> 8, ...body, 13];
  const program = [...line(10, [245, ...text('"HELLO"')]), ...line(20, [236, ...text('10'), 14, 0, 0, 10, 0, 0])];
  const data = [...program, 0x61, 0, 0, 1, 0, 0, 0x80];
  zx[0] = 1;
  text('zxprog    ').forEach((c, i) => { zx[1 + i] = c; });
  [zx[12], zx[13], zx[14], zx[15]] = [1, 4, 1, 1];
  zx.writeUInt16LE(data.length, 212);
  zx.writeUInt16LE(0x5ccb, 214);
  zx.writeUInt16LE(program.length, 216);
  zx.writeUInt16LE(10, 218);
  zx.copy(zx, 40960, 211, 220);
  Buffer.from(data).copy(zx, 40960 + 9);
  writeFileSync(fixtures.file('zx.mgt'), zx);
  // A program whose length as its entry gives it (NVARS, bytes 221 to 223) runs 92 bytes past
  // its end marker, over its variables; and 3000 zero bytes saved compressed: one block of
  // runs of 256 and one of 184, in the first sector alone.
  dskutilOk(f, 'new', 'saves.mgt');
  dskutilOk(f, 'put', '--basic', '--as', 'stale', 'saves.mgt', 'prog.txt');
  writeFileSync(fixtures.file('zeros.bin'), Buffer.alloc(3000));
  dskutilOk(f, 'put', '--as', 'packed', 'saves.mgt', 'zeros.bin');
  const saves = readFileSync(fixtures.file('saves.mgt'));
  const nvars = saves[221] * 16384 + (saves.readUInt16LE(222) & 16383) + 92;
  saves[221] = nvars >> 14;
  saves.writeUInt16LE((nvars & 16383) + 32768, 222);
  const packed = 256;  // the second slot
  const [packedTrack, packedSector] = [saves[packed + 13], saves[packed + 14]];
  const packedFirst = ((packedTrack * 2) * 10 + packedSector - 1) * 512;
  saves[packed + 220] = 0x24;  // save mode 2
  [saves[packed + 11], saves[packed + 12]] = [0, 1];
  saves.fill(0, packed + 15, packed + 210);
  saves[packed + 15 + ((packedTrack - 4) * 10 + packedSector - 1 >> 3)] = 1 << ((packedTrack - 4) * 10 + packedSector - 1 & 7);
  const runs = [...Array(11).fill([0xaa, 0, 0]).flat(), 0xaa, 0, 184];
  Buffer.from([5, 0xaa, runs.length, 0, 3000 & 255, 3000 >> 8, ...runs, 0]).copy(saves, packedFirst + 9);
  saves.writeUInt16LE(0, packedFirst + 510);
  writeFileSync(fixtures.file('saves.mgt'), saves);
  browser = await startBrowser();
});

after(async () => {
  await browser?.close();
  fixtures?.remove();
});

async function pageListing(page) {
  return page.evaluate(() => window.dskutilState.panes[0].listing);
}

// The table as the page shows it: the text of each cell, row by row.
async function tableCells(page) {
  return page.$$eval('#pane-0 .files tbody tr', (rows) => rows.map((row) => Array.from(row.cells, (cell) => cell.textContent).slice(1)));
}

// The pane's listing as it would be in one directory: the files ls lists at the top, and the
// lines of ls's text for them.
function topOnly(expected, text) {
  const lines = text.slice(2, -1).filter((line, i) => expected.files[i].directory === null);
  return { files: expected.files.filter((file) => file.directory === null), lines };
}

// The put dialog filled and its Add pressed, on pane 0.
async function putThrough(page, fields, files) {
  await page.click('#pane-0 .put');
  await page.selectOption('#put-kind', fields.kind ?? 'code');
  for (const id of ['put-name', 'put-start', 'put-exec', 'put-autorun', 'put-mode', 'put-type', 'put-date'])
    if (await page.isVisible(`#${id}`)) await page.fill(`#${id}`, fields[id] ?? '');
  await page.setInputFiles('#put-files', files);
  await answer(page, () => page.click('#put-add'));
}

// A dialog's button pressed and the page's answer waited for.
async function pressIn(page, button) { await answer(page, () => page.click(button)); }

describe('opening', () => {
  test('every form lists the files, fields and free space that ls --json gives', async () => {
    const page = await newPage();
    for (const name of ['base.mgt', 'base.img', 'base.sad', 'base.edsk', 'old.dsk', 'base.mgt.gz',
      'base.mgt.zip', 'inner.zip', 'other.mgt', 'zx.mgt', 'tree.mgt']) {
      await openDisk(page, fixtures.file(name));
      assert.equal(await page.textContent('#message'), '', name);
      const [expected] = jsonLines(dskutilOk(fixtures.folder, 'ls', '--json', name));
      assert.deepEqual((await pageListing(page)).ls, expected, name);
      // The table shows the ls text's rows and summary.
      const text = dskutilOk(fixtures.folder, 'ls', name).stdout.toString().trim().split('\n');
      const rows = await tableCells(page);
      const top = topOnly(expected, text);
      assert.equal(rows.length, top.files.length, name);
      rows.forEach((cells, i) => assert.deepEqual(cells.join(' ').split(/ +/), top.lines[i].split(/ +/), name));
      assert.equal(await page.textContent('#pane-0 .summary'), text.at(-1), name);
    }
  });

  test('a zip of several images offers its members, and each lists as ls gives it', async () => {
    const page = await newPage();
    const expected = jsonLines(dskutilOk(fixtures.folder, 'ls', '--json', 'several.zip'));
    assert.equal(expected.length, 2);
    for (const [i, member] of expected.entries()) {
      await openDisk(page, fixtures.file('several.zip'));
      assert.equal(await page.isVisible('#dlg-members'), true);
      assert.deepEqual(await page.$$eval('#member-list option', (o) => o.map((x) => x.textContent)),
        ['first.mgt', 'second.mgt.gz']);
      await page.selectOption('#member-list', String(i));
      await pressIn(page, '#member-open');
      assert.deepEqual((await pageListing(page)).ls, member);
      // The heading names the member too.
      assert.equal(await page.textContent('#pane-0 .disk-name'), `several.zip:${member.member}`);
    }
  });

  test('erased entries are listed as ls -a lists them, and the findings are check\'s', async () => {
    const page = await newPage();
    await openDisk(page, fixtures.file('broken.mgt'));
    await page.check('#pane-0 .show-erased');
    const [expected] = jsonLines(dskutilOk(fixtures.folder, 'ls', '-a', '--json', 'broken.mgt'));
    assert.deepEqual((await pageListing(page)).ls, expected);
    const check = dskutil(fixtures.folder, 'check', 'broken.mgt');
    assert.equal(check.status, 1);
    assert.deepEqual(await page.$$eval('#pane-0 .findings li', (items) => items.map((i) => i.textContent)),
      check.stdout.toString().trim().split('\n'));
    // The map is map --svg's picture, a click away.
    await answer(page, () => page.click('#pane-0 .show-map'));
    const svg = dskutilOk(fixtures.folder, 'map', '--svg', '-', 'broken.mgt').stdout.toString();
    const rects = (svg.match(/<rect /g) || []).length;
    assert.equal(await page.$$eval('#pane-0 .map svg rect', (r) => r.length), rects);
  });
});

// Drops a host file on the element, as a file dragged from the desktop is dropped.
async function dropFile(page, selector, name, bytes) {
  await page.evaluate(() => { window.dskutilAnswered = false; });
  await page.evaluate(([selector, name, bytes]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], name));
    document.querySelector(selector).dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, [selector, name, Array.from(bytes)]);
  await page.waitForFunction(() => window.dskutilAnswered === true);
}

describe('dropping', () => {
  test('a disk dropped on the page opens; a file dropped on the table is added as put adds it', async () => {
    const page = await newPage();
    await dropFile(page, 'header', 'base.mgt.gz', readFileSync(fixtures.file('base.mgt.gz')));
    const [expected] = jsonLines(dskutilOk(fixtures.folder, 'ls', '--json', 'base.mgt.gz'));
    assert.deepEqual((await pageListing(page)).ls, expected);
    // A host name longer than a disk's names is refused, as put refuses it.
    await dropFile(page, '#pane-0 .files', 'dropped.bin', readFileSync(fixtures.file('code.bin')));
    writeFileSync(fixtures.file('dropped.mgt'), readFileSync(fixtures.file('base.mgt')));
    writeFileSync(fixtures.file('dropped.bin'), readFileSync(fixtures.file('code.bin')));
    const refused = dskutil(fixtures.folder, 'put', 'dropped.mgt', 'dropped.bin');
    assert.equal(refused.status, 2);
    // Its words, but for the way to give another name: the page's own field.
    const words = (text) => text.replace(/; name it with .*/, '');
    assert.equal(words(await page.textContent('#message')), words(refused.stderr.split('\n')[0].replace(/^dskutil: put: /, '')));
    assert.deepEqual((await pageListing(page)).ls, expected);
    await dropFile(page, '#pane-0 .files', 'drop.bin', readFileSync(fixtures.file('code.bin')));
    assert.equal(await page.textContent('#message'), '');
    writeFileSync(fixtures.file('drop.bin'), readFileSync(fixtures.file('code.bin')));
    dskutilOk(fixtures.folder, 'put', 'dropped.mgt', 'drop.bin');
    const [after] = jsonLines(dskutilOk(fixtures.folder, 'ls', '--json', 'dropped.mgt'));
    const shown = (await pageListing(page)).ls;
    assert.deepEqual(shown.files, after.files);
    assert.equal(shown.free_sectors, after.free_sectors);
  });
});

describe('files', () => {
  test('a BASIC program lists as list gives it, byte for byte, and downloads as that text', async () => {
    const page = await newPage();
    await openDisk(page, fixtures.file('base.mgt.gz'));
    await page.evaluate(() => { window.dskutilAnswered = false; });
    // Opened by the keyboard: its row, then Enter.
    await page.focus('#pane-0 .files tbody tr:nth-child(1)');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.dskutilAnswered === true);
    const expected = dskutilOk(fixtures.folder, 'list', 'base.mgt', 'prog').stdout.toString();
    assert.equal(await page.textContent('#pane-0 .listing'), expected);
    const bas = await download(page, () => page.click('#pane-0 .get-listing'));
    assert.equal(bas.name, 'prog.bas');
    assert.equal(bas.bytes.toString(), expected);
    const bytes = await download(page, () => page.click('#pane-0 .get-bytes'));
    assert.deepEqual(bytes.bytes, dskutilOk(fixtures.folder, 'get', '-o', '-', 'base.mgt', 'prog').stdout);
  });

  test('a listing that leaves bytes of the program\'s length out says so, as list does', async () => {
    const page = await newPage();
    await openDisk(page, fixtures.file('saves.mgt'));
    await page.evaluate(() => { window.dskutilAnswered = false; });
    await page.click('#pane-0 .files tbody tr:nth-child(1) button.name');
    await page.waitForFunction(() => window.dskutilAnswered === true);
    const listed = dskutilOk(fixtures.folder, 'list', 'saves.mgt', 'stale');
    assert.equal(await page.textContent('#pane-0 .listing'), listed.stdout.toString());
    assert.equal(await page.textContent('#pane-0 .file-note'), listed.stderr.trim().replace(/^dskutil: /, ''));
    assert.match(listed.stderr, /: 92 bytes after the end of the program are not listed\n$/);
  });

  test('a compressed save opens as its content, flagged C as ls flags it', async () => {
    const page = await newPage();
    await openDisk(page, fixtures.file('saves.mgt'));
    const text = dskutilOk(fixtures.folder, 'ls', 'saves.mgt').stdout.toString().trim().split('\n');
    const rows = await tableCells(page);
    assert.deepEqual(rows[1].join(' ').split(/ +/), text[3].split(/ +/));
    assert.match(text[3], / C /);
    await page.evaluate(() => { window.dskutilAnswered = false; });
    await page.click('#pane-0 .files tbody tr:nth-child(2) button.name');
    await page.waitForFunction(() => window.dskutilAnswered === true);
    const bytes = await download(page, () => page.click('#pane-0 .get-bytes'));
    assert.deepEqual(bytes.bytes, Buffer.alloc(3000));
  });

  test('the other computer\'s BASIC lists as list lists it', async () => {
    const page = await newPage();
    await openDisk(page, fixtures.file('zx.mgt'));
    await page.evaluate(() => { window.dskutilAnswered = false; });
    await page.click('#pane-0 .files tbody tr:nth-child(1) button.name');
    await page.waitForFunction(() => window.dskutilAnswered === true);
    const expected = dskutilOk(fixtures.folder, 'list', 'zx.mgt', 'zxprog').stdout.toString();
    assert.ok(expected.includes('PRINT "HELLO"'));
    assert.equal(await page.textContent('#pane-0 .listing'), expected);
  });

  test('a screen\'s two frames on the canvas are screen\'s PNG pictures, pixel for pixel', async () => {
    const page = await newPage();
    await openDisk(page, fixtures.file('base.mgt'));
    await page.evaluate(() => { window.dskutilAnswered = false; });
    await page.click('#pane-0 .files tbody tr:nth-child(3) button.name');
    await page.waitForFunction(() => window.dskutilAnswered === true);
    assert.equal(await page.isVisible('#pane-0 .frame2'), true);
    for (const [canvas, options] of [['#pane-0 .frame1', []], ['#pane-0 .frame2', ['--second-frame']]]) {
      const png = dskutilOk(fixtures.folder, 'screen', ...options, '-o', '-', 'base.mgt', 'pic').stdout;
      const same = await page.evaluate(async ([id, bytes]) => {
        const picture = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: 'image/png' }));
        const shown = document.querySelector(id);
        if (picture.width !== shown.width || picture.height !== shown.height) return 'size differs';
        const drawn = new OffscreenCanvas(picture.width, picture.height).getContext('2d');
        drawn.drawImage(picture, 0, 0);
        const want = drawn.getImageData(0, 0, picture.width, picture.height).data;
        const got = shown.getContext('2d').getImageData(0, 0, shown.width, shown.height).data;
        for (let i = 0; i < want.length; i++) if (want[i] !== got[i]) return `byte ${i} differs`;
        return 'same';
      }, [canvas, Array.from(png)]);
      assert.equal(same, 'same', canvas);
    }
    const first = await download(page, () => page.click('#pane-0 .get-png1'));
    assert.deepEqual(first.bytes, dskutilOk(fixtures.folder, 'screen', '-o', '-', 'base.mgt', 'pic').stdout);
  });

  test('any other file shows as a dump of get\'s bytes', async () => {
    const page = await newPage();
    await openDisk(page, fixtures.file('base.mgt'));
    await page.click('#pane-0 .files tbody tr:nth-child(1) button.name');
    const dump = await page.textContent('#pane-0 .dump');
    const bytes = readFileSync(fixtures.file('code.bin'));
    const hex = Array.from(bytes.subarray(0, 16), (b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ');
    assert.ok(dump.startsWith(`000000  ${hex}`), dump.slice(0, 80));
    assert.equal(dump.trim().split('\n').length, Math.ceil(bytes.length / 16));
  });
});

describe('changes', () => {
  test('added, renamed and erased files download in the disk\'s form as a clean disk with the changes', async () => {
    const page = await newPage();
    writeFileSync(fixtures.file('added.bin'), pseudoRandom(5000, 11));
    writeFileSync(fixtures.file('added.txt'), program_text);
    for (const [name, form, container] of [['base.mgt.gz', 'plain', 'gzip'], ['base.edsk', 'edsk', null],
      ['base.mgt.zip', 'plain', 'zip']]) {
      await openDisk(page, fixtures.file(name));
      // CODE with its start and execute address.
      await putThrough(page, { kind: 'code', 'put-start': '0x8000', 'put-exec': '33000' }, fixtures.file('added.bin'));
      assert.equal(await page.textContent('#message'), '');
      // The new file is confirmed where it is: its row selected and focused.
      assert.deepEqual(await page.$$eval('#pane-0 .files tr[aria-selected="true"] button.name', (b) => b.map((x) => x.textContent)), ['added.bin']);
      // A BASIC text tokenised, autorunning from line 20.
      await putThrough(page, { kind: 'basic', 'put-name': 'tokenised', 'put-autorun': '20' }, fixtures.file('added.txt'));
      assert.equal(await page.textContent('#message'), '');
      // Rename code.bin, erase prog.
      await page.click('#pane-0 .files tbody tr:nth-child(1) button.name');
      await page.click('#pane-0 .rename');
      await page.fill('#rename-to', 'renamed');
      await pressIn(page, '#rename-go');
      await page.click('#pane-0 .files tbody tr:nth-child(2) button.name');
      await page.click('#pane-0 .erase');
      await pressIn(page, '#erase-go');
      assert.equal(await page.textContent('#message'), '');

      const saved = await download(page, () => page.click('#pane-0 .save'));
      assert.equal(saved.name, name);
      writeFileSync(fixtures.file(`changed-${name}`), saved.bytes);
      const out = `changed-${name}`;
      const check = dskutil(fixtures.folder, 'check', out);
      assert.equal(check.status, 0, check.stdout.toString() + check.stderr);
      const [info] = jsonLines(dskutilOk(fixtures.folder, 'info', '--json', out));
      assert.equal(info.form, form, name);
      assert.equal(info.container, container, name);
      const [ls] = jsonLines(dskutilOk(fixtures.folder, 'ls', '--json', out));
      const files = Object.fromEntries(ls.files.map((file) => [file.name, file]));
      assert.deepEqual(Object.keys(files).sort(), ['added.bin', 'pic', 'renamed', 'tokenised'], name);
      assert.equal(files['added.bin'].start, 32768);
      assert.equal(files['added.bin'].execute, 33000);
      assert.equal(files.tokenised.autorun, 20);
      assert.deepEqual(dskutilOk(fixtures.folder, 'get', '-o', '-', out, 'added.bin').stdout, readFileSync(fixtures.file('added.bin')));
      assert.equal(dskutilOk(fixtures.folder, 'list', out, 'tokenised').stdout.toString(),
        dskutilOk(fixtures.folder, 'list', 'base.mgt', 'prog').stdout.toString());
      // The page's own listing is that of the download.
      assert.deepEqual({ ...(await pageListing(page)).ls, image: out }, { ...ls, image: out });
    }
  });

  test('a refused change leaves the disk as it was, with the command\'s message', async () => {
    const page = await newPage();
    await openDisk(page, fixtures.file('base.mgt'));
    const before = (await pageListing(page)).ls;
    // pic is protected: rm refuses it without -f.
    await page.click('#pane-0 .files tbody tr:nth-child(3) button.name');
    await page.click('#pane-0 .erase');
    await pressIn(page, '#erase-go');
    const copy = fixtures.file('refused.mgt');
    writeFileSync(copy, readFileSync(fixtures.file('base.mgt')));
    const rm = dskutil(fixtures.folder, 'rm', 'refused.mgt', 'pic');
    assert.equal(rm.status, 1);
    assert.equal(await page.textContent('#message'),
      rm.stderr.trim().split('\n').map((line) => line.replace(/^dskutil: /, '').replace('refused.mgt', 'base.mgt')).join('\n'));
    assert.deepEqual((await pageListing(page)).ls, before);
    // A name that is taken: mv's message.
    await page.click('#pane-0 .files tbody tr:nth-child(1) button.name');
    await page.click('#pane-0 .rename');
    await page.fill('#rename-to', 'PROG');
    await pressIn(page, '#rename-go');
    const mv = dskutil(fixtures.folder, 'mv', 'refused.mgt', 'code.bin', 'PROG');
    assert.equal(mv.status, 1);
    assert.equal(await page.textContent('#message'), mv.stderr.trim().replace(/^dskutil: /, '').replace('refused.mgt', 'base.mgt'));
    // A directory is not erased: rm's words.
    await openDisk(page, fixtures.file('tree.mgt'));
    await page.click('#pane-0 .files tbody tr:nth-child(2) td.pick input');
    await page.click('#pane-0 .erase');
    await pressIn(page, '#erase-go');
    const rmdir = dskutil(fixtures.folder, 'rm', 'tree.mgt', 'sub');
    assert.equal(rmdir.status, 1);
    assert.equal(await page.textContent('#message'),
      rmdir.stderr.trim().split('\n').map((line) => line.replace(/^dskutil: /, '')).join('\n'));
    await openDisk(page, fixtures.file('base.mgt'));
    // Two files dropped, the second refused: neither is stored.
    writeFileSync(fixtures.file('big.bin'), pseudoRandom(800000, 5));
    await putThrough(page, { kind: 'code' }, [fixtures.file('added.bin'), fixtures.file('big.bin')]);
    const put = dskutil(fixtures.folder, 'put', 'refused.mgt', 'added.bin', 'big.bin');
    assert.equal(put.status, 1);
    assert.equal(await page.textContent('#message'),
      put.stderr.trim().split('\n').map((line) => line.replace(/^dskutil: /, '').replaceAll('refused.mgt', 'base.mgt')).join('\n'));
    assert.deepEqual((await pageListing(page)).ls, before);
    // Addresses and lines out of range: put's usage errors in the page's words (its fields'
    // names for the options), nothing stored.
    for (const [kind, field, text, option, called] of [['code', 'put-start', '0xFFFFFFFF', '--load', 'Start'],
      ['code', 'put-exec', '100', '--exec', 'Execute'], ['basic', 'put-autorun', '65280', '--autorun', 'Autorun line']]) {
      await putThrough(page, { kind, [field]: text }, fixtures.file(kind === 'basic' ? 'added.txt' : 'added.bin'));
      const args = kind === 'basic' ? ['--basic', option, text] : [option, text];
      const refused = dskutil(fixtures.folder, 'put', ...args, 'refused.mgt', kind === 'basic' ? 'added.txt' : 'added.bin');
      assert.equal(refused.status, 2, text);
      const words = refused.stderr.split('\n')[0].replace(/^dskutil: put: /, '');
      assert.ok(words.startsWith(option), words);
      assert.equal(await page.textContent('#message'), called + words.slice(option.length), text);
      assert.deepEqual((await pageListing(page)).ls, before);
    }
  });

  test('undelete and repair do what the commands do', async () => {
    const page = await newPage();
    await openDisk(page, fixtures.file('base.mgt'));
    await page.check('#pane-0 .show-erased');
    const copy = fixtures.file('undeleted.mgt');
    writeFileSync(copy, readFileSync(fixtures.file('base.mgt')));
    const undelete = dskutilOk(fixtures.folder, 'undelete', 'undeleted.mgt', 'gone');
    await page.click('#pane-0 .files tbody tr.erased button.name');
    await pressIn(page, '#pane-0 .undelete');
    assert.equal(await page.textContent('#note'), undelete.stdout.toString().trim().replace('undeleted.mgt', 'base.mgt'));
    const [expected] = jsonLines(dskutilOk(fixtures.folder, 'ls', '-a', '--json', 'undeleted.mgt'));
    assert.deepEqual((await pageListing(page)).ls, { ...expected, image: 'base.mgt' });
    // A new, all-zero disk made on the page (the changes above let go of, asked first), a file
    // added, downloaded as a SAD file.
    await page.click('#pane-0 .new');
    assert.equal(await page.isVisible('#dlg-unsaved'), true);
    await page.click('#dlg-unsaved button[value=discard]');
    await page.fill('#new-name', 'fresh.mgt');
    await page.selectOption('#new-system', 'masterdos');
    await page.fill('#new-label', 'FRESH');
    await pressIn(page, '#new-make');
    await pressIn(page, '#pane-0 .repair');
    dskutilOk(fixtures.folder, 'new', '--dir-tracks', '4', '--label', 'FRESH', 'fresh.mgt');
    const repair = dskutilOk(fixtures.folder, 'repair', 'fresh.mgt');
    assert.equal(await page.textContent('#pane-0 .repair-lines'), repair.stdout.toString().trim());
    await page.click('#pane-0 .download-as');
    await page.fill('#download-name', 'fresh');
    await page.selectOption('#download-form', '.sad');
    const sad = await download(page, () => page.click('#download-go'));
    assert.equal(sad.name, 'fresh.sad');
    writeFileSync(fixtures.file('fresh.sad'), sad.bytes);
    const [info] = jsonLines(dskutilOk(fixtures.folder, 'info', '--json', 'fresh.sad'));
    assert.equal(info.form, 'sad');
    assert.equal(info.label, 'FRESH');
    dskutilOk(fixtures.folder, 'check', 'fresh.sad');
  });
});

describe('downloads', () => {
  test('the disk downloads in every other form as convert writes it, byte for byte', async () => {
    const page = await newPage();
    await openDisk(page, fixtures.file('base.edsk'));
    const options = await page.$$eval('#download-form option', (o) => o.map((x) => x.value));
    assert.ok(options.length >= 8);
    for (const option of options) {
      const [ending, layout] = option.split(' ');
      // Chromium lets a page start no more than ten downloads in a moment: a person's pace.
      await page.waitForTimeout(150);
      await page.click('#pane-0 .download-as');
      await page.fill('#download-name', 'out');
      await page.selectOption('#download-form', option);
      const got = await download(page, () => page.click('#download-go'));
      assert.equal(got.name, `out${ending}`);
      dskutilOk(fixtures.folder, 'convert', '-f', ...(layout ? ['--form', layout] : []), 'base.edsk', `out${ending}`);
      if (!ending.endsWith('.zip')) {
        assert.deepEqual(got.bytes, readFileSync(fixtures.file(`out${ending}`)), option);
        continue;
      }
      // A zip's member carries the time it was written: the same image, in the same form.
      writeFileSync(fixtures.file(`page${ending}`), got.bytes);
      const [shown, made] = [`page${ending}`, `out${ending}`].map((name) => {
        const [info] = jsonLines(dskutilOk(fixtures.folder, 'info', '--json', name));
        dskutilOk(fixtures.folder, 'convert', '-f', name, `${name}.plain.mgt`);
        return { ...info, image: null, plain: readFileSync(fixtures.file(`${name}.plain.mgt`)) };
      });
      assert.deepEqual(shown, made, option);
      assert.equal(got.bytes.length, readFileSync(fixtures.file(`out${ending}`)).length, option);
    }
  });
});

describe('bad input', () => {
  test('a file that is no disk, a disk of another kind, a cut container, a bomb and a damaged file get the command\'s message', async () => {
    const page = await newPage();
    for (const name of ['junk.bin', 'cut.mgt.gz', 'bomb.mgt.gz', 'nine.dsk', 'sad.zip']) {
      await openDisk(page, fixtures.file(name));
      const check = dskutil(fixtures.folder, 'check', name);
      assert.equal(check.status, 1, name);
      assert.equal(await page.textContent('#message'), check.stderr.trim().replace(/^dskutil: /, ''), name);
      // ls, which reads only the directory, gives the same verdict.
      const ls = dskutil(fixtures.folder, 'ls', name);
      assert.equal(ls.status, 1, name);
      assert.equal(ls.stderr.toString(), check.stderr.toString(), name);
      // The page is still usable: a good disk opens after it.
      await openDisk(page, fixtures.file('base.mgt'));
      assert.equal(await page.textContent('#message'), '');
      assert.equal((await pageListing(page)).ls.files.length, 3);
    }
    await openDisk(page, fixtures.file('broken.mgt'));
    await page.evaluate(() => { window.dskutilAnswered = false; });
    await page.click('#pane-0 .files tbody tr:nth-child(1) button.name');
    await page.waitForFunction(() => window.dskutilAnswered === true);
    const get = dskutil(fixtures.folder, 'get', '-o', '-', 'broken.mgt', 'code.bin');
    assert.equal(get.status, 1);
    assert.equal(await page.textContent('#pane-0 .file-error'), get.stderr.trim().replace(/^dskutil: /, ''));
    // What get --salvage keeps of it, with its words.
    const salvage = dskutil(fixtures.folder, 'get', '--salvage', '-o', '-', 'broken.mgt', 'code.bin');
    assert.equal(salvage.status, 1);
    assert.ok(salvage.stdout.length > 0);
    const kept = await download(page, () => page.click('#pane-0 .get-salvage'));
    assert.deepEqual(kept.bytes, salvage.stdout);
    assert.equal(await page.textContent('#note'), salvage.stderr.trim().replace(/^dskutil: /, ''));
    assert.deepEqual(pageErrors, []);
  });
});

describe('privacy', () => {
  test('no request leaves the page\'s origin, and the policy says none may', async () => {
    const page = await newPage();
    const policy = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', 'content');
    assert.equal(policy, "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'");
    const origin = new URL(siteUrl).origin;
    const outside = requests.filter((url) => !url.startsWith(origin + '/') && !url.startsWith('blob:' + origin + '/'));
    assert.deepEqual(outside, []);
    assert.ok(requests.length > 0);
  });
});
