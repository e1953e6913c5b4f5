// Directories of files made for the checks: a hostile one (names and tags that try to break out of
// the page's markup) and a plain one for the pages' own scripts.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// An MPEG-1 Layer III frame header (128 kbit/s, 44.1 kHz), some silence and an ID3v1 tag whose
// fields are padded with NUL as tag writers do.
export function mp3WithTag(fields) {
  const header = Buffer.from([0xff, 0xfb, 0x90, 0x64]);
  const body = Buffer.alloc(400);
  if (!fields) return Buffer.concat([header, body]);
  const field = (text, width) => {
    const bytes = Buffer.alloc(width);
    Buffer.from(text ?? '', 'latin1').copy(bytes, 0, 0, width);
    return bytes;
  };
  const tag = Buffer.concat([
    Buffer.from('TAG'), field(fields.title, 30), field(fields.artist, 30), field(fields.album, 30),
    field(fields.year, 4), field(fields.comment, 30), Buffer.from([12]),
  ]);
  return Buffer.concat([header, body, tag]);
}

// Five MPEG frames (128 kbit/s, 44.1 kHz) behind an ID3v2.4 tag of UTF-8 text frames, which
// can hold any character: the stream's tag that --accurate-info reads.
export function mp3WithId3v2(frames) {
  const syncsafe = (n) => Buffer.from([(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f]);
  const body = Buffer.concat(Object.entries(frames).map(([id, text]) => {
    const data = Buffer.concat([Buffer.from([3]), Buffer.from(text, 'utf8')]);
    return Buffer.concat([Buffer.from(id), syncsafe(data.length), Buffer.from([0, 0]), data]);
  }));
  const frame = Buffer.concat([Buffer.from([0xff, 0xfb, 0x90, 0x64]), Buffer.alloc(413)]);
  return Buffer.concat([Buffer.from('ID3'), Buffer.from([4, 0, 0]), syncsafe(body.length), body,
    ...Array(5).fill(frame)]);
}

const name = (text) => Buffer.from(text, 'utf8');

// Each entry: the name's bytes, the file's bytes, and the pop-up text it must show literally.
export const HOSTILE = [
  { name: name('<script>alert(1)<\\script>.mp3'),
    data: mp3WithTag({ title: '<img src=x onerror=alert(1)>', artist: 'Artist', year: '2001' }),
    shows: ['Title: <img src=x onerror=alert(1)>'] },
  { name: name('say "hi".mp3'),
    data: mp3WithTag({ title: 'Bold', artist: '&lt;b&gt;bold&amp;', album: '<b onmouseover=alert(3)>x</b>' }),
    shows: ['Artist: &lt;b&gt;bold&amp;', 'Album: <b onmouseover=alert(3)>x</b>'] },
  { name: name("it's mine.mp3"),
    data: mp3WithTag({ title: 'back\\slash', comment: 'C:\\' }),
    shows: ['Title: back\\slash', 'Comment: C:\\'] },
  { name: name('#&amp; more.mp3'),
    data: mp3WithTag({ title: "&#39;);alert(1);//", artist: "');alert(2);//", album: '\\\');alert(4);//' }),
    // Blanked by the classic cleaning; with the stream's tags each field shows as it is.
    shows: [], streamShows: ["Title: &#39;);alert(1);//", "Artist: ');alert(2);//", "Album: \\');alert(4);//"] },
  { name: name('x &amp; y.mp3'),
    data: mp3WithTag({ title: '&#39;);alert(5);//x', comment: '</TD></TABLE><script>' }),
    shows: ['Comment: </TD></TABLE><script>'] },
  { name: name('100% #1 ?.mp3'), data: mp3WithTag(null), shows: ['No additional information'] },
  { name: name('spaces  and+plus-minus^.mp3'), data: mp3WithTag({ title: 'Fine' }), shows: ['Title: Fine'] },
  { name: name('new\nline.mp3'), data: mp3WithTag({ title: 'Line' }), shows: [] },
  { name: name('tab\tand del\x7f.mp3'), data: mp3WithTag(null), shows: [] },
  { name: name('c1\u0085control.mp3'), data: mp3WithTag(null), shows: [] },
  { name: Buffer.concat([name('bad'), Buffer.from([0xff]), name('byte.mp3')]), data: mp3WithTag(null), shows: [] },
  { name: Buffer.concat([name('lone'), Buffer.from([0xe9]), name('.mp3')]), data: mp3WithTag(null), shows: [] },
  { name: name('Tom & Jerry \u00e9 \u017e \u017d.htm'), data: Buffer.from('<html></html>'), shows: [] },
  { name: name('\u{1f3b5} note.mp3'), data: mp3WithTag({ title: 'Note' }), shows: [] },
  { name: name('back\\slash.txt'), data: Buffer.from('text'), shows: [] },
  { name: name('onmouseover=alert(6) x.mp3'), data: mp3WithTag(null), shows: [] },
  { name: name('<b onmouseover=alert(7)>bold.mp3'), data: mp3WithTag(null), shows: [] },
  { name: name('x" onmouseover="alert(8)" y=".mp3'), data: mp3WithTag(null), shows: [] },
  { name: name("x' onmouseover='alert(9)'.mp3"), data: mp3WithTag(null), shows: [] },
  // Characters that reorder the text around them: "evilexe.jpg" to the eye.
  { name: name('evil\u202egpj.exe'), data: mp3WithTag(null), shows: [] },
  { name: name('\u2067isolated\u2069 \u200fmarked\u061c joined\u200d.mp3'),
    data: mp3WithId3v2({ TIT2: 'Ti\u202etle', TPE1: '\u2066Artist\u2069\u200e', TALB: 'Al\u200cbum' }), shows: [],
    streamShows: ['Title: Ti\ufffdtle', 'Artist: \ufffdArtist\ufffd\ufffd', 'Album: Al\u200cbum'] },
];

// The bidirectional formatting characters, which no shown text may hold.
export const BIDI_CONTROLS = /[\u202a-\u202e\u2066-\u2069\u200e\u200f\u061c]/u;

export const PLAIN = [
  { name: name('First Song.mp3'), data: mp3WithTag({ title: 'First', artist: 'Someone', year: '1999' }) },
  { name: name('second.mp3'), data: mp3WithTag(null) },
  { name: name('notes.html'), data: Buffer.from('<html></html>') },
];

export function makeDirectory(entries) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mp3tohtml-browser-'));
  try {
    for (const entry of entries) {
      fs.writeFileSync(Buffer.concat([Buffer.from(dir + '/'), entry.name]), entry.data);
    }
  } catch (error) {
    fs.rmSync(dir, { recursive: true, force: true });
    throw error;
  }
  return dir;
}
