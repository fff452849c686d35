// Renders the emblem's pictures and the program icon from emblema.svg, through the system's
// Chromium. Run it by hand after changing the drawing, and commit what it writes:
//   node app/web/img/render.mjs
// It writes emblema.png (128 px), emblema-512.png and vantrisupport.ico (16, 24, 32, 48, 64
// and 256 px; the largest as PNG, the others as 32-bit bitmaps, which every Windows version
// reads).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const SOURCE = fs.readFileSync(path.join(HERE, 'emblema.svg'), 'utf8');
const ICON_SIZES = [16, 24, 32, 48, 64, 256];
const SMALL = 32; // below this size the fine details only blur the mark

// The drawing without its fine details, for the smallest sizes.
function withoutDetails(svg) {
  return svg.replace(/<(rect|path|circle)\s+class="detail"[^>]*\/>/gs, '');
}

// Draws the SVG at size x size in the page; gives the PNG bytes and the RGBA pixels.
async function draw(page, svg, size) {
  const { png, rgba } = await page.evaluate(async ({ svg, size }) => {
    const img = new Image();
    img.src = 'data:image/svg+xml;base64,' + btoa(unescape(encodeURIComponent(svg)));
    await img.decode();
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = size;
    const g = canvas.getContext('2d');
    g.imageSmoothingQuality = 'high';
    g.drawImage(img, 0, 0, size, size);
    const data = g.getImageData(0, 0, size, size).data;
    return { png: canvas.toDataURL('image/png').split(',')[1], rgba: Array.from(data) };
  }, { svg, size });
  return { png: Buffer.from(png, 'base64'), rgba: Buffer.from(rgba) };
}

// A 32-bit icon bitmap: header, BGRA rows bottom-up, then the 1-bit mask (set where transparent).
function iconBitmap(rgba, size) {
  const header = Buffer.alloc(40);
  header.writeUInt32LE(40, 0);
  header.writeInt32LE(size, 4);
  header.writeInt32LE(size * 2, 8); // colour rows and mask rows together
  header.writeUInt16LE(1, 12);
  header.writeUInt16LE(32, 14);
  const pixels = Buffer.alloc(size * size * 4);
  const maskStride = Math.ceil(size / 32) * 4;
  const mask = Buffer.alloc(maskStride * size);
  for (let y = 0; y < size; y++) {
    const row = size - 1 - y;
    for (let x = 0; x < size; x++) {
      const s = (y * size + x) * 4;
      const d = (row * size + x) * 4;
      pixels[d] = rgba[s + 2];
      pixels[d + 1] = rgba[s + 1];
      pixels[d + 2] = rgba[s];
      pixels[d + 3] = rgba[s + 3];
      if (rgba[s + 3] === 0) mask[row * maskStride + (x >> 3)] |= 0x80 >> (x & 7);
    }
  }
  header.writeUInt32LE(pixels.length + mask.length, 20);
  return Buffer.concat([header, pixels, mask]);
}

// The .ico container: directory, one entry per image, then the images.
function packIco(images) {
  const dir = Buffer.alloc(6 + 16 * images.length);
  dir.writeUInt16LE(1, 2);
  dir.writeUInt16LE(images.length, 4);
  let offset = dir.length;
  images.forEach(({ size, data }, i) => {
    const e = 6 + 16 * i;
    dir[e] = size >= 256 ? 0 : size;
    dir[e + 1] = size >= 256 ? 0 : size;
    dir.writeUInt16LE(1, e + 4);
    dir.writeUInt16LE(32, e + 6);
    dir.writeUInt32LE(data.length, e + 8);
    dir.writeUInt32LE(offset, e + 12);
    offset += data.length;
  });
  return Buffer.concat([dir, ...images.map((i) => i.data)]);
}

const browser = await chromium.launch({
  executablePath: process.env.VTS_CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu'],
});
try {
  const page = await browser.newPage();
  fs.writeFileSync(path.join(HERE, 'emblema.png'), (await draw(page, SOURCE, 128)).png);
  fs.writeFileSync(path.join(HERE, 'emblema-512.png'), (await draw(page, SOURCE, 512)).png);
  const images = [];
  for (const size of ICON_SIZES) {
    const { png, rgba } = await draw(page, size < SMALL ? withoutDetails(SOURCE) : SOURCE, size);
    images.push({ size, data: size >= 256 ? png : iconBitmap(rgba, size) });
  }
  fs.writeFileSync(path.join(HERE, 'vantrisupport.ico'), packIco(images));
} finally {
  await browser.close();
}
