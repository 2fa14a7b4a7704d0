// The page's program under node, without a browser: what the page relies on of page.js itself.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { programFrom } from '../page.js';

const site = process.env.DSKUTIL_SITE_DIR || path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../build-web/site');

test('a program that stops on a fault of its own is replaced by a fresh one, and the page goes on', async () => {
  const program = await programFrom(readFileSync(path.join(site, 'dskutil.wasm')));
  let told = 0;
  program.onStop = () => { told++; };
  assert.equal(program.newDisk(0, 'a.mgt', false, 0, '').ok, true);
  // More room for arguments than memory can hold: the C++ library aborts, a trap.
  const stopped = program.guarded(() => program.x.page_arguments(0x7fffffff));
  assert.equal(stopped.stopped, true);
  assert.equal(told, 1);
  assert.match(program.listing(0, false).error, /starting again/);
  await new Promise((resolve) => setTimeout(resolve, 100));
  assert.equal(program.listing(0, false).error, 'no disk is open');
  assert.equal(program.newDisk(1, 'b.mgt', true, 0, '').ok, true);
  assert.equal(program.listing(1, false).ls.system, 'SAMDOS');
  assert.equal(program.listing(0, false).error, 'no disk is open');
});

test('a file larger than the page takes is refused before it is handed over', async () => {
  const program = await programFrom(readFileSync(path.join(site, 'dskutil.wasm')));
  const most = program.mostInput();
  assert.equal(most, 64 << 20);
  const answer = program.open(0, 'huge.zip', new Uint8Array(most + 1));
  assert.equal(answer.error, `huge.zip: ${most + 1} bytes: larger than this page opens (at most ${most} bytes)`);
});
