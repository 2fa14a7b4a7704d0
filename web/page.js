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

// The calls of page.cpp with the JavaScript values the page has, each on one of the two panes'
// disks. Should the program ever stop on a fault of its own (a WebAssembly trap), the call
// answers with that, a fresh program with no disk open takes its place, and onStop is told.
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
  mostFile() { return this.x ? this.x.page_most_file() : 0; }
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
  withBytes(name, ...numbers) {
    const answer = this.call(name, ...numbers);
    if (!answer.error) answer.bytes = this.bytes();
    return answer;
  }
  // How a host file that could not be read is told of.
  unread(name, why) { this.giveArguments(name, why); return this.call('page_unread'); }
  tooLarge(name, size) {
    return { error: `${name}: ${size} bytes: larger than this page opens (at most ${this.mostInput()} bytes)` };
  }
  open(pane, name, bytes) {
    if (!this.giveBytes(bytes)) return this.tooLarge(name, bytes.length);
    this.giveArguments(name);
    return this.call('page_open', pane);
  }
  openMember(pane, which) { return this.call('page_open_member', pane, which); }
  newDisk(pane, name, samdos, tracks, label) {
    this.giveArguments(name, label);
    return this.call('page_new', pane, samdos ? 1 : 0, tracks);
  }
  listing(pane, all) { return this.call('page_listing', pane, all ? 1 : 0); }
  map(pane) {
    const answer = this.call('page_map', pane);
    return answer.error ? '' : decoder.decode(this.bytes());
  }
  file(pane, index) {
    const answer = this.call('page_file', pane, index);
    answer.bytes = this.bytes();
    return answer;
  }
  png(pane, index, second) { return this.withBytes('page_png', pane, index, second ? 1 : 0); }
  getZip(pane, names) { this.giveArguments(...names); return this.withBytes('page_get_zip', pane, 0); }
  unpack(pane, folder) { this.giveArguments(folder); return this.withBytes('page_unpack', pane, 0); }
  // A file for the next put: its bytes, or the reason the browser gave for not reading them
  // (none: larger than any disk).
  putFile(hostName, bytes, unread) {
    if (unread == null && this.giveBytes(bytes)) {
      this.giveArguments(hostName);
      return this.call('page_put_file');
    }
    this.giveArguments(hostName, unread ?? '');
    return this.call('page_put_unread');
  }
  // Stores the files given to putFile in the pane's disk, with the fields as they were typed.
  put(pane, { name = '', autorun = '', start = '', execute = '', dir = '', type = '', mode = '', date = '',
    now = '', basic = false, replace = false } = {}) {
    this.giveArguments(name, autorun, start, execute, dir, type, mode, date, now);
    return this.call('page_put', pane, basic ? 1 : 0, replace ? 1 : 0);
  }
  rename(pane, index, name) { this.giveArguments(name); return this.call('page_rename', pane, index); }
  // One file by its slot, or several by their paths.
  erase(pane, index, force, names = []) {
    this.giveArguments(...names);
    return this.call('page_erase', pane, index, force ? 1 : 0);
  }
  flags(pane, index, hidden, protect, names = []) {
    this.giveArguments(...names);
    return this.call('page_flags', pane, index, hidden, protect);
  }
  undelete(pane, index) { return this.call('page_undelete', pane, index); }
  mkdir(pane, path) { this.giveArguments(path); return this.call('page_mkdir', pane); }
  rmdir(pane, index, force) { return this.call('page_rmdir', pane, index, force ? 1 : 0); }
  label(pane, text, clear) { this.giveArguments(text); return this.call('page_label', pane, clear ? 1 : 0); }
  copy(from, to, dir, names, replace) {
    this.giveArguments(dir, ...names);
    return this.call('page_cp', from, to, replace ? 1 : 0);
  }
  // A file of the folder for the next pack: its path and bytes, or why it was not read.
  packFile(path, bytes, unread, size = 0) {
    if (unread == null && this.giveBytes(bytes)) {
      this.giveArguments(path);
      return this.call('page_pack_file', 0);
    }
    this.giveArguments(path, unread ?? '', String(size));
    return this.call('page_pack_file', 1);
  }
  packZip(name, bytes) {
    if (!this.giveBytes(bytes)) return this.tooLarge(name, bytes.length);
    this.giveArguments('', name);
    return this.call('page_pack_zip');
  }
  pack(pane, name) { this.giveArguments(name); return this.call('page_pack', pane); }
  repair(pane) { return this.call('page_repair', pane); }
  download(pane, sameForm, name = '', lossy = false, layout = '') {
    this.giveArguments(name, layout);
    return this.withBytes('page_download', pane, sameForm ? 1 : 0, lossy ? 1 : 0);
  }
  saved(pane) { this.guarded(() => this.x.page_saved(pane)); }
  close(pane) { this.guarded(() => this.x.page_close(pane)); }
}

// ---- The page itself: two panes, each a disk with its directory, table and preview.

const $ = (id) => document.getElementById(id);
let program;
const panes = [];
// What the page shows, in the program's own JSON, for its tests and the curious.
const state = { panes, active: 0 };
if (typeof window !== 'undefined') window.dskutilState = state;

// Each opening of a disk, a file or an action ends here, however it went (the tests wait for it).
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

// A disk's file name without its form's endings: the base of the names it is downloaded as.
function baseName(name) {
  return hostName((name || '').split('/').pop().replace(/(\.gz|\.zip)$/i, '').replace(/\.[^.]*$/, '')) || 'disk';
}

// The page's clock as the program takes it for a date of "now".
function clockNow() {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}:${two(d.getMinutes())}`;
}

// Reads a host file's bytes, having checked its size first: none when it is larger than
// `most` (nothing read), or the reason the browser gave for not reading it.
async function readHostFile(file, most) {
  if (file.size > most) return { tooLarge: true };
  try {
    return { bytes: new Uint8Array(await file.arrayBuffer()) };
  } catch (error) {
    return { unread: error.message || String(error) };
  }
}

// A modal question: resolves with the value of the button that closed it ('cancel' for Escape).
function ask(dialog) {
  return new Promise((resolve) => {
    dialog.returnValue = 'cancel';
    dialog.addEventListener('close', () => resolve(dialog.returnValue || 'cancel'), { once: true });
    dialog.showModal();
  });
}

const columns = [
  { key: 'name', title: 'NAME' },
  { key: 'type', title: 'TYPE' },
  { key: 'length', title: 'LENGTH', number: true },
  { key: 'sectors', title: 'SECT', number: true, wide: true },
  { key: 'start', title: 'START', number: true, wide: true },
  { key: 'execute', title: 'EXECUTE', number: true, wide: true },
  { key: 'flags', title: 'FLAGS', wide: true },
  { key: 'date', title: 'DATE', wide: true },
];

// A file's cells as ls shows them, its name as it is in its directory.
function cells(file) {
  return {
    name: file.name + (!file.erased && file.type === 21 ? '/' : ''),
    type: file.erased ? (file.recoverable ? 'recoverable' : 'erased') : file.type_name,
    length: file.length,
    sectors: file.sectors,
    start: file.start ?? '-',
    execute: file.autorun != null ? `line ${file.autorun}` : (file.execute ?? '-'),
    flags: (file.hidden ? 'H' : '') + (file.protected ? 'P' : '') + (file.compressed ? 'C' : '') || '-',
    date: file.date ? file.date.replace('T', ' ') : '-',
  };
}

function sortValue(row, column) {
  const value = row.cells[column.key];
  if (column.key === 'execute') return row.file.autorun ?? row.file.execute ?? -1;
  if (column.number) return typeof value === 'number' ? value : -1;
  return String(value);
}

const isDirectory = (file) => !file.erased && file.type === 21;

class Pane {
  constructor(number, element) {
    this.number = number;
    this.el = element;
    this.listing = null;   // page_listing's answer
    this.all = false;
    this.sort = null;
    this.descending = false;
    this.dir = '';         // the current directory's path, as ls gives it; '' the top
    this.selected = new Set();  // slot indexes
    this.focused = null;   // the slot index of the row with the keyboard's focus
    this.file = null;      // the open file: { index, entry, answer }
    this.view = null;      // what the preview shows: 'file', 'check', 'map' or 'info'
    this.handle = null;    // the host file it came from, where the browser lets it be written
    this.shown = 0;
    this.started = 0;
    this.wire();
  }
  q(selector) { return this.el.querySelector(selector); }
  get other() { return panes[1 - this.number]; }
  get unsaved() { return !!this.listing?.unsaved; }
  activate() {
    state.active = this.number;
    for (const pane of panes) pane.el.classList.toggle('active', pane === this);
  }

  // ---- Opening

  // Asks first when the disk has changes not saved: true when the pane may take another disk.
  async mayReplace() {
    if (!this.unsaved) return true;
    const dialog = $('dlg-unsaved');
    dialog.querySelector('.unsaved-text').textContent =
      `${this.listing.label} has changes that are not saved. Save them first?`;
    const choice = await ask(dialog);
    if (choice === 'save') return this.save();
    return choice === 'discard';
  }

  // Opens a host file as this pane's disk (asking first about unsaved changes); `handle` is
  // the file's handle where the browser gives one, to save back to.
  async openHostFile(file, handle = null) {
    this.activate();
    if (!(await this.mayReplace())) { answered(); return; }
    const started = performance.now();
    this.started = started;
    say('');
    note('');
    const read = await readHostFile(file, program.mostInput());
    if (read.tooLarge) {
      say(program.tooLarge(file.name, file.size).error);
      answered();
      return;
    }
    if (read.unread) {
      say(program.unread(file.name, read.unread).error);
      answered();
      return;
    }
    this.openBytes(file.name, read.bytes, handle);
    window.dskutilTimings = { open: performance.now() - started };
  }

  openBytes(name, bytes, handle = null) {
    const answer = program.open(this.number, name, bytes);
    if (answer.members) {
      this.offerMembers(answer, handle);
      return;
    }
    if (!answer.error) this.handle = handle;
    this.opened(answer);
  }

  async offerMembers(answer, handle) {
    const list = $('member-list');
    list.replaceChildren(...answer.shown_members.map((shown, i) => new Option(shown, String(i))));
    const dialog = $('dlg-members');
    answered();
    const choice = await ask(dialog);
    if (choice !== 'open') return;
    const opened = program.openMember(this.number, Number(list.value));
    if (!opened.error) this.handle = handle;
    this.opened(opened);
  }

  opened(answer) {
    if (answer.error) {
      say(answer.error);
      answered();
      return;
    }
    note([...(answer.warnings || []), answer.text, answer.notes].filter(Boolean).join('\n'));
    this.file = null;
    this.dir = '';
    this.selected.clear();
    this.focused = null;
    this.view = this.view === 'file' ? null : this.view;
    this.q('.repair-lines').hidden = true;
    resetForms();
    this.show();
    answered();
  }

  // ---- Showing

  show() {
    const listing = program.listing(this.number, this.all);
    if (listing.error) { say(listing.error); return; }
    this.listing = listing;
    const ls = listing.ls;
    const info = listing.info;
    this.q('.empty').hidden = true;
    this.q('.disk').hidden = false;
    this.q('.disk-name').textContent = listing.label;
    this.q('.changed').hidden = !listing.unsaved;
    this.q('.save').disabled = false;
    this.q('.download-as').disabled = false;
    const facts = [
      ['system', ls.system], ['label', ls.label ?? '-'],
      ['free', `${ls.free_kib} K (${ls.free_sectors} sectors), ${ls.free_slots} free slots`],
      ['directory tracks', ls.directory_tracks],
      ['form', ls.form + (ls.container ? `, in ${ls.container}` : '') + (ls.member ? `, member ${ls.member}` : '')],
      ['serial', info.serial ?? '-'], ['bootable', info.bootable ? 'yes' : 'no'],
    ];
    if (ls.odd_tracks && ls.odd_tracks.length) facts.push(['odd tracks', ls.odd_tracks.join(', ')]);
    this.q('.facts').replaceChildren(...facts.map(([term, value]) => {
      const div = document.createElement('div');
      const dt = document.createElement('dt'); dt.textContent = term;
      const dd = document.createElement('dd'); dd.textContent = String(value);
      div.append(dt, dd);
      return div;
    }));
    // The current directory may be gone (removed, or a disk without it).
    if (this.dir && !ls.files.some((f) => isDirectory(f) && f.path === this.dir)) this.dir = '';
    const findings = listing.check.findings.length;
    this.q('.show-check').textContent = findings ? `Check (${findings})` : 'Check';
    this.q('.findings').replaceChildren(...listing.check_lines.map((line, i) => {
      const item = document.createElement('li');
      item.textContent = line;
      if (i < findings) item.className = listing.check.findings[i].severity;
      return item;
    }));
    this.q('.info-text').textContent = listing.info_text;
    this.showCrumbs();
    this.showTable();
    this.showView();
    if (this.view === 'map') {
      // The map, some thousands of elements, is drawn after the listing is on the screen.
      const shown = ++this.shown;
      setTimeout(() => {
        if (shown !== this.shown) return;
        this.showMap();
        window.dskutilTimings = { ...window.dskutilTimings, map: performance.now() - (this.started ?? 0) };
      }, 0);
    }
  }

  showCrumbs() {
    const nav = this.q('.crumbs');
    const parts = this.dir ? this.dir.split('/') : [];
    const crumbs = [['top', '']];
    parts.forEach((part, i) => crumbs.push([part, parts.slice(0, i + 1).join('/')]));
    nav.replaceChildren(...crumbs.flatMap(([text, path], i) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = text;
      if (i === crumbs.length - 1) button.setAttribute('aria-current', 'location');
      button.addEventListener('click', () => this.enter(path));
      if (i === 0) return [button];
      const sep = document.createElement('span');
      sep.className = 'sep';
      sep.textContent = '/';
      sep.setAttribute('aria-hidden', 'true');
      return [sep, button];
    }));
  }

  // The rows of the current directory, in the order asked.
  rows() {
    const listing = this.listing;
    let rows = listing.ls.files.map((file, i) => ({ file, index: listing.indexes[i], cells: cells(file) }))
      .filter((row) => (row.file.directory ?? '') === this.dir);
    if (this.sort) {
      const column = columns.find((c) => c.key === this.sort);
      rows.sort((a, b) => {
        const x = sortValue(a, column), y = sortValue(b, column);
        const order = x < y ? -1 : x > y ? 1 : 0;
        return this.descending ? -order : order;
      });
    }
    return rows;
  }

  showTable() {
    const head = this.q('.files').tHead.rows[0];
    const pick = document.createElement('th');
    pick.className = 'pick';
    pick.scope = 'col';
    const all = document.createElement('input');
    all.type = 'checkbox';
    all.setAttribute('aria-label', 'select every file here');
    pick.append(all);
    const rows = this.rows();
    all.checked = rows.length > 0 && rows.every((row) => this.selected.has(row.index));
    all.addEventListener('change', () => {
      for (const row of rows) {
        if (all.checked) this.selected.add(row.index);
        else this.selected.delete(row.index);
      }
      this.showTable();
    });
    head.replaceChildren(pick, ...columns.map((column) => {
      const th = document.createElement('th');
      th.scope = 'col';
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = column.title;
      button.addEventListener('click', () => {
        this.descending = this.sort === column.key ? !this.descending : false;
        this.sort = column.key;
        this.showTable();
      });
      th.append(button);
      if (this.sort === column.key) th.setAttribute('aria-sort', this.descending ? 'descending' : 'ascending');
      th.className = [column.number ? 'number' : '', column.wide ? 'wide' : ''].join(' ').trim();
      return th;
    }));
    const known = new Set(rows.map((row) => row.index));
    for (const index of this.selected) if (!known.has(index)) this.selected.delete(index);
    if (this.focused != null && !known.has(this.focused)) this.focused = null;
    const focused = this.focused ?? rows[0]?.index;
    this.q('.files').tBodies[0].replaceChildren(...rows.map((row) => this.tableRow(row, row.index === focused)));
    // The summary as ls words it: the last line of its text.
    this.q('.summary').textContent = this.listing.listing.trimEnd().split('\n').at(-1);
    this.showButtons();
  }

  tableRow(row, focused) {
    const tr = document.createElement('tr');
    tr.tabIndex = focused ? 0 : -1;
    tr.dataset.index = row.index;
    tr.draggable = !row.file.erased;
    tr.setAttribute('aria-selected', this.selected.has(row.index) ? 'true' : 'false');
    if (row.file.erased) tr.className = 'erased';
    const pick = document.createElement('td');
    pick.className = 'pick';
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.tabIndex = -1;
    box.checked = this.selected.has(row.index);
    box.setAttribute('aria-label', `select ${row.cells.name}`);
    box.addEventListener('change', () => this.toggle(row.index, box.checked));
    pick.append(box);
    tr.append(pick);
    for (const column of columns) {
      const td = document.createElement('td');
      if (column.key === 'name') {
        const button = document.createElement('button');
        button.type = 'button';
        button.className = 'name';
        button.tabIndex = -1;
        button.textContent = row.cells.name;
        button.addEventListener('click', () => this.activateRow(row));
        td.append(button);
      } else {
        td.textContent = String(row.cells[column.key]);
      }
      td.className = [column.number ? 'number' : '', column.wide ? 'wide' : ''].join(' ').trim();
      tr.append(td);
    }
    tr.addEventListener('focus', () => { this.focused = row.index; this.activate(); });
    tr.addEventListener('keydown', (event) => this.rowKey(event, tr, row));
    tr.addEventListener('dragstart', (event) => {
      if (!this.selected.has(row.index)) { this.selected.clear(); this.selected.add(row.index); this.showTable(); }
      event.dataTransfer.setData('application/x-dskutil-files', JSON.stringify({ pane: this.number }));
      event.dataTransfer.effectAllowed = 'copy';
    });
    return tr;
  }

  rowKey(event, tr, row) {
    if (event.target !== tr) return;
    const move = (to) => {
      if (!to) return;
      event.preventDefault();
      tr.tabIndex = -1;
      to.tabIndex = 0;
      to.focus();
      to.scrollIntoView({ block: 'nearest' });
    };
    switch (event.key) {
      case 'ArrowDown': move(tr.nextElementSibling); break;
      case 'ArrowUp': move(tr.previousElementSibling); break;
      case 'Home': move(tr.parentElement.firstElementChild); break;
      case 'End': move(tr.parentElement.lastElementChild); break;
      case 'Enter': event.preventDefault(); this.activateRow(row); break;
      case ' ': event.preventDefault(); this.toggle(row.index, !this.selected.has(row.index)); break;
      case 'Backspace': if (this.dir) { event.preventDefault(); this.enter(this.dir.split('/').slice(0, -1).join('/')); } break;
      case 'Delete': event.preventDefault(); this.eraseChosen(); break;
      default: break;
    }
  }

  focusRow(index) {
    const tr = this.q(`.files tbody tr[data-index="${index}"]`);
    if (!tr) return;
    for (const other of this.q('.files tbody').rows) other.tabIndex = -1;
    tr.tabIndex = 0;
    tr.focus();
  }

  toggle(index, on) {
    if (on) this.selected.add(index);
    else this.selected.delete(index);
    this.focused = index;
    this.showTable();
    this.focusRow(index);
  }

  // The row's file opened, or its directory entered.
  activateRow(row) {
    this.focused = row.index;
    if (isDirectory(row.file)) {
      this.enter(row.file.path);
      return;
    }
    this.selected.clear();
    this.selected.add(row.index);
    this.showTable();
    this.openEntry(row.index);
    this.focusRow(row.index);
  }

  enter(path) {
    this.dir = path;
    this.selected.clear();
    this.focused = null;
    this.showCrumbs();
    this.showTable();
    this.q('.files tbody tr')?.focus();
    answered();
  }

  // The files chosen for an action: those selected here, or the focused one.
  chosen() {
    const rows = this.listing ? this.rows() : [];
    let picked = rows.filter((row) => this.selected.has(row.index));
    if (!picked.length && this.focused != null) picked = rows.filter((row) => row.index === this.focused);
    if (!picked.length && this.file) picked = rows.filter((row) => row.index === this.file.index);
    return picked;
  }

  showButtons() {
    const picked = this.chosen();
    const live = picked.filter((row) => !row.file.erased);
    const one = picked.length === 1 ? picked[0] : null;
    const set = (name, enabled) => { this.q(`.toolbar .${name}`).disabled = !enabled; };
    set('get', live.length > 0);
    set('copy', live.length > 0 && !!this.other.listing);
    set('rename', !!one && !one.file.erased);
    set('attr', live.length > 0);
    set('erase', live.length > 0);
    set('undelete', !!one && one.file.erased);
    set('rmdir', !!one && isDirectory(one.file));
  }

  showView() {
    for (const [name, view] of [['check', '.check-view'], ['map', '.map-view'], ['info', '.info-view'], ['file', '.file-view']]) {
      this.q(view).hidden = this.view !== name;
      if (name !== 'file') this.q(`.show-${name}`).setAttribute('aria-pressed', this.view === name ? 'true' : 'false');
    }
  }

  switchView(view) {
    this.view = this.view === view ? null : view;
    this.showView();
    if (this.view === 'map') this.showMap();
    answered();
  }

  showMap() {
    // map --svg's picture, made by the program with every name in it escaped for XML and every
    // look given by attributes (the policy allows no style element).
    this.q('.map').innerHTML = program.map(this.number).replace(/^<\?xml[^>]*>\s*/, '');
    const svg = this.q('.map svg');
    if (svg) {
      svg.setAttribute('role', 'img');
      svg.setAttribute('aria-label', `the map of ${this.listing.label}'s sectors`);
    }
  }

  entryOf(index) {
    const i = this.listing.indexes.indexOf(index);
    return i < 0 ? null : this.listing.ls.files[i];
  }

  openEntry(index) {
    const entry = this.entryOf(index);
    if (!entry) return;
    this.view = 'file';
    this.showView();
    const q = (s) => this.q(s);
    q('.file-title').textContent = (entry.path ?? entry.name) + ` (${entry.erased ? 'erased' : entry.type_name})`;
    for (const s of ['.listing', '.screens', '.dump', '.dump-more', '.get-listing', '.get-png1', '.get-png2', '.get-salvage']) q(s).hidden = true;
    q('.file-error').textContent = '';
    q('.file-note').textContent = '';
    // Every field the listing gives of the file, as ls --json names it.
    q('.file-fields').replaceChildren(...Object.entries(entry).flatMap(([field, value]) => {
      const dt = document.createElement('dt'); dt.textContent = field;
      const dd = document.createElement('dd'); dd.textContent = value === null ? '-' : String(value);
      return [dt, dd];
    }));
    const answer = program.file(this.number, index);
    this.file = { index, entry, answer };
    q('.get-bytes').hidden = !!answer.error;
    if (answer.error) {
      // A damaged file: get's words, and what get --salvage keeps of it.
      q('.file-error').textContent = answer.error;
      q('.get-salvage').hidden = false;
      q('.dump').textContent = hexDump(answer.bytes, kDumpShown);
      q('.dump').hidden = answer.bytes.length === 0;
      q('.dump-more').hidden = answer.bytes.length <= kDumpShown;
      answered();
      return;
    }
    if (answer.kind === 'basic') {
      q('.listing').textContent = answer.listing;
      q('.listing').hidden = false;
      q('.get-listing').hidden = false;
      if (answer.listing_error) q('.file-error').textContent = answer.listing_error;
      q('.file-note').textContent = answer.listing_note || '';
    } else if (answer.kind === 'screen') {
      const size = answer.width * answer.height * 3;
      const pixels = answer.bytes.subarray(answer.pixels_at);
      drawFrame(q('.frame1'), answer.width, answer.height, pixels.subarray(0, size));
      drawFrame(q('.frame2'), answer.width, answer.height, pixels.subarray(size, 2 * size));
      q('.frame2-figure').hidden = !answer.flashes;
      q('.screens').hidden = false;
      q('.get-png1').hidden = false;
      q('.get-png2').hidden = !answer.flashes;
      answer.bytes = answer.bytes.subarray(0, answer.pixels_at);
    } else {
      if (answer.screen_error) q('.file-error').textContent = answer.screen_error;
      q('.dump').textContent = hexDump(answer.bytes, kDumpShown);
      q('.dump').hidden = false;
      q('.dump-more').hidden = answer.bytes.length <= kDumpShown;
    }
    answered();
  }

  // ---- Changing

  // After a change: the answer's message, or the disk shown again with the rows it made or
  // changed selected and in view.
  changed(answer, { keepFile = true, focus = true } = {}) {
    answered();
    if (answer.error) {
      say(answer.error);
      return false;
    }
    say('');
    note([answer.text, answer.notes].filter(Boolean).join('\n'));
    const before = new Map((this.listing?.ls.files ?? []).map((file, i) => [this.listing.indexes[i], JSON.stringify(file)]));
    this.show();
    const touched = this.listing.ls.files
      .map((file, i) => [this.listing.indexes[i], file])
      .filter(([index, file]) => before.get(index) !== JSON.stringify(file) && !file.erased)
      .filter(([, file]) => (file.directory ?? '') === this.dir);
    if (touched.length) {
      this.selected = new Set(touched.map(([index]) => index));
      this.focused = touched[0][0];
      this.showTable();
      const row = this.q(`.files tbody tr[data-index="${this.focused}"]`);
      row?.scrollIntoView({ block: 'nearest' });
      if (focus) this.focusRow(this.focused);
    }
    const index = this.file?.index;
    if (keepFile && index != null && this.entryOf(index) && this.view === 'file') this.openEntry(index);
    else if (this.view === 'file') { this.view = null; this.showView(); }
    if (this.view === 'map') this.showMap();
    return true;
  }

  async putFiles(files) {
    if (!files.length) return;
    for (const file of files) {
      const read = await readHostFile(file, program.mostFile());
      program.putFile(file.name, read.bytes ?? null, read.tooLarge ? '' : read.unread);
    }
    const kind = $('put-kind').value;
    const basic = kind === 'basic';
    const code = kind === 'code' || kind === 'number';
    const answer = program.put(this.number, {
      name: $('put-name').value, basic, replace: $('put-replace').checked,
      autorun: basic ? $('put-autorun').value.trim() : '',
      start: code ? $('put-start').value.trim() : '', execute: code ? $('put-exec').value.trim() : '',
      type: kind === 'screen' ? 'screen' : kind === 'number' ? $('put-type').value.trim() : '',
      mode: kind === 'screen' ? $('put-mode').value.trim() : '',
      date: $('put-date').value.trim(), now: clockNow(), dir: this.dir,
    });
    if (answer.error) {
      say(answer.error);
      this.show();
      answered();
      return;
    }
    this.changed(answer, { keepFile: false });
  }

  async copyChosen() {
    const picked = this.chosen().filter((row) => !row.file.erased);
    const to = this.other;
    if (!picked.length || !to.listing) return;
    const answer = program.copy(this.number, to.number, to.dir, picked.map((row) => row.file.path), $('copy-replace').checked);
    to.activate();
    to.changed(answer, { keepFile: false, focus: false });
  }

  async getChosen() {
    const picked = this.chosen().filter((row) => !row.file.erased);
    if (!picked.length) return;
    if (picked.length === 1 && !isDirectory(picked[0].file)) {
      const answer = program.file(this.number, picked[0].index);
      if (answer.error) { say(answer.error); answered(); return; }
      offer(answer.host_name, answer.kind === 'screen' ? answer.bytes.subarray(0, answer.pixels_at) : answer.bytes);
      answered();
      return;
    }
    const answer = program.getZip(this.number, picked.map((row) => row.file.path));
    if (answer.error) { say(answer.error); answered(); return; }
    note(answer.notes || '');
    offer(`${baseName(this.listing.ls.image)}-files.zip`, answer.bytes);
    answered();
  }

  async eraseChosen() {
    const picked = this.chosen().filter((row) => !row.file.erased);
    if (!picked.length) return;
    const dialog = $('dlg-erase');
    dialog.querySelector('.which').textContent = picked.map((row) => row.cells.name).join('\n');
    $('erase-force').checked = false;
    if ((await ask(dialog)) !== 'erase') { answered(); return; }
    const force = $('erase-force').checked;
    const answer = picked.length === 1
      ? program.erase(this.number, picked[0].index, force)
      : program.erase(this.number, -1, force, picked.map((row) => row.file.path));
    this.changed(answer, { keepFile: this.all });
  }

  async save() {
    const answer = program.download(this.number, true);
    if (answer.error) { say(answer.error); answered(); return false; }
    if (this.handle?.createWritable) {
      try {
        const writable = await this.handle.createWritable();
        await writable.write(answer.bytes);
        await writable.close();
        program.saved(this.number);
        note(`saved to ${this.handle.name ?? answer.text}`);
        this.show();
        answered();
        return true;
      } catch (error) {
        // Written back it could not be: it is downloaded instead.
        note(`${answer.text}: cannot write back (${error.message}); downloaded instead`);
      }
    }
    program.saved(this.number);
    offer(hostName(answer.text.split('/').pop()), answer.bytes);
    this.show();
    answered();
    return true;
  }

  // ---- Wiring

  wire() {
    const on = (selector, work) => this.q(selector).addEventListener('click', () => { this.activate(); work(); });
    this.el.addEventListener('focusin', () => this.activate());
    this.q('.open-file').addEventListener('change', (event) => {
      const file = event.target.files[0];
      event.target.value = '';
      if (file) this.openHostFile(file);
    });
    on('.open', async () => {
      if (window.showOpenFilePicker) {
        try {
          const [handle] = await window.showOpenFilePicker({ multiple: false });
          await this.openHostFile(await handle.getFile(), handle);
        } catch (error) {
          if (error.name !== 'AbortError') say(`cannot open the file: ${error.message}`);
        }
        return;
      }
      this.q('.open-file').click();
    });
    on('.new', () => newDisk(this));
    on('.pack', () => packDisk(this));
    on('.save', () => this.save());
    on('.download-as', () => downloadAs(this));
    on('.put', () => putDialog(this));
    on('.mkdir', () => mkdirDialog(this));
    on('.get', () => this.getChosen());
    on('.copy', () => this.copyChosen());
    on('.rename', () => renameDialog(this));
    on('.attr', () => attrDialog(this));
    on('.erase', () => this.eraseChosen());
    on('.undelete', () => {
      const [row] = this.chosen();
      if (row) this.changed(program.undelete(this.number, row.index));
    });
    on('.rmdir', () => {
      const [row] = this.chosen();
      if (row) this.changed(program.rmdir(this.number, row.index, false), { keepFile: false });
    });
    on('.label', () => labelDialog(this));
    on('.show-check', () => this.switchView('check'));
    on('.show-map', () => this.switchView('map'));
    on('.show-info', () => this.switchView('info'));
    on('.unpack', () => {
      const folder = baseName(this.listing.ls.image);
      const answer = program.unpack(this.number, folder);
      if (answer.error) { say(answer.error); answered(); return; }
      note(answer.notes || '');
      offer(`${folder}.zip`, answer.bytes);
      answered();
    });
    on('.repair', () => {
      const answer = program.repair(this.number);
      if (answer.error) { say(answer.error); answered(); return; }
      this.q('.repair-lines').textContent = answer.text;
      this.q('.repair-lines').hidden = false;
      this.view = 'check';
      this.show();
      answered();
    });
    this.q('.show-erased').addEventListener('change', (event) => { this.all = event.target.checked; this.show(); });
    on('.get-bytes', () => { const f = this.file; if (f && !f.answer.error) offer(f.answer.host_name, f.answer.bytes); });
    on('.get-salvage', () => {
      const f = this.file;
      note(f.answer.salvage);
      offer(f.answer.host_name, f.answer.bytes);
    });
    on('.get-listing', () => offer(this.file.answer.host_name + '.bas', encoder.encode(this.file.answer.listing)));
    for (const [name, second] of [['.get-png1', false], ['.get-png2', true]]) {
      on(name, () => {
        const answer = program.png(this.number, this.file.index, second);
        if (answer.error) { say(answer.error); return; }
        offer(this.file.answer.host_name + (second ? '-2' : '') + '.png', answer.bytes);
      });
    }
    on('.dump-more', () => {
      this.q('.dump').textContent = hexDump(this.file.answer.bytes, Infinity);
      this.q('.dump-more').hidden = true;
    });
    // Drops: files of the other pane are copied here; host files on the table are added to the
    // current directory; a disk anywhere else on the pane opens in it; a folder is packed.
    this.el.addEventListener('dragover', (event) => {
      event.preventDefault();
      this.el.classList.add('dropping');
    });
    this.el.addEventListener('dragleave', () => this.el.classList.remove('dropping'));
    this.el.addEventListener('drop', (event) => {
      event.preventDefault();
      event.stopPropagation();
      this.el.classList.remove('dropping');
      this.dropped(event);
    });
  }

  dropped(event) {
    this.activate();
    const transfer = event.dataTransfer;
    if (!transfer) return;
    const inner = transfer.getData('application/x-dskutil-files');
    if (inner) {
      const from = panes[JSON.parse(inner).pane];
      if (from && from !== this) from.copyChosen();
      return;
    }
    const items = Array.from(transfer.items || []).filter((item) => item.kind === 'file');
    const entries = items.map((item) => item.webkitGetAsEntry?.() ?? null);
    // The handle must be asked for while the drop is being handled.
    const handles = items.map((item) => item.getAsFileSystemHandle?.() ?? null);
    const files = Array.from(transfer.files || []);
    if (entries[0]?.isDirectory) { packEntry(this, entries[0]); return; }
    if (!files.length) return;
    if (this.listing && this.q('.drop-files').contains(event.target)) {
      this.putFiles(files);
      return;
    }
    Promise.resolve(handles[0]).catch(() => null).then((handle) =>
      this.openHostFile(files[0], handle && handle.kind === 'file' ? handle : null));
  }

  // The pane emptied (its program stopped).
  clear() {
    this.listing = null;
    this.file = null;
    this.q('.disk').hidden = true;
    this.q('.empty').hidden = false;
    this.q('.disk-name').textContent = 'No disk';
    this.q('.changed').hidden = true;
  }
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

// The forms that belong to one disk start afresh with another.
function resetForms() {
  for (const id of ['put-name', 'put-start', 'put-exec', 'put-mode', 'put-type', 'put-autorun', 'put-date', 'rename-to', 'mkdir-name'])
    $(id).value = '';
  $('put-files').value = '';
  $('put-replace').checked = false;
}

// ---- The dialogs, each for the pane that asked.

function showPutFields() {
  const kind = $('put-kind').value;
  for (const label of document.querySelectorAll('#put-form label[class^="for-"], #put-form label[class*=" for-"]'))
    label.hidden = !label.classList.contains(`for-${kind}`);
}

async function putDialog(pane) {
  const dialog = $('dlg-put');
  dialog.querySelector('.into').textContent = `into ${pane.listing.label}, ${pane.dir ? `directory ${pane.dir}` : 'the top directory'}`;
  showPutFields();
  if ((await ask(dialog)) !== 'put') { answered(); return; }
  await pane.putFiles(Array.from($('put-files').files));
  $('put-files').value = '';
}

async function mkdirDialog(pane) {
  const dialog = $('dlg-mkdir');
  dialog.querySelector('.into').textContent = `in ${pane.dir ? `directory ${pane.dir}` : 'the top directory'}`;
  $('mkdir-name').value = '';
  if ((await ask(dialog)) !== 'make') { answered(); return; }
  const name = $('mkdir-name').value;
  pane.changed(program.mkdir(pane.number, pane.dir ? `${pane.dir}/${name}` : name), { keepFile: false });
}

async function renameDialog(pane) {
  const [row] = pane.chosen();
  if (!row) return;
  $('rename-to').value = row.file.name;
  if ((await ask($('dlg-rename'))) !== 'rename') { answered(); return; }
  pane.changed(program.rename(pane.number, row.index, $('rename-to').value));
}

async function attrDialog(pane) {
  const picked = pane.chosen().filter((row) => !row.file.erased);
  if (!picked.length) return;
  const dialog = $('dlg-attr');
  dialog.querySelector('.which').textContent = picked.map((row) => row.cells.name).join('\n');
  $('flag-hidden').checked = picked.every((row) => row.file.hidden);
  $('flag-protected').checked = picked.every((row) => row.file.protected);
  if ((await ask(dialog)) !== 'set') { answered(); return; }
  const hidden = $('flag-hidden').checked ? 1 : 0, protect = $('flag-protected').checked ? 1 : 0;
  pane.changed(picked.length === 1
    ? program.flags(pane.number, picked[0].index, hidden, protect)
    : program.flags(pane.number, -1, hidden, protect, picked.map((row) => row.file.path)));
}

async function labelDialog(pane) {
  $('label-text').value = pane.listing.ls.label ?? '';
  $('label-clear').checked = false;
  if ((await ask($('dlg-label'))) !== 'set') { answered(); return; }
  pane.changed(program.label(pane.number, $('label-text').value, $('label-clear').checked));
}

async function newDisk(pane) {
  if (!(await pane.mayReplace())) { answered(); return; }
  if ((await ask($('dlg-new'))) !== 'make') { answered(); return; }
  say('');
  const system = $('new-system').value;
  const tracks = system === 'masterdos' ? Number($('new-tracks').value) : 0;
  const answer = program.newDisk(pane.number, $('new-name').value, system === 'samdos', tracks,
    system === 'masterdos' ? $('new-label').value : '');
  if (answer.error) { say(answer.error); answered(); return; }
  pane.handle = null;
  pane.opened({ name: $('new-name').value });
}

async function downloadAs(pane) {
  $('download-name').value = baseName(pane.listing.ls.image);
  if ((await ask($('dlg-download'))) !== 'download') { answered(); return; }
  // An option's value is the name's ending, and the layout after a space where the ending does
  // not say it (the older DSK).
  const [ending, layout = ''] = $('download-form').value.split(' ');
  const answer = program.download(pane.number, false, $('download-name').value.trim() + ending,
    $('download-lossy').checked, layout);
  if (answer.error) { say(answer.error); answered(); return; }
  offer(hostName(answer.text.split('/').pop()), answer.bytes);
  answered();
}

// Packs the files of a folder (each with its path below the folder) into a new disk in the pane.
async function packFiles(pane, name, files) {
  for (const { path, file } of files) {
    const read = await readHostFile(file, program.mostFile());
    program.packFile(path, read.bytes ?? null, read.tooLarge ? '' : read.unread, file.size);
  }
  pane.handle = null;
  pane.opened(program.pack(pane.number, name));
}

async function packDisk(pane) {
  if (!(await pane.mayReplace())) { answered(); return; }
  $('pack-folder').value = '';
  $('pack-zip').value = '';
  if ((await ask($('dlg-pack'))) !== 'pack') { answered(); return; }
  const name = $('pack-name').value.trim();
  const zip = $('pack-zip').files[0];
  if (zip) {
    const read = await readHostFile(zip, program.mostInput());
    if (!read.bytes) { say(read.tooLarge ? program.tooLarge(zip.name, zip.size).error : program.unread(zip.name, read.unread).error); answered(); return; }
    const given = program.packZip(zip.name, read.bytes);
    if (given.error) { say(given.error); answered(); return; }
    pane.handle = null;
    pane.opened(program.pack(pane.number, name));
    return;
  }
  // A chosen folder's files carry their paths from the folder's own name on.
  const files = Array.from($('pack-folder').files, (file) => ({
    path: file.webkitRelativePath.split('/').slice(1).join('/') || file.name, file,
  }));
  await packFiles(pane, name, files);
}

// A folder dropped on a pane: its tree read, then packed into a new disk named after it.
async function packEntry(pane, entry) {
  if (!(await pane.mayReplace())) { answered(); return; }
  const files = [];
  const walk = async (folder, prefix) => {
    const reader = folder.createReader();
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (!batch.length) break;
      for (const each of batch) {
        const path = prefix ? `${prefix}/${each.name}` : each.name;
        if (each.isDirectory) await walk(each, path);
        else files.push({ path, file: await new Promise((resolve, reject) => each.file(resolve, reject)) });
      }
    }
  };
  try {
    await walk(entry, '');
  } catch (error) {
    say(program.unread(entry.name, error.message).error);
    answered();
    return;
  }
  await packFiles(pane, `${entry.name}.mgt`, files);
}

// ---- Opening from a link: #open=PATH opens a disk of this site's own.

async function openFromLink() {
  const match = /^#open=(.+)$/.exec(location.hash);
  if (!match) return;
  let path = match[1];
  try { path = decodeURIComponent(path); } catch { /* as it is */ }
  let url;
  try {
    url = new URL(path, location.href);
  } catch {
    say(`${path}: not an address`);
    answered();
    return;
  }
  if (url.origin !== location.origin) {
    say(`${path}: another site's address; this page opens disks of its own site only`);
    answered();
    return;
  }
  const name = decodeURIComponent(url.pathname.split('/').pop() || 'disk');
  const pane = panes[0];
  if (!(await pane.mayReplace())) { answered(); return; }
  try {
    const response = await fetch(url, { credentials: 'same-origin' });
    if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
    const most = program.mostInput();
    const length = Number(response.headers.get('content-length') || 0);
    if (length > most) { say(program.tooLarge(name, length).error); answered(); return; }
    // Read as it comes, and stopped past the most the page opens.
    const reader = response.body.getReader();
    const parts = [];
    let total = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > most) { reader.cancel(); say(program.tooLarge(name, total).error); answered(); return; }
      parts.push(value);
    }
    const bytes = new Uint8Array(total);
    let at = 0;
    for (const part of parts) { bytes.set(part, at); at += part.length; }
    pane.activate();
    pane.openBytes(name, bytes);
  } catch (error) {
    say(program.unread(path, error.message).error);
    answered();
  }
}

function wire() {
  const template = $('pane-template');
  for (const number of [0, 1]) {
    const element = template.content.firstElementChild.cloneNode(true);
    element.id = `pane-${number}`;
    element.setAttribute('aria-label', number === 0 ? 'first disk' : 'second disk');
    $('panes').append(element);
    panes.push(new Pane(number, element));
  }
  panes[0].activate();
  $('put-kind').addEventListener('change', showPutFields);
  // A drop outside the panes goes to the pane in use.
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    panes[state.active].dropped(event);
  });
  window.addEventListener('beforeunload', (event) => {
    if (panes.some((pane) => pane.unsaved)) event.preventDefault();
  });
  window.addEventListener('hashchange', openFromLink);
}

async function start() {
  try {
    program = await loadProgram();
  } catch (error) {
    say(`the page's program cannot be loaded: ${error.message}`);
    return;
  }
  program.onStop = () => { for (const pane of panes) pane.clear(); };
  wire();
  // Kept for use offline: the site's own files, by the service worker.
  navigator.serviceWorker?.register('sw.js').catch(() => {});
  document.body.dataset.ready = 'yes';
  await openFromLink();
}

if (typeof document !== 'undefined') start();
