// A plain ZIP archive as the program's package reader takes it: no ZIP64, no encryption, each
// entry deflated (or stored when deflating does not make it smaller), names in UTF-8.
import zlib from 'node:zlib';

const LOCAL = 0x04034b50;
const CENTRAL = 0x02014b50;
const END = 0x06054b50;
const UTF8_NAMES = 1 << 11;
const LIMIT = 0xffffffff;  // sizes and offsets from here on would need ZIP64

// Fixed date of every entry (1 January 2000, 00:00) so the same files give the same bytes.
const DOS_TIME = 0;
const DOS_DATE = ((2000 - 1980) << 9) | (1 << 5) | 1;

function header(fields) {
  const buf = Buffer.alloc(fields.reduce((n, [width]) => n + width, 0));
  let at = 0;
  for (const [width, value] of fields) {
    if (width === 2) buf.writeUInt16LE(value, at);
    else buf.writeUInt32LE(value, at);
    at += width;
  }
  return buf;
}

// entries: [{ name: 'VantriSupport/VantriSupport.exe', data: Buffer }], in archive order.
export function makeZip(entries) {
  const parts = [];
  const central = [];
  let offset = 0;
  for (const { name, data } of entries) {
    const nameBytes = Buffer.from(name, 'utf8');
    const deflated = zlib.deflateRawSync(data, { level: 9 });
    const stored = deflated.length >= data.length;
    const body = stored ? data : deflated;
    const crc = zlib.crc32(data);
    if (data.length >= LIMIT || offset + body.length >= LIMIT) throw new Error('package too large for a ZIP without ZIP64');
    const common = [
      [2, 20], [2, UTF8_NAMES], [2, stored ? 0 : 8], [2, DOS_TIME], [2, DOS_DATE],
      [4, crc], [4, body.length], [4, data.length], [2, nameBytes.length], [2, 0],
    ];
    const local = header([[4, LOCAL], ...common]);
    central.push(Buffer.concat([
      header([[4, CENTRAL], [2, 20], ...common, [2, 0], [2, 0], [2, 0], [4, 0], [4, offset]]),
      nameBytes,
    ]));
    parts.push(local, nameBytes, body);
    offset += local.length + nameBytes.length + body.length;
  }
  const directory = Buffer.concat(central);
  const end = header([
    [4, END], [2, 0], [2, 0], [2, entries.length], [2, entries.length],
    [4, directory.length], [4, offset], [2, 0],
  ]);
  return Buffer.concat([...parts, directory, end]);
}
