// Cuts a TrueType font down to the characters the game can draw, so the download carries a few
// hundred glyphs instead of several thousand.
//
//   node web/tools/subset_font.mjs IN.ttf OUT.ttf RANGES
//
// RANGES is a comma-separated list of code points or FIRST-LAST ranges, decimal or 0x-hex
// (for example "32-126,160-255,0x2013").
//
// Only the wanted glyphs are kept (with the pieces of composite glyphs), numbered afresh; the
// character map, the metrics and the glyph locations are rebuilt for them. The pair kerning the
// game's rasteriser would read (the GPOS pair adjustments when the font has them, else the
// classic kern table) is worked out for every pair of kept characters the same way the
// rasteriser does it and written back as one classic kern table, so GPOS, hinting (the font's
// tables and every glyph's own program), names, glyph names and substitutions are left out. A
// wanted character keeps its exact outline, advance and kerning, so what is drawn does not change
// by a single pixel.
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// What the rasteriser reads. maxp gives the glyph count; GPOS and kern the pair kerning.
const KEEP = ['cmap', 'glyf', 'head', 'hhea', 'hmtx', 'loca', 'maxp', 'kern'];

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

// A glyph without its hinting program (the bytecode a hinting rasteriser runs to snap the outline
// to the pixel grid at small sizes). The game's rasteriser reads outlines only and draws distance
// fields at one size, so the program never changes a pixel; it was half of every glyph's bytes.
// A simple glyph's program sits between its contour ends and its point flags; a composite's
// follows its last component, flagged on the components.
export function withoutInstructions(glyph) {
  if (glyph.length < 10) return glyph;
  const contours = glyph.readInt16BE(0);
  if (contours >= 0) {
    const at = 10 + 2 * contours;
    if (at + 2 > glyph.length) throw new Error('subset_font: a glyph ends inside its contour list');
    const length = glyph.readUInt16BE(at);
    if (at + 2 + length > glyph.length) throw new Error('subset_font: a glyph program runs past its glyph');
    if (!length) return glyph;
    const out = Buffer.concat([glyph.subarray(0, at + 2), glyph.subarray(at + 2 + length)]);
    out.writeUInt16BE(0, at);
    return out;
  }
  let at = 10;
  let programmed = false;
  for (;;) {
    if (at + 4 > glyph.length) throw new Error('subset_font: a composite glyph ends inside a component');
    const flags = glyph.readUInt16BE(at);
    if (flags & 0x0100) {
      programmed = true;
      glyph.writeUInt16BE(flags & ~0x0100, at);
    }
    at += 4 + (flags & 0x0001 ? 4 : 2);
    if (flags & 0x0008) at += 2;
    else if (flags & 0x0040) at += 4;
    else if (flags & 0x0080) at += 8;
    if (!(flags & 0x0020)) break;
  }
  return programmed ? glyph.subarray(0, at) : glyph;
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

// Pair kerning as the rasteriser reads it: the first GPOS pair-adjustment subtable that covers
// the left glyph decides (x advance of the first glyph only); without GPOS, the first classic
// kern subtable.
function coverageIndex(t, glyph) {
  const format = t.readUInt16BE(0);
  if (format === 1) {
    let l = 0, r = t.readUInt16BE(2) - 1;
    while (l <= r) {
      const m = (l + r) >> 1, g = t.readUInt16BE(4 + 2 * m);
      if (glyph < g) r = m - 1; else if (glyph > g) l = m + 1; else return m;
    }
    return -1;
  }
  if (format === 2) {
    let l = 0, r = t.readUInt16BE(2) - 1;
    while (l <= r) {
      const m = (l + r) >> 1, at = 4 + 6 * m, start = t.readUInt16BE(at), end = t.readUInt16BE(at + 2);
      if (glyph < start) r = m - 1; else if (glyph > end) l = m + 1; else return t.readUInt16BE(at + 4) + glyph - start;
    }
    return -1;
  }
  return -1;
}

function glyphClass(t, glyph) {
  const format = t.readUInt16BE(0);
  if (format === 1) {
    const start = t.readUInt16BE(2), count = t.readUInt16BE(4);
    return glyph >= start && glyph < start + count ? t.readUInt16BE(6 + 2 * (glyph - start)) : 0;
  }
  if (format === 2) {
    let l = 0, r = t.readUInt16BE(2) - 1;
    while (l <= r) {
      const m = (l + r) >> 1, at = 4 + 6 * m, start = t.readUInt16BE(at), end = t.readUInt16BE(at + 2);
      if (glyph < start) r = m - 1; else if (glyph > end) l = m + 1; else return t.readUInt16BE(at + 4);
    }
    return 0;
  }
  return -1;
}

function gposAdvance(gpos, g1, g2) {
  if (gpos.readUInt16BE(0) !== 1 || gpos.readUInt16BE(2) !== 0) return 0;
  const list = gpos.subarray(gpos.readUInt16BE(8));
  const lookups = list.readUInt16BE(0);
  for (let i = 0; i < lookups; ++i) {
    const lookup = list.subarray(list.readUInt16BE(2 + 2 * i));
    if (lookup.readUInt16BE(0) !== 2) continue;
    const subtables = lookup.readUInt16BE(4);
    for (let s = 0; s < subtables; ++s) {
      const t = lookup.subarray(lookup.readUInt16BE(6 + 2 * s));
      const format = t.readUInt16BE(0);
      const ci = coverageIndex(t.subarray(t.readUInt16BE(2)), g1);
      if (ci === -1) continue;
      if (format !== 1 && format !== 2) return 0;
      if (t.readUInt16BE(4) !== 4 || t.readUInt16BE(6) !== 0) return 0;
      if (format === 1) {
        if (ci >= t.readUInt16BE(8)) return 0;
        const set = t.subarray(t.readUInt16BE(10 + 2 * ci));
        let l = 0, r = set.readUInt16BE(0) - 1;
        while (l <= r) {
          const m = (l + r) >> 1, g = set.readUInt16BE(2 + 4 * m);
          if (g2 < g) r = m - 1; else if (g2 > g) l = m + 1; else return set.readInt16BE(4 + 4 * m);
        }
        continue;  // not found in this pair set: the next subtable may have it
      }
      const c1 = glyphClass(t.subarray(t.readUInt16BE(8)), g1);
      const c2 = glyphClass(t.subarray(t.readUInt16BE(10)), g2);
      const n1 = t.readUInt16BE(12), n2 = t.readUInt16BE(14);
      if (c1 < 0 || c1 >= n1 || c2 < 0 || c2 >= n2) return 0;
      return t.readInt16BE(16 + 2 * (c1 * n2 + c2));
    }
  }
  return 0;
}

function kernAdvance(kern, g1, g2) {
  if (!kern || kern.readUInt16BE(2) < 1 || kern.readUInt16BE(8) !== 1) return 0;
  const needle = ((g1 << 16) | g2) >>> 0;
  let l = 0, r = kern.readUInt16BE(10) - 1;
  while (l <= r) {
    const m = (l + r) >> 1, straw = kern.readUInt32BE(18 + 6 * m);
    if (needle < straw) r = m - 1; else if (needle > straw) l = m + 1; else return kern.readInt16BE(22 + 6 * m);
  }
  return 0;
}

// One horizontal format 0 subtable holding the given pairs ([left, right, value], new numbers).
function buildKern(pairs) {
  pairs.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  const n = pairs.length;
  let p2 = 1, log = 0;
  while (p2 * 2 <= n) { p2 *= 2; ++log; }
  const out = Buffer.alloc(4 + 14 + 6 * n);
  out.writeUInt16BE(0, 0);  // version
  out.writeUInt16BE(1, 2);  // one subtable
  out.writeUInt16BE(0, 4);  // subtable version
  out.writeUInt16BE(14 + 6 * n, 6);
  out.writeUInt16BE(1, 8);  // horizontal, format 0
  out.writeUInt16BE(n, 10);
  out.writeUInt16BE(6 * p2, 12);
  out.writeUInt16BE(log, 14);
  out.writeUInt16BE(6 * (n - p2), 16);
  pairs.forEach(([a, b, v], i) => {
    out.writeUInt16BE(a, 18 + 6 * i);
    out.writeUInt16BE(b, 20 + 6 * i);
    out.writeInt16BE(v, 22 + 6 * i);
  });
  return out;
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
    if (g >= numGlyphs || kept.has(g)) continue;
    kept.add(g);
    const [a, b] = spans[g];
    for (const c of components(tables.glyf.subarray(a, b))) if (!kept.has(c)) todo.push(c);
  }
  const order = [...kept].sort((x, y) => x - y);
  const renumber = new Map(order.map((g, i) => [g, i]));

  // Outlines in the new order, composite pieces pointing at their new numbers, without their
  // hinting programs.
  const pieces = [];
  const offsets = [];
  let size = 0;
  for (const g of order) {
    offsets.push(size);
    const [a, b] = spans[g];
    let glyph = withoutInstructions(Buffer.from(tables.glyf.subarray(a, b)));
    if (glyph.length >= 10 && glyph.readInt16BE(0) < 0) {
      let at = 10;
      for (;;) {
        const flags = glyph.readUInt16BE(at);
        glyph.writeUInt16BE(renumber.get(glyph.readUInt16BE(at + 2)), at + 2);
        at += 4 + (flags & 0x0001 ? 4 : 2);
        if (flags & 0x0008) at += 2;
        else if (flags & 0x0040) at += 4;
        else if (flags & 0x0080) at += 8;
        if (!(flags & 0x0020)) break;
      }
    }
    if (glyph.length % 2) glyph = Buffer.concat([glyph, Buffer.alloc(1)]);  // short loca counts words
    pieces.push(glyph);
    size += glyph.length;
  }
  offsets.push(size);
  if (!longOffsets && size / 2 > 0xffff) throw new Error('subset_font: glyph data too large for short offsets');
  const loca = Buffer.alloc((order.length + 1) * (longOffsets ? 4 : 2));
  offsets.forEach((o, i) => (longOffsets ? loca.writeUInt32BE(o, 4 * i) : loca.writeUInt16BE(o / 2, 2 * i)));

  // Every kept glyph gets a full metrics record.
  const longMetrics = tables.hhea.readUInt16BE(34);
  const metrics = (g) => {
    if (g < longMetrics) return [tables.hmtx.readUInt16BE(4 * g), tables.hmtx.readInt16BE(4 * g + 2)];
    return [tables.hmtx.readUInt16BE(4 * (longMetrics - 1)), tables.hmtx.readInt16BE(4 * longMetrics + 2 * (g - longMetrics))];
  };
  const hmtx = Buffer.alloc(4 * order.length);
  order.forEach((g, i) => {
    const [adv, lsb] = metrics(g);
    hmtx.writeUInt16BE(adv, 4 * i);
    hmtx.writeInt16BE(lsb, 4 * i + 2);
  });
  const hhea = Buffer.from(tables.hhea);
  hhea.writeUInt16BE(order.length, 34);
  const maxp = Buffer.from(tables.maxp);
  maxp.writeUInt16BE(order.length, 4);
  if (maxp.readUInt32BE(0) === 0x00010000 && maxp.length >= 32) maxp.writeUInt16BE(0, 26);  // largest glyph program

  // Kerning of every pair of wanted characters, as the rasteriser would have read it.
  const pairs = [];
  const drawn = [...new Set(map.values())];
  for (const g1 of drawn)
    for (const g2 of drawn) {
      const v = tables.GPOS ? gposAdvance(tables.GPOS, g1, g2) : kernAdvance(tables.kern, g1, g2);
      if (v) pairs.push([renumber.get(g1), renumber.get(g2), v]);
    }

  const newMap = new Map([...map.entries()].map(([cp, g]) => [cp, renumber.get(g)]));
  const out = {
    cmap: buildCmap(newMap),
    glyf: Buffer.concat(pieces),
    head: Buffer.from(tables.head),
    hhea,
    hmtx,
    loca,
    maxp,
  };
  // The game reads kerning only from a font that has a kern table: keep one, even if empty.
  if (tables.kern || tables.GPOS) out.kern = buildKern(pairs);
  out.head.writeUInt32BE(0, 8);  // checksum adjustment, set below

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
  return { file, glyphs: order.length, characters: map.size, pairs: pairs.length };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [input, output, ranges] = process.argv.slice(2);
  if (!input || !output || !ranges) {
    console.error('usage: node subset_font.mjs IN.ttf OUT.ttf RANGES');
    process.exit(2);
  }
  try {
    const font = readFileSync(input);
    const { file, glyphs, characters, pairs } = subsetFont(font, parseRanges(ranges));
    writeFileSync(output, file);
    console.log(`${path.basename(input)}: ${characters} characters, ${glyphs} glyphs, ${pairs} kerning pairs, ${font.length} -> ${file.length} bytes`);
  } catch (err) {
    console.error(err.message);
    process.exit(1);
  }
}
