// Draws the game's icons at build time: a car drifting out of a corner, its tyre lines and smoke
// behind it, on the game's dark panel colour. Everything is computed per pixel from distances
// to simple shapes (with one-pixel edge smoothing) and written as PNG with Node's own zlib, so the
// build needs no image tools and no art files.
//
//   node web/tools/draw_icons.mjs OUTPUT_FOLDER
//
// Writes icon-192.png, icon-512.png, icon-maskable-512.png (full bleed, the drawing inside the
// central safe circle that launchers crop to) and apple-touch-icon.png (180 px).
import { writeFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { deflateSync } from 'node:zlib';

// --- PNG ----------------------------------------------------------------------------------------

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// The icons are soft shapes on a dark gradient: a few thousand colours, nearly all of them
// edge blends. Cut to a 256-colour palette (median cut over RGBA, each pixel to its nearest
// entry) they look the same on a home screen and weigh about a third: the site's first
// download counts every icon, since the service worker caches them all.
function quantize(rgba, count) {
  const colours = new Map();
  for (let i = 0; i < rgba.length; i += 4) {
    const key = ((rgba[i] << 24) | (rgba[i + 1] << 16) | (rgba[i + 2] << 8) | rgba[i + 3]) >>> 0;
    colours.set(key, (colours.get(key) || 0) + 1);
  }
  const entries = [...colours.entries()].map(([k, n]) => ({ c: [k >>> 24, (k >>> 16) & 255, (k >>> 8) & 255, k & 255], n }));
  let boxes = [entries];
  while (boxes.length < count) {
    // Split the box with the widest spread (weighted by its pixel count) at its median.
    let best = -1, bestScore = 0, bestAxis = 0;
    boxes.forEach((box, bi) => {
      if (box.length < 2) return;
      for (let a = 0; a < 4; ++a) {
        let lo = 255, hi = 0, n = 0;
        for (const e of box) { lo = Math.min(lo, e.c[a]); hi = Math.max(hi, e.c[a]); n += e.n; }
        const score = (hi - lo) * Math.sqrt(n);
        if (score > bestScore) { bestScore = score; best = bi; bestAxis = a; }
      }
    });
    if (best < 0) break;
    const box = boxes[best].sort((x, y) => x.c[bestAxis] - y.c[bestAxis]);
    const total = box.reduce((t, e) => t + e.n, 0);
    let acc = 0, cut = 1;
    for (; cut < box.length - 1; ++cut) { acc += box[cut - 1].n; if (acc >= total / 2) break; }
    boxes.splice(best, 1, box.slice(0, cut), box.slice(cut));
  }
  const palette = boxes.map((box) => {
    const sum = [0, 0, 0, 0];
    let n = 0;
    for (const e of box) { for (let a = 0; a < 4; ++a) sum[a] += e.c[a] * e.n; n += e.n; }
    return sum.map((v) => Math.round(v / n));
  });
  const nearest = new Map();
  const indices = new Uint8Array(rgba.length / 4);
  for (let i = 0; i < rgba.length; i += 4) {
    const key = ((rgba[i] << 24) | (rgba[i + 1] << 16) | (rgba[i + 2] << 8) | rgba[i + 3]) >>> 0;
    let idx = nearest.get(key);
    if (idx === undefined) {
      let bestD = Infinity;
      palette.forEach((p, pi) => {
        const d = (p[0] - rgba[i]) ** 2 + (p[1] - rgba[i + 1]) ** 2 + (p[2] - rgba[i + 2]) ** 2 + 2 * (p[3] - rgba[i + 3]) ** 2;
        if (d < bestD) { bestD = d; idx = pi; }
      });
      nearest.set(key, idx);
    }
    indices[i / 4] = idx;
  }
  return { palette, indices };
}

export function encodePng(width, height, rgba) {
  const { palette, indices } = quantize(rgba, 128);
  const raw = Buffer.alloc((width + 1) * height);
  for (let y = 0; y < height; ++y) {
    raw[y * (width + 1)] = 0;  // no filter: it does not help palette images
    for (let x = 0; x < width; ++x) raw[y * (width + 1) + 1 + x] = indices[y * width + x];
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;  // bits per index
  ihdr[9] = 3;  // palette
  const plte = Buffer.from(palette.flatMap((p) => [p[0], p[1], p[2]]));
  const trns = Buffer.from(palette.map((p) => p[3]));
  const opaque = palette.every((p) => p[3] === 255);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('PLTE', plte),
    ...(opaque ? [] : [chunk('tRNS', trns)]),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// --- shapes (all in a 512-unit square, y down) --------------------------------------------------

const hex = (h, a = 1) => [((h >> 16) & 255) / 255, ((h >> 8) & 255) / 255, (h & 255) / 255, a];
const clamp01 = (v) => Math.min(1, Math.max(0, v));
const smooth = (d, px) => clamp01(0.5 - d / px);  // coverage of a shape at signed distance d

function roundedBox(x, y, cx, cy, hw, hh, r) {
  const qx = Math.abs(x - cx) - hw + r, qy = Math.abs(y - cy) - hh + r;
  return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - r;
}

// The corner the car slides out of: a cubic curve, kept as a polyline with its arc length.
const CURVE = (() => {
  const p0 = [78, 448], p1 = [118, 290], p2 = [236, 214], p3 = [336, 222];
  const pts = [];
  for (let i = 0; i <= 96; ++i) {
    const t = i / 96, u = 1 - t;
    pts.push([
      u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
      u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1],
    ]);
  }
  return pts;
})();

function offsetCurve(pts, off) {
  return pts.map((p, i) => {
    const a = pts[Math.max(0, i - 1)], b = pts[Math.min(pts.length - 1, i + 1)];
    const dx = b[0] - a[0], dy = b[1] - a[1], len = Math.hypot(dx, dy) || 1;
    return [p[0] - (dy / len) * off, p[1] + (dx / len) * off];
  });
}

function segment(pts, i, x, y) {
  const [ax, ay] = pts[i], [bx, by] = pts[i + 1];
  const dx = bx - ax, dy = by - ay;
  const t = clamp01(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy));
  return [Math.hypot(x - ax - t * dx, y - ay - t * dy), i + t];
}

// Distance to a polyline and how far along it (0..1) the nearest point is: a coarse pass over
// every sixth point finds the stretch, a fine pass around it the point (the curves are smooth).
function nearest(pts, x, y) {
  const n = pts.length - 1, step = 6;
  let best = Infinity, at = 0;
  for (let i = 0; i < n; i += step) {
    const j = Math.min(i + step, n);
    const [ax, ay] = pts[i], [bx, by] = pts[j];
    const dx = bx - ax, dy = by - ay;
    const t = clamp01(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy));
    const d = Math.hypot(x - ax - t * dx, y - ay - t * dy);
    if (d < best) {
      best = d;
      at = i;
    }
  }
  best = Infinity;
  let along = 0;
  for (let i = Math.max(0, at - step); i < Math.min(n, at + 2 * step); ++i) {
    const [d, a] = segment(pts, i, x, y);
    if (d < best) {
      best = d;
      along = a / n;
    }
  }
  return [best, along];
}

const TRACK_L = offsetCurve(CURVE, -26), TRACK_R = offsetCurve(CURVE, 26);
const END = CURVE[CURVE.length - 1], BEFORE = CURVE[CURVE.length - 5];
const HEADING = Math.atan2(END[1] - BEFORE[1], END[0] - BEFORE[0]);
const CAR = { x: END[0] + 40, y: END[1] - 10, angle: HEADING - 0.5, scale: 1.15 };  // nose turned into the slide

// Paints one pixel (x, y in 512 units; px = units per output pixel): returns premultiplied RGBA.
function shade(x, y, px, fullBleed) {
  let r = 0, g = 0, b = 0, a = 0;
  const over = (c, cover) => {
    const k = c[3] * cover;
    r = c[0] * k + r * (1 - k);
    g = c[1] * k + g * (1 - k);
    b = c[2] * k + b * (1 - k);
    a = k + a * (1 - k);
  };
  // Panel: the game's dark blue-black, lighter towards the top.
  const back = fullBleed ? 1 : smooth(roundedBox(x, y, 256, 256, 256, 256, 100), px);
  const t = y / 512;
  over([0.09 - 0.05 * t, 0.13 - 0.06 * t, 0.17 - 0.07 * t, 1], back);
  if (back <= 0) return [r, g, b, a];

  // Tyre smoke: a wide soft band that thins and fades back along the curve.
  const [ds, along] = nearest(CURVE, x, y);
  const width = 30 + 34 * along;
  over([0.88, 0.9, 0.93, 0.5 * along ** 1.5], clamp01(1 - ds / width) ** 1.5);
  // The rear tyres' lines, in the drift-score amber, stronger near the car.
  for (const line of [TRACK_L, TRACK_R]) {
    const [d, s] = nearest(line, x, y);
    over(hex(0xffb000, 0.35 + 0.65 * s), smooth(d - 7, px));
  }

  // The car from above, nose into the corner: body, glass, tail lights.
  const c = Math.cos(-CAR.angle), s = Math.sin(-CAR.angle);
  const lx = ((x - CAR.x) * c - (y - CAR.y) * s) / CAR.scale;  // forward
  const ly = ((x - CAR.x) * s + (y - CAR.y) * c) / CAR.scale;  // to the right
  const q = px / CAR.scale;
  over([0, 0, 0, 0.35], smooth(roundedBox(lx, ly, -6, 8, 84, 50, 28), q * 6));  // shadow
  over(hex(0xf4f6f8), smooth(roundedBox(lx, ly, 0, 0, 80, 44, 24), q));
  over(hex(0x0c1218), smooth(roundedBox(lx, ly, 4, 0, 38, 36, 12), q));     // windscreen and rear glass
  over(hex(0xdfe3e8), smooth(roundedBox(lx, ly, 0, 0, 20, 33, 6), q));      // roof
  over(hex(0xffb000), smooth(roundedBox(lx, ly, 74, -28, 6, 9, 4), q));     // head-lights
  over(hex(0xffb000), smooth(roundedBox(lx, ly, 74, 28, 6, 9, 4), q));
  over(hex(0xff4040), smooth(roundedBox(lx, ly, -78, -28, 5, 10, 4), q));   // tail-lights
  over(hex(0xff4040), smooth(roundedBox(lx, ly, -78, 28, 5, 10, 4), q));
  return [r, g, b, a];
}

function draw(size, { fullBleed = false } = {}) {
  const rgba = new Uint8Array(size * size * 4);
  // A maskable icon is cropped to a circle of 80 % of its width: shrink the drawing into it.
  const zoom = fullBleed ? 0.8 : 1;
  const unitsPerPx = 512 / size / zoom;
  for (let j = 0; j < size; ++j) {
    for (let i = 0; i < size; ++i) {
      const x = 256 + ((i + 0.5) * 512) / size / zoom - 256 / zoom;
      const y = 256 + ((j + 0.5) * 512) / size / zoom - 256 / zoom;
      const [r, g, b, a] = shade(x, y, unitsPerPx, fullBleed);
      const o = (j * size + i) * 4;
      // Un-premultiply for PNG.
      rgba[o] = a > 0 ? Math.round((255 * r) / a) : 0;
      rgba[o + 1] = a > 0 ? Math.round((255 * g) / a) : 0;
      rgba[o + 2] = a > 0 ? Math.round((255 * b) / a) : 0;
      rgba[o + 3] = Math.round(255 * a);
    }
  }
  return encodePng(size, size, rgba);
}

const out = process.argv[2];
if (!out) {
  console.error('usage: node draw_icons.mjs OUTPUT_FOLDER');
  process.exit(2);
}
mkdirSync(out, { recursive: true });
writeFileSync(path.join(out, 'icon-192.png'), draw(192));
writeFileSync(path.join(out, 'icon-512.png'), draw(512));
writeFileSync(path.join(out, 'icon-maskable-512.png'), draw(512, { fullBleed: true }));
writeFileSync(path.join(out, 'apple-touch-icon.png'), draw(180, { fullBleed: true }));
