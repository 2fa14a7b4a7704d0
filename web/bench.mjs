// The page's benchmark: from a dropped 800 KB gzip image to its listing on the page, timed in
// the page (the file handed over, read, inflated, checked and listed, the table and map drawn).
// Run by web/bench, which serves the site; it prints the figures and asserts nothing.
import { gzipSync } from 'node:zlib';
import { dskutilOk, fixtureFolder, openDisk, openPage, readFileSync, startBrowser, writeFileSync } from './tests/support.mjs';

const runs = Number(process.env.RUNS || 30);
const fixtures = fixtureFolder();
try {
  // A full disk of files that do not compress: about 800 KB gzipped.
  dskutilOk(fixtures.folder, 'new', 'full.mgt');
  let x = 1;
  for (let i = 0; i < 20; i++) {
    const bytes = new Uint8Array(39000);
    for (let j = 0; j < bytes.length; j++) { x = (Math.imul(x, 1103515245) + 12345) >>> 0; bytes[j] = x >>> 24; }
    writeFileSync(fixtures.file(`f${i}`), bytes);
    dskutilOk(fixtures.folder, 'put', 'full.mgt', `f${i}`);
  }
  writeFileSync(fixtures.file('full.mgt.gz'), gzipSync(readFileSync(fixtures.file('full.mgt')), { level: 9 }));
  const size = readFileSync(fixtures.file('full.mgt.gz')).length;

  const browser = await startBrowser();
  const { page } = await openPage(browser);
  const times = [];
  const maps = [];
  for (let i = 0; i < runs + 3; i++) {
    await page.setInputFiles('#open-file', []);
    await openDisk(page, fixtures.file('full.mgt.gz'));
    await page.waitForFunction(() => window.dskutilTimings?.map !== undefined);
    const { open, map } = await page.evaluate(() => window.dskutilTimings);
    if (i >= 3) {  // the first few warm the program up
      times.push(open);
      maps.push(map);
    }
  }
  const files = await page.evaluate(() => window.dskutilState.listing.ls.files.length);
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
