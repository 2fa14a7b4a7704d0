// The page: a disk image opened, shown and changed in this tab by dskutil.wasm (web/page.cpp),
// the same library as the commands. Nothing is sent anywhere: a file's bytes go into the
// program's memory, and what it gives back is shown or offered as a download.

const decoder = new TextDecoder();
const encoder = new TextEncoder();

// The four calls to the system that the C library makes: a clock, and writes and seeks on
// its standard streams, which only a failure of the program itself would use.
function systemCalls(memory) {
  const view = () => new DataView(memory().buffer);
  return {
    clock_time_get(id, precision, at) {
      view().setBigUint64(at, BigInt(Math.round(performance.now() * 1e6)), true);
      return 0;
    },
    fd_write(fd, iovs, count, written) {
      let total = 0;
      const v = view();
      for (let i = 0; i < count; i++) {
        const base = v.getUint32(iovs + 8 * i, true);
        const length = v.getUint32(iovs + 8 * i + 4, true);
        console.warn(decoder.decode(new Uint8Array(memory().buffer, base, length)));
        total += length;
      }
      v.setUint32(written, total, true);
      return 0;
    },
    fd_close() { return 0; },
    fd_seek() { return 70; },  // ESPIPE: the streams are no files
  };
}

// The program, loaded once.
export async function loadProgram(url = 'dskutil.wasm') {
  return programFrom(await (await fetch(url)).arrayBuffer());
}

// The program from the bytes of dskutil.wasm.
export async function programFrom(bytes) {
  const module = await WebAssembly.compile(bytes);
  return new Program(module, await instantiate(module));
}

async function instantiate(module) {
  let instance;
  const imports = { wasi_snapshot_preview1: systemCalls(() => instance.exports.memory) };
  instance = await WebAssembly.instantiate(module, imports);
  instance.exports._initialize();
  return instance.exports;
}

// The calls of page.cpp with the JavaScript values the page has. Should the program ever stop
// on a fault of its own (a WebAssembly trap), the call answers with that, a fresh program with
// no disk open takes its place, and onStop is told.
export class Program {
  constructor(module, exports) {
    this.module = module;
    this.x = exports;
    this.onStop = () => {};
  }
  guarded(work) {
    if (!this.x) return { error: "the page's program is starting again", stopped: true };
    try {
      return work();
    } catch (error) {
      if (!(error instanceof WebAssembly.RuntimeError)) throw error;
      this.x = null;
      instantiate(this.module).then((exports) => { this.x = exports; });
      this.onStop();
      return { error: `the page's program stopped (${error.message}); no disk is open`, stopped: true };
    }
  }
  memory() { return new Uint8Array(this.x.memory.buffer); }
  mostInput() { return this.x ? this.x.page_most_input() : 0; }
  // Hands over a file's bytes; false when they are more than the program takes. With no
  // program (it is starting again), true: the call itself answers so.
  giveBytes(bytes) {
    if (!this.x) return true;
    const at = this.guarded(() => this.x.page_input(bytes.length));
    if (typeof at !== 'number') return true;
    if (at === 0 && bytes.length > 0) return false;
    this.memory().set(bytes, at);
    return true;
  }
  giveArguments(...texts) {
    if (!this.x) return;
    const parts = texts.map((text) => encoder.encode(text ?? ''));
    const size = parts.reduce((sum, part) => sum + part.length + 1, 0);
    const at = this.guarded(() => this.x.page_arguments(size));
    if (typeof at !== 'number') return;
    const memory = this.memory();
    let offset = at;
    for (const part of parts) {
      memory.set(part, offset);
      memory[offset + part.length] = 0;
      offset += part.length + 1;
    }
  }
  answer() {
    const at = this.x.page_answer();
    const text = decoder.decode(this.memory().slice(at, at + this.x.page_answer_size()));
    return text ? JSON.parse(text) : {};
  }
  bytes() {
    if (!this.x) return new Uint8Array(0);
    const at = this.x.page_bytes();
    return this.memory().slice(at, at + this.x.page_bytes_size());
  }
  call(name, ...numbers) {
    return this.guarded(() => {
      this.x[name](...numbers);
      return this.answer();
    });
  }
  open(name, bytes) {
    if (!this.giveBytes(bytes)) return { error: `${name}: ${bytes.length} bytes: larger than this page opens (at most ${this.mostInput()} bytes)` };
    this.giveArguments(name);
    return this.call('page_open');
  }
  openMember(which) { return this.call('page_open_member', which); }
  newDisk(name, samdos, tracks, label) {
    this.giveArguments(name, label);
    return this.call('page_new', samdos ? 1 : 0, tracks);
  }
  listing(all) { return this.call('page_listing', all ? 1 : 0); }
  map() {
    const answer = this.call('page_map');
    return answer.error ? '' : decoder.decode(this.bytes());
  }
  file(index) {
    const answer = this.call('page_file', index);
    answer.bytes = this.bytes();
    return answer;
  }
  png(index, second) {
    const answer = this.call('page_png', index, second ? 1 : 0);
    if (!answer.error) answer.bytes = this.bytes();
    return answer;
  }
  // A file for the next put: its bytes, or why they could not be had.
  putFile(hostName, bytes, unread) {
    if (unread == null && this.giveBytes(bytes)) {
      this.giveArguments(hostName);
      return this.call('page_put_file');
    }
    this.giveArguments(hostName, unread ?? 'too large for any disk; nothing is stored');
    return this.call('page_put_unread');
  }
  // Stores the files given to putFile, with the fields as they were typed.
  put({ name = '', autorun = '', start = '', execute = '', dir = '', basic = false, replace = false } = {}) {
    this.giveArguments(name, autorun, start, execute, dir);
    return this.call('page_put', basic ? 1 : 0, replace ? 1 : 0);
  }
  rename(index, name) { this.giveArguments(name); return this.call('page_rename', index); }
  erase(index, force) { return this.call('page_erase', index, force ? 1 : 0); }
  flags(index, hidden, protect) { return this.call('page_flags', index, hidden, protect); }
  undelete(index) { return this.call('page_undelete', index); }
  repair() { return this.call('page_repair'); }
  download(sameForm, name = '', lossy = false, layout = '') {
    this.giveArguments(name, layout);
    const answer = this.call('page_download', sameForm ? 1 : 0, lossy ? 1 : 0);
    if (!answer.error) answer.bytes = this.bytes();
    return answer;
  }
  saved() { this.guarded(() => this.x.page_saved()); }
}

// ---- The page itself.

const $ = (id) => document.getElementById(id);
let program;
let state = { all: false, sort: null, descending: false, listing: null, file: null, shown: 0 };
// What the page shows, in the program's own JSON, for its tests and the curious.
if (typeof window !== 'undefined') window.dskutilState = state;

// Each opening of a disk or a file ends here, however it went (the tests wait for it).
function answered() { window.dskutilAnswered = true; }

function say(text) { $('message').textContent = text || ''; }
function note(text) { $('note').textContent = text || ''; }

// A download of bytes under a name: a Blob that is never anything but bytes.
function offer(name, bytes, type = 'application/octet-stream') {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// The host name of a file of the disk: its shown name, with what a host file name cannot hold
// replaced.
function hostName(name) {
  const safe = name.replace(/[\\/:*?"<>|\x00-\x1f]/g, '_').replace(/^\.+/, '_');
  return safe || 'file';
}

async function openFile(file) {
  const started = performance.now();
  state.started = started;
  say('');
  note('');
  if (file.size > program.mostInput()) {
    say(`${file.name}: ${file.size} bytes: larger than this page opens (at most ${program.mostInput()} bytes)`);
    answered();
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  const answer = program.open(file.name, bytes);
  $('members').hidden = true;
  if (answer.members) {
    const list = $('member-list');
    list.replaceChildren(...answer.shown_members.map((shown, i) => new Option(shown, String(i))));
    $('members').hidden = false;
    list.focus();
    answered();
    return;
  }
  opened(answer);
  // From the file handed over to its listing on the page, for the benchmark.
  window.dskutilTimings = { open: performance.now() - started };
}

function opened(answer) {
  if (answer.error) {
    say(answer.error);
    answered();
    return;
  }
  note((answer.warnings || []).join('\n'));
  state.file = null;
  $('file-view').hidden = true;
  const name = answer.name || '';
  $('download-name').value = name.replace(/(\.gz|\.zip)$/i, '').replace(/\.[^.]*$/, '') || 'disk';
  show();
  answered();
}

const columns = [
  { key: 'name', title: 'NAME' },
  { key: 'type', title: 'TYPE' },
  { key: 'length', title: 'LENGTH', number: true },
  { key: 'sectors', title: 'SECT', number: true },
  { key: 'start', title: 'START', number: true },
  { key: 'execute', title: 'EXECUTE', number: true },
  { key: 'flags', title: 'FLAGS' },
  { key: 'date', title: 'DATE' },
];

// A file's cells as ls shows them.
function cells(file) {
  return {
    // Its place among the directories, as ls shows it: a directory's name with a '/' after it.
    name: (file.path ?? file.name) + (!file.erased && file.type === 21 ? '/' : ''),
    type: file.erased ? (file.recoverable ? 'recoverable' : 'erased') : file.type_name,
    length: file.length,
    sectors: file.sectors,
    start: file.start ?? '-',
    execute: file.autorun != null ? `line ${file.autorun}` : (file.execute ?? '-'),
    flags: (file.hidden ? 'H' : '') + (file.protected ? 'P' : '') || '-',
    date: file.date ? file.date.replace('T', ' ') : '-',
  };
}

function sortValue(row, column) {
  const value = row.cells[column.key];
  if (column.key === 'execute') return row.file.autorun ?? row.file.execute ?? -1;
  if (column.number) return typeof value === 'number' ? value : -1;
  return String(value);
}

function show() {
  const listing = program.listing(state.all);
  if (listing.error) { say(listing.error); return; }
  state.listing = listing;
  $('disk').hidden = false;
  const ls = listing.ls;
  const info = listing.info;
  $('disk-name').textContent = ls.image + (listing.unsaved ? ' (changed, not downloaded)' : '');
  const facts = [
    ['system', ls.system], ['label', ls.label ?? '-'], ['free', `${ls.free_kib} K (${ls.free_sectors} sectors), ${ls.free_slots} free slots`],
    ['directory tracks', ls.directory_tracks], ['form', ls.form + (ls.container ? `, in ${ls.container}` : '') + (ls.member ? `, member ${ls.member}` : '')],
    ['serial', info.serial ?? '-'], ['bootable', info.bootable ? 'yes' : 'no'],
  ];
  if (ls.odd_tracks && ls.odd_tracks.length) facts.push(['odd tracks', ls.odd_tracks.join(', ')]);
  $('disk-facts').replaceChildren(...facts.flatMap(([term, value]) => {
    const dt = document.createElement('dt'); dt.textContent = term;
    const dd = document.createElement('dd'); dd.textContent = String(value);
    return [dt, dd];
  }));
  showTable();
  $('findings').replaceChildren(...listing.check_lines.map((line, i) => {
    const item = document.createElement('li');
    item.textContent = line;
    if (i < listing.check.findings.length) item.className = listing.check.findings[i].severity;
    return item;
  }));
  // The map, some thousands of elements, is drawn after the listing is on the screen.
  const shown = ++state.shown;
  setTimeout(() => {
    if (shown !== state.shown) return;
    showMap();
    window.dskutilTimings = { ...window.dskutilTimings, map: performance.now() - (state.started ?? 0) };
  }, 0);
}

function showTable() {
  const ls = state.listing.ls;
  const head = $('files').tHead.rows[0];
  head.replaceChildren(...columns.map((column) => {
    const th = document.createElement('th');
    th.scope = 'col';
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = column.title;
    button.addEventListener('click', () => {
      state.descending = state.sort === column.key ? !state.descending : false;
      state.sort = column.key;
      showTable();
    });
    th.append(button);
    if (state.sort === column.key) th.setAttribute('aria-sort', state.descending ? 'descending' : 'ascending');
    if (column.number) th.className = 'number';
    return th;
  }));
  let rows = ls.files.map((file, i) => ({ file, index: state.listing.indexes[i], cells: cells(file) }));
  if (state.sort) {
    const column = columns.find((c) => c.key === state.sort);
    rows.sort((a, b) => {
      const x = sortValue(a, column), y = sortValue(b, column);
      const order = x < y ? -1 : x > y ? 1 : 0;
      return state.descending ? -order : order;
    });
  }
  $('files').tBodies[0].replaceChildren(...rows.map((row) => {
    const tr = document.createElement('tr');
    tr.tabIndex = 0;
    tr.dataset.index = row.index;
    if (row.file.erased) tr.className = 'erased';
    for (const column of columns) {
      const td = document.createElement('td');
      if (column.key === 'name') {
        const button = document.createElement('button');
        button.type = 'button';
        button.className = 'name';
        button.textContent = row.cells.name;
        button.addEventListener('click', () => openEntry(row.index));
        td.append(button);
      } else {
        td.textContent = String(row.cells[column.key]);
      }
      if (column.number) td.className = 'number';
      tr.append(td);
    }
    tr.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && event.target === tr) openEntry(row.index);
    });
    return tr;
  }));
  // The summary as ls words it: the last line of its text.
  $('summary').textContent = state.listing.listing.trimEnd().split('\n').at(-1);
}

function showMap() {
  // map --svg's picture, made by the program with every name in it escaped for XML and every
  // look given by attributes (the policy allows no style element).
  $('map').innerHTML = program.map().replace(/^<\?xml[^>]*>\s*/, '');
}

function entryOf(index) {
  const i = state.listing.indexes.indexOf(index);
  return i < 0 ? null : state.listing.ls.files[i];
}

function hexDump(bytes, limit) {
  const lines = [];
  const end = Math.min(bytes.length, limit);
  for (let at = 0; at < end; at += 16) {
    const row = bytes.subarray(at, Math.min(at + 16, bytes.length));
    const hex = Array.from(row, (b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ');
    const text = Array.from(row, (b) => (b >= 32 && b <= 126 ? String.fromCharCode(b) : '.')).join('');
    lines.push(`${at.toString(16).toUpperCase().padStart(6, '0')}  ${hex.padEnd(47)}  ${text}`);
  }
  return lines.join('\n') + '\n';
}

const kDumpShown = 64 * 1024;

function drawFrame(canvas, width, height, rgb) {
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  const image = context.createImageData(width, height);
  for (let i = 0, j = 0; i < width * height; i++, j += 3) {
    image.data[4 * i] = rgb[j];
    image.data[4 * i + 1] = rgb[j + 1];
    image.data[4 * i + 2] = rgb[j + 2];
    image.data[4 * i + 3] = 255;
  }
  context.putImageData(image, 0, 0);
}

function openEntry(index) {
  const entry = entryOf(index);
  if (!entry) return;
  const view = $('file-view');
  view.hidden = false;
  $('file-title').textContent = entry.name + ` (${entry.erased ? 'erased' : entry.type_name})`;
  for (const id of ['listing', 'screens', 'dump', 'dump-more', 'get-listing', 'get-png1', 'get-png2', 'get-salvage']) $(id).hidden = true;
  $('file-error').textContent = '';
  $('rename-to').value = entry.name;
  $('flag-hidden').checked = entry.hidden;
  $('flag-protected').checked = entry.protected;
  $('undelete').hidden = !entry.erased;
  for (const id of ['rename', 'set-flags', 'erase']) $(id).disabled = entry.erased;
  // Every field the listing gives of the file, as ls --json names it.
  $('file-fields').replaceChildren(...Object.entries(entry).flatMap(([field, value]) => {
    const dt = document.createElement('dt'); dt.textContent = field;
    const dd = document.createElement('dd'); dd.textContent = value === null ? '-' : String(value);
    return [dt, dd];
  }));
  const answer = program.file(index);
  state.file = { index, entry, answer };
  $('get-bytes').hidden = !!answer.error;
  if (answer.error) {
    // A damaged file: get's words, and what get --salvage keeps of it.
    $('file-error').textContent = answer.error;
    $('get-salvage').hidden = false;
    $('dump').textContent = hexDump(answer.bytes, kDumpShown);
    $('dump').hidden = answer.bytes.length === 0;
    $('dump-more').hidden = answer.bytes.length <= kDumpShown;
    view.scrollIntoView({ block: 'nearest' });
    answered();
    return;
  }
  if (answer.kind === 'basic') {
    $('listing').textContent = answer.listing;
    $('listing').hidden = false;
    $('get-listing').hidden = false;
    if (answer.listing_error) $('file-error').textContent = answer.listing_error;
  } else if (answer.kind === 'screen') {
    const size = answer.width * answer.height * 3;
    const pixels = answer.bytes.subarray(answer.pixels_at);
    drawFrame($('frame1'), answer.width, answer.height, pixels.subarray(0, size));
    drawFrame($('frame2'), answer.width, answer.height, pixels.subarray(size, 2 * size));
    $('frame2-figure').hidden = !answer.flashes;
    $('screens').hidden = false;
    $('get-png1').hidden = false;
    $('get-png2').hidden = !answer.flashes;
    answer.bytes = answer.bytes.subarray(0, answer.pixels_at);
  } else {
    if (answer.screen_error) $('file-error').textContent = answer.screen_error;
    $('dump').textContent = hexDump(answer.bytes, kDumpShown);
    $('dump').hidden = false;
    $('dump-more').hidden = answer.bytes.length <= kDumpShown;
  }
  view.scrollIntoView({ block: 'nearest' });
  answered();
}

// After a change: the answer's message, or the disk shown again with the open file.
function changed(answer, keepFile = true) {
  answered();
  if (answer.error) {
    say(answer.error);
    return false;
  }
  say('');
  note(answer.text || '');
  show();
  const index = state.file?.index;
  if (keepFile && index != null && entryOf(index)) openEntry(index);
  else $('file-view').hidden = true;
  return true;
}

// Stores the files as put stores host files, with the fields as they were typed: the program
// checks every value and name, and stores all of the files or none.
async function putFiles(files) {
  if (!files.length) return;
  for (const file of files) {
    let bytes = null, unread = null;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      unread = `cannot read: ${error.message}`;
    }
    program.putFile(file.name, bytes, unread);
  }
  const basic = $('put-kind').value === 'basic';
  const answer = program.put({
    name: $('put-name').value, basic, replace: $('put-replace').checked,
    autorun: basic ? $('put-autorun').value.trim() : '',
    start: basic ? '' : $('put-start').value.trim(), execute: basic ? '' : $('put-exec').value.trim(),
  });
  if (answer.error) {
    say(answer.error);
    show();
    answered();
    return;
  }
  changed({ ok: true }, false);
}

function download(sameForm) {
  let name = '';
  // An option's value is the name's ending, and the layout after a space where the ending does
  // not say it (the older DSK).
  const [ending, layout = ''] = $('download-form').value.split(' ');
  if (!sameForm) name = $('download-name').value.trim() + ending;
  const answer = program.download(sameForm, name, $('download-lossy').checked, layout);
  if (answer.error) { say(answer.error); answered(); return; }
  if (sameForm) program.saved();
  offer(hostName(answer.text.split('/').pop()), answer.bytes);
  show();
}

function wire() {
  $('open-file').addEventListener('change', (event) => {
    const file = event.target.files[0];
    if (file) openFile(file);
    event.target.value = '';
  });
  // The chooser stays while the zip's disks are open, to open another of them.
  $('member-open').addEventListener('click', () => {
    opened(program.openMember(Number($('member-list').value)));
  });
  $('new-form').addEventListener('submit', (event) => {
    event.preventDefault();
    say('');
    const system = $('new-system').value;
    const tracks = system === 'masterdos' ? Number($('new-tracks').value) : 0;
    const answer = program.newDisk($('new-name').value, system === 'samdos', tracks,
      system === 'masterdos' ? $('new-label').value : '');
    if (answer.error) { say(answer.error); answered(); return; }
    opened({ name: $('new-name').value });
  });
  $('show-erased').addEventListener('change', (event) => { state.all = event.target.checked; show(); });
  $('put-form').addEventListener('submit', (event) => {
    event.preventDefault();
    putFiles(Array.from($('put-files').files));
  });
  $('get-bytes').addEventListener('click', () => {
    const f = state.file;
    if (f && !f.answer.error) offer(f.answer.host_name, f.answer.bytes);
  });
  $('get-salvage').addEventListener('click', () => {
    const f = state.file;
    note(f.answer.salvage);
    offer(f.answer.host_name, f.answer.bytes);
  });
  $('get-listing').addEventListener('click', () => {
    const f = state.file;
    offer(f.answer.host_name + '.bas', encoder.encode(f.answer.listing));
  });
  for (const [id, second] of [['get-png1', false], ['get-png2', true]]) {
    $(id).addEventListener('click', () => {
      const answer = program.png(state.file.index, second);
      if (answer.error) { say(answer.error); return; }
      offer(state.file.answer.host_name + (second ? '-2' : '') + '.png', answer.bytes);
    });
  }
  $('dump-more').addEventListener('click', () => {
    $('dump').textContent = hexDump(state.file.answer.bytes, Infinity);
    $('dump-more').hidden = true;
  });
  $('rename').addEventListener('click', () => changed(program.rename(state.file.index, $('rename-to').value)));
  $('set-flags').addEventListener('click', () =>
    changed(program.flags(state.file.index, $('flag-hidden').checked ? 1 : 0, $('flag-protected').checked ? 1 : 0)));
  $('erase').addEventListener('click', () => changed(program.erase(state.file.index, $('erase-force').checked), state.all));
  $('undelete').addEventListener('click', () => changed(program.undelete(state.file.index)));
  $('repair').addEventListener('click', () => {
    const answer = program.repair();
    if (answer.error) { say(answer.error); return; }
    $('repair-lines').textContent = answer.text;
    $('repair-lines').hidden = false;
    show();
    answered();
  });
  $('download-same').addEventListener('click', () => download(true));
  $('download-as').addEventListener('submit', (event) => { event.preventDefault(); download(false); });

  // A file dropped on the table is added to the disk; anywhere else it is opened.
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    const files = Array.from(event.dataTransfer?.files || []);
    if (!files.length) return;
    if (!$('disk').hidden && $('drop-files').contains(event.target)) putFiles(files);
    else openFile(files[0]);
  });
  window.addEventListener('beforeunload', (event) => {
    if (state.listing?.unsaved) event.preventDefault();
  });
}

async function start() {
  try {
    program = await loadProgram();
  } catch (error) {
    say(`the page's program cannot be loaded: ${error.message}`);
    return;
  }
  program.onStop = () => {
    $('disk').hidden = true;
    state.listing = null;
  };
  wire();
  document.body.dataset.ready = 'yes';
}

if (typeof document !== 'undefined') start();
