// The page's benchmark: from a dropped disk to its listing on the page, and to its map drawn,
// timed in the page (the file handed over, read, inflated, checked and listed, the table and
// the map drawn). The disk is the size of a real one: 36 files of the kinds real disks hold
// (BASIC programs, code, screens, a few data files), gzipped. Run by web/bench, which serves
// the site; it prints the figures and asserts nothing.
import { gzipSync } from 'node:zlib';
import { dskutilOk, fixtureFolder, openDisk, openPage, readFileSync, startBrowser, writeFileSync } from './tests/support.mjs';

const runs = Number(process.env.RUNS || 30);
const fixtures = fixtureFolder();
let x = 1;
const random = () => { x = (Math.imul(x, 1103515245) + 12345) >>> 0; return x >>> 24; };
try {
  const f = fixtures.folder;
  dskutilOk(f, 'new', '--label', 'REAL DISK', 'real.mgt');
  // 10 BASIC programs of 40 to 220 lines.
  for (let i = 0; i < 10; i++) {
    const lines = [];
    for (let n = 1; n <= 40 + 20 * i; n++)
      lines.push(`${n * 10} LET score${n % 7}=score${n % 7}+${random()}: IF score${n % 5}>${random()} THEN PRINT AT ${n % 20},${n % 30};"LEVEL ";${n}`);
    writeFileSync(fixtures.file(`prog${i}.txt`), lines.join('\n') + '\n');
    dskutilOk(f, 'put', '--basic', '--autorun', '10', '--as', `prog${i}`, 'real.mgt', `prog${i}.txt`);
  }
  // 8 mode 4 screens: bands and noise, as drawn pictures are, partly compressible.
  for (let i = 0; i < 8; i++) {
    const screen = new Uint8Array(24576);
    for (let at = 0; at < screen.length; at++) screen[at] = (at >> (7 + (i % 3))) % 3 === 0 ? random() : 0x11 * ((at >> 9) % 16);
    writeFileSync(fixtures.file(`scr${i}`), screen);
    dskutilOk(f, 'put', '--type', 'screen', '--mode', '4', 'real.mgt', `scr${i}`);
  }
  // 15 code files of 4 to 46 KB: machine code compresses little.
  for (let i = 0; i < 15; i++) {
    const code = new Uint8Array(4000 + 3000 * i).map(() => (random() < 200 ? random() : 0));
    writeFileSync(fixtures.file(`code${i}`), code);
    dskutilOk(f, 'put', '--load', String(32768 + 1024 * i), '--exec', String(32768 + 1024 * i), 'real.mgt', `code${i}`);
  }
  // 3 data files: tables of numbers.
  for (let i = 0; i < 3; i++) {
    const data = new Uint8Array(6000).map((_, at) => (at * (i + 3)) & 255);
    writeFileSync(fixtures.file(`data${i}`), data);
    dskutilOk(f, 'put', '--type', '16', 'real.mgt', `data${i}`);
  }
  writeFileSync(fixtures.file('real.mgt.gz'), gzipSync(readFileSync(fixtures.file('real.mgt')), { level: 9 }));
  const size = readFileSync(fixtures.file('real.mgt.gz')).length;

  const browser = await startBrowser();
  const { page } = await openPage(browser);
  await openDisk(page, fixtures.file('real.mgt.gz'));
  // The map shown: each disk opened after it draws its map too.
  await page.click('#pane-0 .show-map');
  const times = [];
  const maps = [];
  for (let i = 0; i < runs + 3; i++) {
    await page.evaluate(() => { window.dskutilTimings = {}; });
    await openDisk(page, fixtures.file('real.mgt.gz'));
    await page.waitForFunction(() => window.dskutilTimings?.map !== undefined);
    const { open, map } = await page.evaluate(() => window.dskutilTimings);
    if (i >= 3) {  // the first few warm the program up
      times.push(open);
      maps.push(map);
    }
  }
  const files = await page.evaluate(() => window.dskutilState.panes[0].listing.ls.files.length);
  await browser.close();
  const figures = (list) => {
    list.sort((a, b) => a - b);
    const at = (q) => list[Math.min(list.length - 1, Math.floor(q * list.length))].toFixed(1);
    return `median ${at(0.5)} ms, fastest ${at(0)} ms, 90% within ${at(0.9)} ms, slowest ${at(1)} ms`;
  };
  console.log(`drop to listing of a ${size}-byte .gz (${files} files), ${runs} runs: ${figures(times)}`);
  console.log(`drop to the map drawn as well: ${figures(maps)}`);
} finally {
  fixtures.remove();
}
