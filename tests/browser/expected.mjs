// What the browser must show for a file name: the link address ("/" and the page form of the
// escaped name) and the link text, both as the browser decodes the page's Windows-1252 bytes.

// The escape table: space to "+", the rest to "%" and the Windows-1252 code.
const TABLE = new Map([
  ['-', 0x2d], ['+', 0x2b], ['^', 0x5e], ['\u00a7', 0xa7], ['\u00ae', 0xae], ['\u00c0', 0xc0],
  ['\u017d', 0x8e], ['\u00ba', 0xba], ['\u00c1', 0xc1], ['\u00c2', 0xc2], ['\u00be', 0xbe],
  ['\u00df', 0xdf], ['\u00b7', 0xb7], ['&', 0x26], ['\u00c5', 0xc5], ['\u00aa', 0xaa], ['\u00e9', 0xe9],
]);
// Characters a raw link address cannot carry: they end the attribute or change the request.
const UNSAFE = new Set(['"', '<', '>', '%', '#', '?', '\\']);

// The block 0x80-0x9F of Windows-1252 as browsers decode it (undefined codes stand for themselves).
const BLOCK80 = [
  0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152, 0x8d, 0x17d, 0x8f,
  0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178,
];

export function windows1252Char(byte) {
  return String.fromCodePoint(byte >= 0x80 && byte < 0xa0 ? BLOCK80[byte - 0x80] : byte);
}

const percent = (byte) => '%' + byte.toString(16).toUpperCase().padStart(2, '0');

// One step through UTF-8 bytes: a well-formed sequence, or a single ill-formed byte.
function* utf8Steps(bytes) {
  let pos = 0;
  while (pos < bytes.length) {
    const b = bytes[pos];
    let length = 0;
    let min = 0;
    if (b < 0x80) length = 1;
    else if (b >= 0xc2 && b <= 0xdf) [length, min] = [2, 0x80];
    else if (b >= 0xe0 && b <= 0xef) [length, min] = [3, 0x800];
    else if (b >= 0xf0 && b <= 0xf4) [length, min] = [4, 0x10000];
    let cp = length === 1 ? b : b & (0xff >> (length + 1));
    let valid = length > 0 && pos + length <= bytes.length;
    for (let i = 1; valid && i < length; i++) {
      const c = bytes[pos + i];
      if ((c & 0xc0) !== 0x80) valid = false;
      cp = (cp << 6) | (c & 0x3f);
    }
    if (valid && (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))) valid = false;
    if (!valid) {
      yield { valid: false, byte: b, bytes: bytes.subarray(pos, pos + 1) };
      pos += 1;
    } else {
      yield { valid: true, cp, bytes: bytes.subarray(pos, pos + length) };
      pos += length;
    }
  }
}

// The href attribute the page must hold for a name (a Buffer of the name's bytes).
export function expectedHref(name) {
  let out = '/';
  for (const step of utf8Steps(name)) {
    if (!step.valid) {
      out += percent(step.byte);
      continue;
    }
    const ch = String.fromCodePoint(step.cp);
    if (ch === ' ') out += '+';
    else if (TABLE.has(ch)) out += percent(TABLE.get(ch));
    else if (UNSAFE.has(ch) || step.cp < 0x20 || step.cp === 0x7f) out += percent(step.cp);
    else if (step.cp >= 0x80 && step.cp < 0xa0) out += [...step.bytes].map(percent).join('');
    else out += ch;
  }
  return out;
}

const isBidiControl = (cp) => (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069) ||
  cp === 0x200e || cp === 0x200f || cp === 0x061c;

// The link's text: C1 controls and the bidirectional formatting characters as U+FFFD, ill-formed
// bytes as their Windows-1252 characters.
export function expectedText(name) {
  let out = '';
  for (const step of utf8Steps(name)) {
    if (!step.valid) out += windows1252Char(step.byte);
    else if (step.cp === 0 || (step.cp >= 0x80 && step.cp < 0xa0) || isBidiControl(step.cp)) out += '\ufffd';
    else out += String.fromCodePoint(step.cp);
  }
  return out;
}
