// The directory the modern page's checks play, sort and filter: four MP3s made by lame with
// ID3v2 tags, and a text file. Their values order differently in every column; two share a genre.
import { id3v2, lameMp3 } from './modern_harness.mjs';

const day = (text) => Date.parse(`${text}T12:00:00Z`) / 1000;

// id: what the expected orders below call the file. The order as written, numbers as numbers,
// case and accents aside: L, N, T2, T10, U.
export const SONGS = [
  { id: 'L', name: 'Live at Home.mp3', artist: 'Adele', title: 'Live Forever', album: 'Live Album', year: '2010',
    genre: 'Blues', seconds: 4, kbps: 112, mtime: day('2019-07-04') },
  { id: 'T10', name: 'Track 10.mp3', artist: 'Zed Leppelin', title: 'Alpha', album: 'Caf\u00e9 Nights', year: '1999',
    genre: 'Rock', seconds: 3, kbps: 128, mtime: day('2021-03-01') },
  { id: 'T2', name: 'Track 2.mp3', artist: 'Beyonc\u00e9', title: "Don't Stop", album: 'Best', year: '2005',
    genre: 'Pop', seconds: 1, kbps: 192, mtime: day('2020-05-01') },
  { id: 'U', name: '\u00dcn\u00efcode.mp3', artist: '\u00e9mile', title: 'Zulu', album: '\u00c5ngstr\u00f6m',
    year: '1980', genre: 'Rock', seconds: 2, kbps: 64, mtime: day('2022-01-01') },
];
export const NOTES = { id: 'N', name: 'notes.txt', mtime: day('2018-01-01'), data: Buffer.from('just a text\n\n') };

export const WRITTEN_ORDER = ['L', 'N', 'T2', 'T10', 'U'];

// Ascending and descending, each as the ids in the order shown: numbers as numbers, names as
// written, other texts as Intl.Collator compares them (numeric, case and accents aside), empty
// cells last both ways, ties in the order as written.
export const SORTED = {
  n: [['L', 'N', 'T2', 'T10', 'U'], ['U', 'T10', 'T2', 'N', 'L']],
  name: [['L', 'N', 'T2', 'T10', 'U'], ['U', 'T10', 'T2', 'N', 'L']],
  artist: [['L', 'T2', 'U', 'T10', 'N'], ['T10', 'U', 'T2', 'L', 'N']],
  title: [['T10', 'T2', 'L', 'U', 'N'], ['U', 'L', 'T2', 'T10', 'N']],
  album: [['U', 'T2', 'T10', 'L', 'N'], ['L', 'T10', 'T2', 'U', 'N']],
  year: [['U', 'T10', 'T2', 'L', 'N'], ['L', 'T2', 'T10', 'U', 'N']],
  genre: [['L', 'T2', 'T10', 'U', 'N'], ['T10', 'U', 'T2', 'L', 'N']],
  length: [['T2', 'U', 'T10', 'L', 'N'], ['L', 'T10', 'U', 'T2', 'N']],
  bitrate: [['U', 'L', 'T10', 'T2', 'N'], ['T2', 'T10', 'L', 'U', 'N']],
  size: [['N', 'U', 'T2', 'T10', 'L'], ['L', 'T10', 'T2', 'U', 'N']],
  modified: [['N', 'L', 'T2', 'T10', 'U'], ['U', 'T10', 'T2', 'L', 'N']],
};

export function songEntries() {
  const songs = SONGS.map((song) => ({
    ...song,
    name: Buffer.from(song.name),
    data: Buffer.concat([id3v2({ TPE1: song.artist, TIT2: song.title, TALB: song.album, TDRC: song.year,
      TCON: song.genre }), lameMp3(song.seconds, song.kbps)]),
  }));
  return [...songs, { ...NOTES, name: Buffer.from(NOTES.name) }];
}

export const nameOf = Object.fromEntries([...SONGS, NOTES].map((entry) => [entry.id, entry.name]));

// A whole 2x2 JPEG made by ffmpeg: a 1x1 one makes Firefox report a truncated picture.
export const COVER_JPEG = Buffer.from('/9j/4AAQSkZJRgABAgAAAQABAAD//gAQTGF2YzU5LjM3LjEwMAD/2wBDAAgEBAQEBAUFBQUFBQYGBgYGBgYGBgYGBgYHBwcICAgH' +
  'BwcGBgcHCAgICAkJCQgICAgJCQoKCgwMCwsODg4RERT/xABMAAEBAAAAAAAAAAAAAAAAAAAABgEBAQAAAAAAAAAAAAAAAAAABgcQ' +
  'AQAAAAAAAAAAAAAAAAAAAAARAQAAAAAAAAAAAAAAAAAAAAD/wAARCAACAAIDASIAAhEAAxEA/9oADAMBAAIRAxEAPwCLAFF/f//Z', 'base64');
