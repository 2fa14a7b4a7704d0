// The pictures of the page in the README (doc/page-1280.png and doc/page-390.png): two disks,
// one with a program, a screen and some code, its screen opened, the other with a directory.
// Run by web/screenshot, which serves the site.
import { dskutilOk, fixtureFolder, openDisk, openPage, startBrowser, writeFileSync } from './tests/support.mjs';

const [wide, narrow] = process.argv.slice(2);
const fixtures = fixtureFolder();
try {
  const f = fixtures.folder;
  // A mode 4 screen of rings, in the start-up colours: two pixels a byte, 128 bytes a row.
  const screen = new Uint8Array(24576);
  for (let y = 0; y < 192; y++)
    for (let x = 0; x < 256; x++) {
      const ring = Math.floor(Math.hypot(x - 128, (y - 96) * 1.2) / 9) % 16;
      screen[y * 128 + (x >> 1)] |= x & 1 ? ring : ring << 4;
    }
  writeFileSync(fixtures.file('rings'), screen);
  writeFileSync(fixtures.file('game.txt'), '10 REM rings\n20 MODE 4\n30 LOAD "rings" SCREEN$\n40 PAUSE\n');
  const code = new Uint8Array(6000).map((_, i) => (i * 7) & 255);
  writeFileSync(fixtures.file('engine'), code);
  writeFileSync(fixtures.file('level1'), code.subarray(0, 2500));
  writeFileSync(fixtures.file('level2'), code.subarray(0, 3100));
  dskutilOk(f, 'new', '--label', 'DEMO DISK', 'demo.mgt');
  dskutilOk(f, 'put', '--basic', '--autorun', '10', '--as', 'game', '--date', '1991-05-17T14:20', 'demo.mgt', 'game.txt');
  dskutilOk(f, 'put', '--type', 'screen', '--mode', '4', '--date', '1991-05-17T14:22', 'demo.mgt', 'rings');
  dskutilOk(f, 'put', '--load', '0x8000', '--exec', '0x8000', 'demo.mgt', 'engine');
  dskutilOk(f, 'convert', 'demo.mgt', 'demo.mgt.gz');
  dskutilOk(f, 'new', '--label', 'LEVELS', 'levels.mgt');
  dskutilOk(f, 'mkdir', 'levels.mgt', 'world1');
  dskutilOk(f, 'put', '--dir', 'world1', 'levels.mgt', 'level1', 'level2');
  dskutilOk(f, 'put', 'levels.mgt', 'engine');

  const browser = await startBrowser();
  const { page } = await openPage(browser);
  await page.setViewportSize({ width: 1280, height: 900 });
  await openDisk(page, fixtures.file('demo.mgt.gz'), 0);
  await openDisk(page, fixtures.file('levels.mgt'), 1);
  await page.click('#pane-0 .files tbody tr:nth-child(2) button.name');
  await page.click('#pane-1 .files tbody tr:nth-child(1) button.name');
  await page.screenshot({ path: wide, fullPage: true });
  await page.setViewportSize({ width: 390, height: 844 });
  await page.screenshot({ path: narrow, fullPage: false });
  await browser.close();
} finally {
  fixtures.remove();
}
