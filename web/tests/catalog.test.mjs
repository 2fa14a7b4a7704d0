// The catalogue's static site (dskutil catalog --html) in a real browser, opened from its folder
// with no server: every image's page reachable from the index and back, nothing asked for
// outside the folder, a screen's thumbnail the very PNG that screen writes, and names that are
// markup or script shown as text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { dskutilOk, fixtureFolder, startBrowser } from './support.mjs';

const hostileImage = '<img src=x onerror=alert(1)>.dsk';

// Two images in a folder, one named as markup, holding a screen, a BASIC program whose text is
// markup, and files named as markup; then their catalogue.
function makeCatalogue(fixtures) {
  const images = fixtures.file('images');
  mkdirSync(path.join(images, 'more'), { recursive: true });
  const screen = Buffer.alloc(6912);
  for (let i = 0; i < screen.length; i++) screen[i] = (i * 37 + (i >> 5)) & 0xff;
  writeFileSync(fixtures.file('title.scr'), screen);
  writeFileSync(fixtures.file('menu.bas'), '10 PRINT "</pre><script>alert(2)</script>"\n');
  writeFileSync(fixtures.file('data.bin'), 'abc');
  const hostile = path.join('images', hostileImage);
  dskutilOk(fixtures.folder, 'new', '--label', '<b>', hostile);
  dskutilOk(fixtures.folder, 'put', '--type', 'screen', '--mode', '1', '--as', '<img src=x', hostile, 'title.scr');
  dskutilOk(fixtures.folder, 'put', '--basic', '--as', 'MENU', hostile, 'menu.bas');
  dskutilOk(fixtures.folder, 'put', '--as', '<script>', hostile, 'data.bin');
  dskutilOk(fixtures.folder, 'new', 'images/more/plain.dsk');
  dskutilOk(fixtures.folder, 'put', '--as', 'PLAIN', 'images/more/plain.dsk', 'data.bin');
  dskutilOk(fixtures.folder, 'catalog', '--html', 'site', '-r', 'images');
  return fixtures.file('site');
}

test('the catalogue opens from its folder, links both ways, and shows markup as text', async () => {
  const fixtures = fixtureFolder();
  const browser = await startBrowser();
  try {
    const site = makeCatalogue(fixtures);
    const folderUrl = pathToFileURL(site).href + '/';
    const page = await browser.context.newPage();
    const requests = [];
    page.on('request', (request) => requests.push(request.url()));
    const dialogs = [];
    page.on('dialog', async (dialog) => { dialogs.push(dialog.message()); await dialog.dismiss(); });
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));

    await page.goto(folderUrl + 'index.html');
    const links = await page.$$eval('table a', (anchors) => anchors.map((a) => ({ text: a.textContent, href: a.getAttribute('href') })));
    assert.deepEqual(links.map((link) => link.text), [`images/${hostileImage}`, 'images/more/plain.dsk']);

    // Every image's page from the index, and the index again from each.
    for (const link of links) {
      await page.goto(folderUrl + 'index.html');
      await page.click(`a[href="${link.href}"]`);
      assert.equal(await page.textContent('h1'), link.text);
      assert.ok(await page.$('svg'), 'the map is in the page');
      await page.click('a[href="index.html"]');
      assert.equal(page.url(), folderUrl + 'index.html');
    }

    // The hostile image's page: its names as text, its screen's picture loaded.
    await page.goto(folderUrl + links[0].href);
    const paths = await page.$$eval('table code', (cells) => cells.map((cell) => cell.textContent));
    assert.ok(paths.includes('<img src=x'), paths.join(' | '));
    assert.ok(paths.includes('<script>'), paths.join(' | '));
    assert.match(await page.textContent('body'), /label <b>/);
    const pictures = await page.$$eval('img', (images) => images.map((img) => ({
      src: img.getAttribute('src'), width: img.naturalWidth, complete: img.complete })));
    assert.equal(pictures.length, 1, JSON.stringify(pictures));
    assert.equal(pictures[0].width, 256);
    const thumbnail = readFileSync(path.join(site, pictures[0].src));
    const drawn = dskutilOk(fixtures.folder, 'screen', '-o', '-', path.join('images', hostileImage), '<img src=x').stdout;
    assert.ok(thumbnail.equals(drawn), 'the thumbnail is the PNG that screen writes');

    // The listing's page and back.
    await page.click('a:text("listing")');
    assert.match(await page.textContent('pre'), /10 PRINT "<\/pre><script>alert\(2\)<\/script>"/);
    assert.equal(await page.$$eval('script', (scripts) => scripts.length), 0);
    await page.click(`a:text("images/${hostileImage}")`);
    assert.equal(page.url(), folderUrl + links[0].href);

    assert.deepEqual(dialogs, [], 'no script ran');
    assert.deepEqual(errors, []);
    const outside = requests.filter((url) => !url.startsWith(folderUrl));
    assert.deepEqual(outside, [], 'every request stays in the folder');
  } finally {
    await browser.close();
    fixtures.remove();
  }
});
