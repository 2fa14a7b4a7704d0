// Runs a WASI program (a test program of the library built for WebAssembly) under node, with
// the system's temporary folder as its /tmp, its arguments, and its exit status as node's.
// CMake's emulator for the WebAssembly build: `node web/wasi_run.mjs PROGRAM.wasm ARGS...`.
import { readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { WASI } from 'node:wasi';
import { basename } from 'node:path';

const [program, ...args] = process.argv.slice(2);
const wasi = new WASI({
  version: 'preview1',
  args: [basename(program), ...args],
  env: { TZ: 'UTC' },
  preopens: { '/tmp': tmpdir() },
  returnOnExit: true,
});
const module = await WebAssembly.compile(await readFile(program));
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
process.exit(wasi.start(instance));
