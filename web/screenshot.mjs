// The picture of the page in the README (doc/page.png): a disk with a program, a screen and
// some code, the screen opened. Run by web/screenshot, which serves the site.
import { dskutilOk, fixtureFolder, openDisk, openPage, startBrowser, writeFileSync } from './tests/support.mjs';

const out = process.argv[2];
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
  dskutilOk(f, 'new', '--label', 'DEMO DISK', 'demo.mgt');
  dskutilOk(f, 'put', '--basic', '--autorun', '10', '--as', 'game', 'demo.mgt', 'game.txt');
  dskutilOk(f, 'put', '--type', 'screen', '--mode', '4', 'demo.mgt', 'rings');
  dskutilOk(f, 'put', '--load', '0x8000', '--exec', '0x8000', 'demo.mgt', 'engine');
  dskutilOk(f, 'convert', 'demo.mgt', 'demo.mgt.gz');

  const browser = await startBrowser();
  const { page } = await openPage(browser);
  await page.setViewportSize({ width: 1100, height: 900 });
  await openDisk(page, fixtures.file('demo.mgt.gz'));
  await page.click('#files tbody tr:nth-child(2) button.name');
  await page.waitForFunction(() => window.dskutilTimings?.map !== undefined);
  await page.screenshot({ path: out, clip: { x: 0, y: 0, width: 1100, height: 1280 }, fullPage: true });
  await browser.close();
} finally {
  fixtures.remove();
}
