// Cuts a TrueType font down to the characters the game can draw, so the download carries a few
// hundred glyphs instead of several thousand.
//
//   node web/tools/subset_font.mjs IN.ttf OUT.ttf RANGES
//
// RANGES is a comma-separated list of code points or FIRST-LAST ranges, decimal or 0x-hex
// (for example "32-126,160-255,0x2013").
//
// The glyph numbering is kept as it is: the kerning tables (kern, GPOS) refer to glyphs by
// number, and rewriting GPOS is far more work than the few bytes it would save. Glyphs the
// game cannot reach are emptied instead (their outlines dropped, their loca entries pointing at
// zero bytes), the character map is rebuilt with only the wanted characters, and the tables the
// game's rasteriser never reads (hinting, names, glyph names, substitutions) are left out. A
// wanted glyph keeps its exact outline, advance and kerning, so what is drawn does not change
// by a single pixel.
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// What the rasteriser reads. maxp gives the glyph count; GPOS and kern the pair kerning.
const KEEP = ['cmap', 'glyf', 'head', 'hhea', 'hmtx', 'loca', 'maxp', 'kern', 'GPOS'];

export function parseRanges(text) {
  const cps = new Set();
  for (const part of text.split(',').map((p) => p.trim()).filter(Boolean)) {
    const [a, b = a] = part.split('-').map((n) => Number(n));
    if (!Number.isInteger(a) || !Number.isInteger(b) || a < 0 || b > 0x10ffff || b < a)
      throw new Error(`subset_font: bad range "${part}"`);
    for (let c = a; c <= b; ++c) cps.add(c);
  }
  return [...cps].sort((x, y) => x - y);
}

function readTables(font) {
  const count = font.readUInt16BE(4);
  const tables = {};
  for (let i = 0; i < count; ++i) {
    const at = 12 + 16 * i;
    const tag = font.toString('latin1', at, at + 4);
    const offset = font.readUInt32BE(at + 8);
    const length = font.readUInt32BE(at + 12);
    if (offset + length > font.length) throw new Error(`subset_font: table ${tag} runs past the end of the file`);
    tables[tag] = font.subarray(offset, offset + length);
  }
  for (const tag of ['cmap', 'glyf', 'head', 'hhea', 'hmtx', 'loca', 'maxp'])
    if (!tables[tag]) throw new Error(`subset_font: the font has no ${tag} table`);
  return tables;
}

// Glyph number of each wanted code point, read from the font's own character map (format 4 for
// the basic plane, 12 when present).
function mapCharacters(cmap, cps) {
  const count = cmap.readUInt16BE(2);
  let best = null;
  for (let i = 0; i < count; ++i) {
    const platform = cmap.readUInt16BE(4 + 8 * i);
    const encoding = cmap.readUInt16BE(6 + 8 * i);
    const offset = cmap.readUInt32BE(8 + 8 * i);
    const format = cmap.readUInt16BE(offset);
    const unicode = platform === 0 || (platform === 3 && (encoding === 1 || encoding === 10));
    if (!unicode || (format !== 4 && format !== 12)) continue;
    if (!best || format > best.format) best = { format, offset };
  }
  if (!best) throw new Error('subset_font: no Unicode character map');
  const t = cmap.subarray(best.offset);
  const lookup = (cp) => {
    if (best.format === 12) {
      const groups = t.readUInt32BE(12);
      for (let g = 0; g < groups; ++g) {
        const start = t.readUInt32BE(16 + 12 * g);
        const end = t.readUInt32BE(20 + 12 * g);
        if (cp >= start && cp <= end) return t.readUInt32BE(24 + 12 * g) + (cp - start);
      }
      return 0;
    }
    if (cp > 0xffff) return 0;
    const segX2 = t.readUInt16BE(6);
    const ends = 14, starts = 16 + segX2, deltas = starts + segX2, ranges = deltas + segX2;
    for (let s = 0; s < segX2 / 2; ++s) {
      const end = t.readUInt16BE(ends + 2 * s);
      if (cp > end) continue;
      const start = t.readUInt16BE(starts + 2 * s);
      if (cp < start) return 0;
      const delta = t.readInt16BE(deltas + 2 * s);
      const rangeOffset = t.readUInt16BE(ranges + 2 * s);
      if (rangeOffset === 0) return (cp + delta) & 0xffff;
      const g = t.readUInt16BE(ranges + 2 * s + rangeOffset + 2 * (cp - start));
      return g === 0 ? 0 : (g + delta) & 0xffff;
    }
    return 0;
  };
  const map = new Map();
  for (const cp of cps) {
    const g = lookup(cp);
    if (g) map.set(cp, g);
  }
  return map;
}

function glyphSpans(loca, longOffsets, numGlyphs) {
  const at = (i) => (longOffsets ? loca.readUInt32BE(4 * i) : 2 * loca.readUInt16BE(2 * i));
  const spans = [];
  for (let g = 0; g < numGlyphs; ++g) spans.push([at(g), at(g + 1)]);
  return spans;
}

// Component glyphs of a composite glyph (accented letters are built from their base letter and
// the accent).
function components(glyph) {
  if (glyph.length < 10 || glyph.readInt16BE(0) >= 0) return [];
  const out = [];
  let at = 10;
  for (;;) {
    const flags = glyph.readUInt16BE(at);
    out.push(glyph.readUInt16BE(at + 2));
    at += 4 + (flags & 0x0001 ? 4 : 2);
    if (flags & 0x0008) at += 2;
    else if (flags & 0x0040) at += 4;
    else if (flags & 0x0080) at += 8;
    if (!(flags & 0x0020)) break;
  }
  return out;
}

// A format 4 character map (one Unicode subtable) for the kept characters of the basic plane.
function buildCmap(map) {
  const pairs = [...map.entries()].filter(([cp]) => cp <= 0xffff).sort((a, b) => a[0] - b[0]);
  const segs = [];
  for (const [cp, g] of pairs) {
    const last = segs[segs.length - 1];
    if (last && cp === last.end + 1 && g - cp === last.delta) last.end = cp;
    else segs.push({ start: cp, end: cp, delta: g - cp });
  }
  segs.push({ start: 0xffff, end: 0xffff, delta: 1 });
  const n = segs.length;
  const sub = Buffer.alloc(16 + 8 * n);
  let p2 = 1, log = 0;
  while (p2 * 2 <= n) { p2 *= 2; ++log; }
  sub.writeUInt16BE(4, 0);
  sub.writeUInt16BE(sub.length, 2);
  sub.writeUInt16BE(0, 4);
  sub.writeUInt16BE(2 * n, 6);
  sub.writeUInt16BE(2 * p2, 8);
  sub.writeUInt16BE(log, 10);
  sub.writeUInt16BE(2 * n - 2 * p2, 12);
  segs.forEach((s, i) => {
    sub.writeUInt16BE(s.end, 14 + 2 * i);
    sub.writeUInt16BE(s.start, 16 + 2 * n + 2 * i);
    sub.writeUInt16BE((s.delta + 0x10000) & 0xffff, 16 + 4 * n + 2 * i);
    sub.writeUInt16BE(0, 16 + 6 * n + 2 * i);
  });
  const head = Buffer.alloc(12);
  head.writeUInt16BE(0, 0);
  head.writeUInt16BE(1, 2);
  head.writeUInt16BE(3, 4);  // Windows, Unicode BMP
  head.writeUInt16BE(1, 6);
  head.writeUInt32BE(12, 8);
  return Buffer.concat([head, sub]);
}

// Pairs of the classic kern table whose glyphs both survive (format 0 subtables only; others are
// kept as they are).
function pruneKern(kern, kept) {
  if (kern.readUInt16BE(0) !== 0) return kern;
  const count = kern.readUInt16BE(2);
  const parts = [kern.subarray(0, 4)];
  let at = 4;
  for (let i = 0; i < count; ++i) {
    const length = kern.readUInt16BE(at + 2);
    const format = kern.readUInt16BE(at + 4) >> 8;
    const sub = kern.subarray(at, at + length);
    at += length;
    if (format !== 0) { parts.push(sub); continue; }
    const n = sub.readUInt16BE(6);
    const keptPairs = [];
    for (let k = 0; k < n; ++k) {
      const o = 14 + 6 * k;
      if (kept.has(sub.readUInt16BE(o)) && kept.has(sub.readUInt16BE(o + 2))) keptPairs.push(sub.subarray(o, o + 6));
    }
    const m = keptPairs.length;
    let p2 = 1, log = 0;
    while (p2 * 2 <= m) { p2 *= 2; ++log; }
    const header = Buffer.alloc(14);
    header.writeUInt16BE(sub.readUInt16BE(0), 0);
    header.writeUInt16BE(14 + 6 * m, 2);
    header.writeUInt16BE(sub.readUInt16BE(4), 4);
    header.writeUInt16BE(m, 6);
    header.writeUInt16BE(6 * p2, 8);
    header.writeUInt16BE(log, 10);
    header.writeUInt16BE(6 * (m - p2), 12);
    parts.push(header, ...keptPairs);
  }
  return Buffer.concat(parts);
}

function checksum(buf) {
  let sum = 0;
  for (let i = 0; i < buf.length; i += 4) {
    const word = ((buf[i] << 24) | ((buf[i + 1] || 0) << 16) | ((buf[i + 2] || 0) << 8) | (buf[i + 3] || 0)) >>> 0;
    sum = (sum + word) >>> 0;
  }
  return sum;
}

export function subsetFont(font, cps) {
  const tables = readTables(font);
  const longOffsets = tables.head.readInt16BE(50) === 1;
  const numGlyphs = tables.maxp.readUInt16BE(4);
  const map = mapCharacters(tables.cmap, cps);
  const spans = glyphSpans(tables.loca, longOffsets, numGlyphs);

  // Glyph 0 (the missing-character box) always stays; composites pull in their components.
  const kept = new Set([0]);
  const todo = [0, ...map.values()];
  while (todo.length) {
    const g = todo.pop();
    if (g >= numGlyphs) continue;
    kept.add(g);
    const [a, b] = spans[g];
    for (const c of components(tables.glyf.subarray(a, b))) if (!kept.has(c)) todo.push(c);
  }

  const pieces = [];
  const offsets = [];
  let size = 0;
  for (let g = 0; g < numGlyphs; ++g) {
    offsets.push(size);
    if (!kept.has(g)) continue;
    const [a, b] = spans[g];
    let glyph = tables.glyf.subarray(a, b);
    if (glyph.length % 2) glyph = Buffer.concat([glyph, Buffer.alloc(1)]);  // short loca counts words
    pieces.push(glyph);
    size += glyph.length;
  }
  offsets.push(size);
  const glyf = Buffer.concat(pieces);
  const loca = Buffer.alloc((numGlyphs + 1) * (longOffsets ? 4 : 2));
  offsets.forEach((o, i) => (longOffsets ? loca.writeUInt32BE(o, 4 * i) : loca.writeUInt16BE(o / 2, 2 * i)));
  if (!longOffsets && size / 2 > 0xffff) throw new Error('subset_font: glyph data too large for short offsets');

  const out = {
    ...Object.fromEntries(KEEP.filter((t) => tables[t]).map((t) => [t, tables[t]])),
    cmap: buildCmap(map),
    glyf,
    loca,
  };
  if (out.kern) out.kern = pruneKern(out.kern, kept);
  const head = Buffer.from(out.head);
  head.writeUInt32BE(0, 8);  // checksum adjustment, set below
  out.head = head;

  const tags = Object.keys(out).sort();
  const n = tags.length;
  let p2 = 1, log = 0;
  while (p2 * 2 <= n) { p2 *= 2; ++log; }
  const header = Buffer.alloc(12 + 16 * n);
  header.writeUInt32BE(0x00010000, 0);
  header.writeUInt16BE(n, 4);
  header.writeUInt16BE(16 * p2, 6);
  header.writeUInt16BE(log, 8);
  header.writeUInt16BE(16 * n - 16 * p2, 10);
  const bodies = [];
  let offset = header.length;
  tags.forEach((tag, i) => {
    const data = out[tag];
    const at = 12 + 16 * i;
    header.write(tag, at, 4, 'latin1');
    header.writeUInt32BE(checksum(data), at + 4);
    header.writeUInt32BE(offset, at + 8);
    header.writeUInt32BE(data.length, at + 12);
    const padded = Buffer.concat([data, Buffer.alloc((4 - (data.length % 4)) % 4)]);
    bodies.push(padded);
    offset += padded.length;
  });
  const file = Buffer.concat([header, ...bodies]);
  const headAt = header.readUInt32BE(12 + 16 * tags.indexOf('head') + 8);
  file.writeUInt32BE((0xb1b0afba - checksum(file)) >>> 0, headAt + 8);
  return { file, glyphs: kept.size, characters: map.size };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [input, output, ranges] = process.argv.slice(2);
  if (!input || !output || !ranges) {
    console.error('usage: node subset_font.mjs IN.ttf OUT.ttf RANGES');
    process.exit(2);
  }
  try {
    const font = readFileSync(input);
    const { file, glyphs, characters } = subsetFont(font, parseRanges(ranges));
    writeFileSync(output, file);
    console.log(`${path.basename(input)}: ${characters} characters, ${glyphs} glyphs, ${font.length} -> ${file.length} bytes`);
  } catch (err) {
    console.error(err.message);
    process.exit(1);
  }
}
