// Where the bytes of a WebAssembly module go: its sections, then its functions by size, grouped
// by the library that defines them. Function names come from the module's name section (link
// with --profiling-funcs: names kept, code optimised as in the release build) or from an emcc
// --emit-symbol-map file; libraries from the static archives of a build folder (llvm-nm).
//
//   node bench/web/wasm_sizes.mjs MODULE.wasm [--symbols MAP] [--build BUILD_DIR] [--top N]
//        [--group lib|ns] [--match REGEX] [--data] [--json]
//   node bench/web/wasm_sizes.mjs --diff OLD.wasm NEW.wasm [--top N]   per function, biggest change first
//
// Sizes are raw bytes of each function's body; "gzip" of a group is its bodies concatenated and
// compressed, which is about what the group adds to the compressed download.
import { readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

function reader(buf) {
  let pos = 0;
  const r = {
    get pos() { return pos; },
    set pos(p) { pos = p; },
    byte: () => buf[pos++],
    u32() {
      let result = 0, shift = 0, b;
      do { b = buf[pos++]; result += (b & 0x7f) * 2 ** shift; shift += 7; } while (b & 0x80);
      return result;
    },
    name() { const n = r.u32(); const s = buf.toString('utf8', pos, pos + n); pos += n; return s; },
  };
  return r;
}

export function parseModule(buf) {
  if (buf.readUInt32LE(0) !== 0x6d736100) throw new Error('not a WebAssembly module');
  const r = reader(buf);
  r.pos = 8;
  const sections = [];
  let importedFunctions = 0;
  const bodies = [];   // { index, start, end }
  const names = new Map();
  const data = [];
  const SECTION = ['custom', 'type', 'import', 'function', 'table', 'memory', 'global', 'export', 'start', 'element', 'code', 'data', 'datacount', 'tag'];
  while (r.pos < buf.length) {
    const id = r.byte();
    const size = r.u32();
    const start = r.pos;
    const end = start + size;
    let label = SECTION[id] ?? `section ${id}`;
    if (id === 0) {
      const name = r.name();
      label = `custom "${name}"`;
      if (name === 'name') {
        while (r.pos < end) {
          const sub = r.byte();
          const subSize = r.u32();
          const subEnd = r.pos + subSize;
          if (sub === 1) {
            const n = r.u32();
            for (let i = 0; i < n; i++) { const index = r.u32(); names.set(index, r.name()); }
          }
          r.pos = subEnd;
        }
      }
    } else if (id === 2) {
      const n = r.u32();
      for (let i = 0; i < n; i++) {
        r.name(); r.name();
        const kind = r.byte();
        if (kind === 0) { r.u32(); importedFunctions++; }
        else if (kind === 1) { r.byte(); const flags = r.u32(); r.u32(); if (flags & 1) r.u32(); }
        else if (kind === 2) { const flags = r.u32(); r.u32(); if (flags & 1) r.u32(); }
        else if (kind === 3) { r.byte(); r.byte(); }
        else if (kind === 4) { r.byte(); r.u32(); }
      }
    } else if (id === 10) {
      const n = r.u32();
      for (let i = 0; i < n; i++) {
        const bodySize = r.u32();
        bodies.push({ index: importedFunctions + i, start: r.pos, end: r.pos + bodySize });
        r.pos += bodySize;
      }
    } else if (id === 11) {
      const n = r.u32();
      for (let i = 0; i < n; i++) {
        const flags = r.u32();
        if (flags === 2) r.u32();
        if (flags !== 1) { while (buf[r.pos] !== 0x0b) r.pos++; r.pos++; }  // the offset expression
        const len = r.u32();
        data.push({ start: r.pos, size: len });
        r.pos += len;
      }
    }
    sections.push({ label, size: end - start });
    r.pos = end;
  }
  return { sections, bodies, names, data, importedFunctions };
}

function readSymbolMap(file) {
  const names = new Map();
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    const at = line.indexOf(':');
    if (at > 0) names.set(Number(line.slice(0, at)), line.slice(at + 1));
  }
  return names;
}

function demangle(list) {
  const out = spawnSync('llvm-cxxfilt', [], { input: list.join('\n'), maxBuffer: 1 << 28 });
  if (out.status !== 0) return list;
  const lines = out.stdout.toString().split('\n');
  return list.map((n, i) => lines[i] || n);
}

// Which archive of the build defines each function: the archives the game links (build.ninja's
// link line of site/slipangle.js), read with llvm-nm (names demangled, as in the name section).
function librariesOf(build) {
  const ninja = readFileSync(path.join(build, 'build.ninja'), 'utf8');
  const at = ninja.indexOf('build site/slipangle.js:');
  const line = at >= 0 ? ninja.slice(at).match(/\n  LINK_LIBRARIES = (.*)/) : null;
  if (!line) throw new Error(`no link line of site/slipangle.js in ${build}/build.ninja`);
  const owner = new Map();
  for (const a of new Set(line[1].split(/\s+/).filter((x) => x.endsWith('.a')))) {
    const lib = path.basename(a).replace(/^libslipangle_/, '').replace(/\.a$/, '');
    const nm = spawnSync('llvm-nm', ['--defined-only', '-j', '-C', path.join(build, a)], { maxBuffer: 1 << 28 });
    for (const s of nm.stdout.toString().split('\n')) if (s && !s.endsWith(':') && !owner.has(s)) owner.set(s, lib);
  }
  return owner;
}

function namespaceOf(name) {
  // The first two qualifiers of the function's own name, ignoring return types and templates.
  let depth = 0, head = '';
  for (const ch of name) {
    if (ch === '<') depth++;
    else if (ch === '>') depth--;
    else if (depth === 0) { if (ch === '(') break; head += ch; }
  }
  const parts = head.trim().split(' ').pop().split('::');
  if (parts.length <= 1) return '(global)';
  return parts.slice(0, Math.min(2, parts.length - 1)).join('::');
}

function functionSizes(file, symbols) {
  const buf = readFileSync(file);
  const m = parseModule(buf);
  const names = symbols ? readSymbolMap(symbols) : m.names;
  const raw = m.bodies.map((b) => names.get(b.index) ?? `function ${b.index}`);
  const pretty = demangle(raw);
  return {
    buf, m,
    funcs: m.bodies.map((b, i) => ({ name: pretty[i], mangled: raw[i], size: b.end - b.start, bytes: buf.subarray(b.start, b.end) })),
  };
}

function main() {
const args = process.argv.slice(2);
const opt = (flag, fallback) => { const i = args.indexOf(flag); return i >= 0 ? args[i + 1] : fallback; };
const top = Number(opt('--top', 40));
const kb = (n) => (n / 1000).toFixed(1).padStart(8);

if (args[0] === '--diff') {
  const [a, b] = [functionSizes(args[1]), functionSizes(args[2])];
  const size = (list) => { const m = new Map(); for (const f of list.funcs) m.set(f.name, (m.get(f.name) ?? 0) + f.size); return m; };
  const [sa, sb] = [size(a), size(b)];
  const all = new Set([...sa.keys(), ...sb.keys()]);
  const rows = [...all].map((n) => ({ n, d: (sb.get(n) ?? 0) - (sa.get(n) ?? 0), a: sa.get(n) ?? 0, b: sb.get(n) ?? 0 }))
    .filter((r) => r.d !== 0).sort((x, y) => Math.abs(y.d) - Math.abs(x.d));
  const total = (l) => l.funcs.reduce((s, f) => s + f.size, 0);
  console.log(`code: ${total(a)} -> ${total(b)} bytes (${total(b) - total(a)}); module gzip ${gzipSync(a.buf, { level: 9 }).length} -> ${gzipSync(b.buf, { level: 9 }).length}`);
  for (const r of rows.slice(0, top)) console.log(`${String(r.d).padStart(8)} ${String(r.a).padStart(7)} -> ${String(r.b).padStart(7)}  ${r.n.slice(0, 150)}`);
  return;
}

const file = args.find((x, i) => !x.startsWith('--') && !['--symbols', '--build', '--top', '--group', '--match'].includes(args[i - 1]));
if (!file) {
  console.error('usage: node wasm_sizes.mjs MODULE.wasm [--symbols MAP] [--build DIR] [--top N] [--group lib|ns] [--match RE] [--json]');
  process.exit(2);
}
const { buf, m, funcs } = functionSizes(file, opt('--symbols'));
const match = opt('--match') ? new RegExp(opt('--match')) : null;
const build = opt('--build');
const owners = build ? librariesOf(build) : null;
const groupBy = opt('--group', build ? 'lib' : 'ns');
const groupOf = (f) => {
  if (groupBy === 'lib' && owners) return owners.get(f.name) ?? owners.get(f.name.replace(/^[^(]* (?=[^ (]+\()/, '')) ?? (/^(std::|__|_|[a-z_0-9]+$)/.test(f.name) ? 'system (libc, libc++, runtime)' : 'unknown');
  return namespaceOf(f.name);
};
const groups = new Map();
for (const f of funcs) {
  if (match && !match.test(f.name)) continue;
  const g = groupOf(f);
  const e = groups.get(g) ?? { size: 0, count: 0, parts: [] };
  e.size += f.size; e.count++; e.parts.push(f.bytes);
  groups.set(g, e);
}
const dataBytes = m.data.reduce((s, d) => s + d.size, 0);
if (args.includes('--json')) {
  console.log(JSON.stringify({ sections: m.sections, data: dataBytes,
    groups: Object.fromEntries([...groups].map(([g, e]) => [g, { size: e.size, count: e.count }])) }));
  return;
}
console.log(`module ${buf.length} bytes, gzip -9 ${gzipSync(buf, { level: 9 }).length}`);
console.log('\nsections (raw KB, gzip KB)');
const offsets = [];
{ // each section's bytes for its own gzip figure
  const r = reader(buf); r.pos = 8;
  while (r.pos < buf.length) { r.byte(); const size = r.u32(); offsets.push([r.pos, r.pos + size]); r.pos += size; }
}
m.sections.forEach((s, i) => console.log(`  ${s.label.padEnd(28)}${kb(s.size)}${kb(gzipSync(buf.subarray(...offsets[i]), { level: 9 }).length)}`));
console.log(`  data segments: ${m.data.length}, ${dataBytes} bytes; largest: ${m.data.map((d) => d.size).sort((a, b) => b - a).slice(0, 5).join(', ')}`);
console.log(`\nfunctions by ${groupBy === 'lib' ? 'library' : 'namespace'} (count, raw KB, gzip KB of the group alone)`);
for (const [g, e] of [...groups].sort((x, y) => y[1].size - x[1].size)) {
  console.log(`  ${g.padEnd(36)}${String(e.count).padStart(6)}${kb(e.size)}${kb(gzipSync(Buffer.concat(e.parts), { level: 9 }).length)}`);
}
console.log(`\nlargest functions (bytes)`);
for (const f of funcs.filter((f) => !match || match.test(f.name)).sort((a, b) => b.size - a.size).slice(0, top)) {
  console.log(`  ${String(f.size).padStart(7)}  ${owners ? (groupOf(f) + ' ').padEnd(12) : ''}${f.name.slice(0, 140)}`);
}
if (args.includes('--data')) {
  console.log('\nlargest data segments (bytes, gzip, first printable text)');
  for (const d of [...m.data].sort((a, b) => b.size - a.size).slice(0, top)) {
    const bytes = buf.subarray(d.start, d.start + d.size);
    const text = bytes.toString('latin1').replace(/[^\x20-\x7e]+/g, ' ').replace(/ +/g, ' ').slice(0, 100);
    console.log(`  ${String(d.size).padStart(7)}${String(gzipSync(bytes, { level: 9 }).length).padStart(7)}  ${text}`);
  }
}
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
