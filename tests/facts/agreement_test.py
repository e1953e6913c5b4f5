#!/usr/bin/python3
"""Every row of a modern page of real MP3s against the truth of their streams and tags.

The page is written by the program over the fetched corpus (fetch_corpus.sh) and files made here
with lame and ffmpeg. Each of its rows is compared, field by field (FIELDS), with what the field
should be; ffprobe, mediainfo and mutagen are read beside it and shown in the table for context.
A row that disagrees fails the test unless KNOWN_DISAGREEMENTS lists it, and a listed one that
agrees fails it too, so the list only ever shrinks.

usage: agreement_test.py PROGRAM CORPUS_FILES_DIR [--keep DIR]
"""

from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
import html as html_module
from html.parser import HTMLParser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from typing import Callable, Optional

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import frames  # noqa: E402

# ------------------------------------------------------------------------------------------------
# Files made here: name -> shell command writing $OUT (sources: $NOISE, a pink noise that comes and
# goes so VBR frames vary; $TONE, a steady tone). Bitrates and lengths are chosen so that reading
# the first frame as CBR would be far off.

MADE = {
    "cbr-info.mp3": "lame --quiet -b 128 $NOISE $OUT",
    "cbr-no-header.mp3": "lame --quiet -b 128 -t $NOISE $OUT",
    "vbr-xing.mp3": "lame --quiet -V 4 $NOISE $OUT",
    "vbr-no-header.mp3": "lame --quiet -V 4 -t $LONG $OUT",
    "vbr-no-header-mono.mp3": "lame --quiet -m m -V 6 -t $NOISE $OUT",
    "abr-no-header.mp3": "lame --quiet --abr 100 -t $LONG $OUT",
    "ffmpeg-vbr-no-xing.mp3": "ffmpeg -v error -i $NOISE -c:a libmp3lame -q:a 3 -write_xing 0 -id3v2_version 0 $OUT",
    "mpeg2-vbr-no-header.mp3": "lame --quiet -V 5 --resample 22.05 -t $NOISE $OUT",
    "mpeg2-cbr-info.mp3": "lame --quiet -b 64 --resample 24 $NOISE $OUT",
    "mpeg25-vbr-no-header.mp3": "lame --quiet -V 6 --resample 8 -t $NOISE $OUT",
    "mpeg25-vbr-xing.mp3": "lame --quiet -V 6 --resample 11.025 $NOISE $OUT",
    "free-format.mp3": "lame --quiet --freeformat -b 400 -t $TONE $OUT",
    "vbr-no-header-tags.mp3": "lame --quiet -V 4 -t --add-id3v2 --tt Made --ta Here $NOISE $OUT",
    "vbr-no-header-junk.mp3": "head -c 1000 /dev/zero >$OUT && lame --quiet -V 4 -t $NOISE - >>$OUT",
    # A partial download: the Xing header claims the whole song.
    "vbr-xing-cut.mp3": "lame --quiet -V 4 $LONG $WORK/long.mp3 && head -c 20000 $WORK/long.mp3 >$OUT",
    # Two files joined: the header claims the first only.
    "vbr-xing-joined.mp3": "lame --quiet -V 4 $NOISE $WORK/a.mp3 && lame --quiet -V 4 $LONG $WORK/b.mp3"
    " && cat $WORK/a.mp3 $WORK/b.mp3 >$OUT",
    "one-frame.mp3": "lame --quiet -b 128 -t $NOISE $WORK/one.mp3 && head -c 417 $WORK/one.mp3 >$OUT",
    "text.mp3": "printf 'Not audio at all, only words.\\n' >$OUT",
    "wave.mp3": "ffmpeg -v error -i $TONE -f wav $OUT",
    "id3v1-only.mp3": "printf 'TAG%-30s%-30s%-30s2001%-30s\\377' Title Artist Album Comment >$OUT",
    # Tags as other tools write them, in each version and encoding they offer.
    "tag-eyed3-v23-utf16.mp3": "lame --quiet -b 128 $TONE $OUT && eyeD3 --quiet --to-v2.3 --encoding utf16"
    " -a 'Björk' -t 'Jóga' -A 'Homogenic' -Y 1997 -G Electronic $OUT >/dev/null",
    "tag-eyed3-v24-utf8.mp3": "lame --quiet -b 128 $TONE $OUT && eyeD3 --quiet --to-v2.4 --encoding utf8"
    " -a 'Sigur Rós' -t 'Hoppípolla' -A 'Takk...' -Y 2005 -G 13 $OUT >/dev/null",
    "tag-eyed3-v24-latin1.mp3": "lame --quiet -b 128 $TONE $OUT && eyeD3 --quiet --to-v2.4 --encoding latin1"
    " -a 'Café Tacvba' -t 'Eres' -A 'Cuatro caminos' -Y 2003 -G 'Latin' $OUT >/dev/null",
    "tag-id3v2-v23.mp3": "lame --quiet -b 128 $TONE $OUT && id3v2 -2 -a 'Plain Artist' -t 'Plain Title'"
    " -A 'Plain Album' -y 1999 -g 17 $OUT",
    "tag-id3v2-v1.mp3": "lame --quiet -b 128 $TONE $OUT && id3v2 -1 -a 'Old Artist' -t 'Old Title' -y 1988 -g 8 $OUT",
}

# Tags written by mutagen itself on a plain stream: name -> (ID3v2 version, encoding, frames).
MUTAGEN_MADE = {
    "tag-mutagen-v23-latin1.mp3": (3, 0, {"TPE1": ["Caf\u00e9 Trio"], "TIT2": ["Tab\there"], "TCON": ["(13)(17)"],
                                          "TYER": ["1984"]}),
    "tag-mutagen-v23-utf16.mp3": (3, 1, {"TPE1": ["Artist One", "Artist Two"], "TIT2": ["\u65e5\u672c\u8a9e"],
                                         "TALB": ["Line\nbreak"], "TCON": ["(40)"]}),
    "tag-mutagen-v24-utf16be.mp3": (4, 2, {"TPE1": ["\u041f\u0440\u0438\u0432\u0435\u0442"],
                                           "TIT2": ["evil\u202egpj"], "TDRC": ["2011-05-01"]}),
    "tag-mutagen-v24-utf8.mp3": (4, 3, {"TPE1": ["One", "Two", "Three"], "TIT2": ["\ufeffMarked"],
                                        "TCON": ["13", "17", "Custom"], "TALB": ["x" * 2000]}),
}


def write_mutagen_tags(base, into):
    import mutagen.id3
    for name, (version, encoding, frames) in MUTAGEN_MADE.items():
        path = os.path.join(into, "made-" + name)
        shutil.copyfile(base, path)
        tag = mutagen.id3.ID3()
        for frame_id, values in frames.items():
            tag.add(getattr(mutagen.id3, frame_id)(encoding=encoding, text=values))
        tag.save(path, v2_version=version, v23_sep=None)

SOURCES = {
    "NOISE": "anoisesrc=d=12:c=pink:r=44100:a=0.6:seed=21,volume='if(lt(mod(t\\,3)\\,1.5)\\,1\\,0.02)':eval=frame",
    "LONG": "anoisesrc=d=62:c=pink:r=44100:a=0.6:seed=22,volume='if(lt(mod(t\\,5)\\,1)\\,1\\,0.01)':eval=frame",
    "TONE": "sine=f=440:d=6:r=44100",
}


def make_files(into, work):
    env = dict(os.environ, WORK=work)
    for name, source in SOURCES.items():
        path = os.path.join(work, name.lower() + ".wav")
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", source, "-ac", "2", path], check=True)
        env[name] = path
    for name, command in MADE.items():
        subprocess.run(["bash", "-c", command], env=dict(env, OUT=os.path.join(into, "made-" + name)), check=True)
    base = os.path.join(work, "plain.mp3")
    subprocess.run(["lame", "--quiet", "-b", "128", env["TONE"], base], check=True)
    write_mutagen_tags(base, into)


# ------------------------------------------------------------------------------------------------
# What other readers say of a file, each read once when a field first asks for it.

class Readers:
    def __init__(self, path):
        self.path = path
        self._cache = {}

    def _once(self, key, read):
        if key not in self._cache:
            try:
                self._cache[key] = read()
            except Exception as error:  # a reader that fails on a file says nothing of it
                self._cache[key] = error
        value = self._cache[key]
        return None if isinstance(value, Exception) else value

    @property
    def frames(self):
        return self._once("frames", lambda: frames.walk_file(self.path))

    @property
    def ffprobe(self):
        def read():
            out = subprocess.run(["ffprobe", "-v", "quiet", "-of", "json", "-show_format", "-show_streams",
                                  self.path], capture_output=True, text=True).stdout
            return json.loads(out or "{}")
        return self._once("ffprobe", read)

    @property
    def mediainfo(self):
        def read():
            out = subprocess.run(["mediainfo", "--Output=JSON", self.path], capture_output=True, text=True).stdout
            tracks = (json.loads(out or "{}").get("media") or {}).get("track", [])
            return {t.get("@type"): t for t in tracks}
        return self._once("mediainfo", read)

    @property
    def mutagen(self):
        def read():
            import mutagen.mp3
            return mutagen.mp3.MP3(self.path)
        return self._once("mutagen", read)

    @property
    def mutagen_tags(self):
        return self._once("mutagen tags", lambda: MutagenTags(self.path))


# ------------------------------------------------------------------------------------------------
# Tags as mutagen reads them, under the page's text rules (docs/tags.md): field by field from the
# ID3v2 tag, then the APEv2 tag, then the ID3v1 tag; lists joined by " / "; byte order marks and
# blanks at the start, blanks at the end trimmed; cut to 1,024 bytes; tabs and line breaks as a
# space, other controls dropped, bidirectional formatting characters as U+FFFD.

BLANKS = " \t\n\v\f\r\0"
BIDI_CONTROLS = set(range(0x202A, 0x202F)) | set(range(0x2066, 0x206A)) | {0x200E, 0x200F, 0x061C}
KEPT_BYTES = 1024


def kept_text(text):
    while True:
        text = text.lstrip(BLANKS)
        if not text.startswith("\ufeff"):
            break
        text = text[1:]
    text = text.rstrip(BLANKS)
    data = text.encode("utf-8", "surrogatepass")
    if len(data) > KEPT_BYTES:
        text = data[:KEPT_BYTES].decode("utf-8", "ignore").rstrip(BLANKS)
    return text


def shown_text(text):
    out = []
    for ch in text:
        cp = ord(ch)
        if ch in "\t\n\v\f\r" or cp in (0x85, 0x2028, 0x2029):
            out.append(" ")
        elif cp < 0x20 or 0x7F <= cp <= 0x9F:
            continue
        elif cp in BIDI_CONTROLS:
            out.append("\ufffd")
        else:
            out.append(ch)
    return "".join(out)


def joined(values):
    return kept_text(" / ".join(str(v) for v in values))


def first_year(text):
    digits = str(text)[:4]
    try:
        year = int(digits)
    except ValueError:
        return None
    return str(year) if year else None


class MutagenTags:
    """The three tags of a file as mutagen reads each of them."""

    def __init__(self, path):
        import mutagen.apev2
        import mutagen.id3

        def read(load):
            try:
                return load()
            except Exception:  # a tag mutagen cannot read, or none: it says nothing of the field
                return None

        self.id3v2 = read(lambda: mutagen.id3.ID3(path, load_v1=False))
        self.ape = read(lambda: mutagen.apev2.APEv2(path))
        with open(path, "rb") as f:
            f.seek(0, 2)
            size = f.tell()
            f.seek(max(0, size - 128))
            tail = f.read()
        self.id3v1 = read(lambda: mutagen.id3.ParseID3v1(tail)) if size >= 128 else None

    def _frame_text(self, frames, frame_id):
        frame = frames.get(frame_id) if frames else None
        if frame is None:
            return ""
        if frame_id == "TCON":
            genres = []
            for genre in frame.genres:
                if genre not in genres:
                    genres.append(genre)
            return joined(genres)
        return joined(frame.text)

    def _ape_text(self, key):
        if self.ape is None or key not in self.ape:
            return ""
        value = self.ape[key]
        return joined(list(value)) if hasattr(value, "__iter__") else ""

    def text(self, frame_id, ape_key):
        for value in (lambda: self._frame_text(self.id3v2, frame_id), lambda: self._ape_text(ape_key),
                      lambda: self._frame_text(self.id3v1, frame_id)):
            text = value()
            if text:
                return shown_text(text)
        return ""

    def year(self):
        for frames in (self.id3v2,):
            for frame_id in ("TDRC", "TDRL"):
                frame = frames.get(frame_id) if frames else None
                if frame is not None and frame.text and first_year(frame.text[0]):
                    return first_year(frame.text[0])
        if self.ape is not None and "Year" in self.ape and first_year(str(self.ape["Year"])):
            return first_year(str(self.ape["Year"]))
        frame = self.id3v1.get("TDRC") if self.id3v1 else None
        if frame is not None and frame.text and first_year(frame.text[0]):
            return first_year(frame.text[0])
        return ""


def _float(value):
    try:
        return float(value)
    except (TypeError, ValueError):
        return None


def ffprobe_seconds(r):
    probe = r.ffprobe or {}
    audio = [s for s in probe.get("streams", []) if s.get("codec_type") == "audio"]
    return _float(audio[0].get("duration")) if audio else None


def ffprobe_kbps(r):
    probe = r.ffprobe or {}
    audio = [s for s in probe.get("streams", []) if s.get("codec_type") == "audio"]
    bits = _float(audio[0].get("bit_rate")) if audio else None
    return bits / 1000 if bits else None


def mediainfo_seconds(r):
    return _float(((r.mediainfo or {}).get("Audio") or {}).get("Duration"))


def mediainfo_kbps(r):
    bits = _float(((r.mediainfo or {}).get("Audio") or {}).get("BitRate"))
    return bits / 1000 if bits else None


def mutagen_seconds(r):
    return r.mutagen.info.length if r.mutagen is not None and r.mutagen.info.length else None


def mutagen_kbps(r):
    return r.mutagen.info.bitrate / 1000 if r.mutagen is not None and r.mutagen.info.bitrate else None


# ------------------------------------------------------------------------------------------------
# The fields compared. Each names its page column, the truth it is held to (None: the cell must be
# blank), how a cell and a truth agree, and other readers' values shown beside it in the table.

def shown_seconds(cell):
    if not cell:
        return None
    seconds = 0
    for part in cell.split(":"):
        seconds = seconds * 60 + int(part)
    return seconds


def shown_kbps(cell):
    return int(cell.removesuffix(" kbit/s")) if cell else None


def within(tolerance):
    def agree(shown, truth):
        if truth is None or shown is None:
            return truth is None and shown is None
        return abs(shown - truth) <= tolerance
    return agree


def classic_kbps(cell):
    return None if cell == "Non standard bitrate" else int(cell.removesuffix("bps"))


@dataclass
class Field:
    name: str  # the page's column
    shown: Callable[[str], object]  # the cell's text as a value
    truth: Callable[[Readers], object]
    agree: Callable[[object, object], bool]
    others: dict  # reader name -> value of that reader, compared with the truth the same way
    applies: Callable[[str], bool] = lambda name: True  # which files the field is held to
    page: str = "modern"  # which of PAGES shows it

    @property
    def label(self):
        return self.name if self.page == "modern" else f"{self.name} ({self.page})"


STREAM_READERS = {
    "length": {"ffprobe": ffprobe_seconds, "mediainfo": mediainfo_seconds, "mutagen": mutagen_seconds},
    "bitrate": {"ffprobe": ffprobe_kbps, "mediainfo": mediainfo_kbps, "mutagen": mutagen_kbps},
}

FIELDS = [
    Field("length", shown_seconds, lambda r: r.frames.seconds, within(1.0), STREAM_READERS["length"]),
    Field("bitrate", shown_kbps, lambda r: r.frames.kbps, within(1.0), STREAM_READERS["bitrate"]),
    Field("bitrate", classic_kbps, lambda r: r.frames.kbps, within(1.0), STREAM_READERS["bitrate"],
          page="classic --accurate-info"),
]


def same_text(shown, truth):
    return (shown or "") == (truth or "")


def tag_field(column, frame_id, ape_key):
    def truth(r):
        tags = r.mutagen_tags
        return tags.text(frame_id, ape_key) if tags is not None else ""
    return Field(column, lambda cell: cell, truth, same_text, {})


FIELDS += [
    tag_field("artist", "TPE1", "Artist"),
    tag_field("title", "TIT2", "Title"),
    tag_field("album", "TALB", "Album"),
    Field("year", lambda cell: cell, lambda r: r.mutagen_tags.year() if r.mutagen_tags is not None else "",
          same_text, {}),
    tag_field("genre", "TCON", "Genre"),
]

# Rows known to disagree, as (file, field label) with the reason beside each: a mended one must
# leave the list.
GROUPED = ("a frame with a group byte: mutagen (ffprobe and mediainfo too) drops it, the page reads it after"
           " that byte, as the tag's format has it and Audio::Scan's own test expects ('Track Title')")
CUT_TAG = "the file ends inside its ID3v2 tag: mutagen reads none of it, the page the frames present"
KNOWN_DISAGREEMENTS_WHY = {
    ("libaudio-scan-perl_Audio-Scan-1.01_t_mp3_v2.3-group-id.mp3", "title"):
        GROUPED,
    ("libaudio-scan-perl_Audio-Scan-1.01_t_mp3_v2.4-group-id.mp3", "title"):
        GROUPED,
    ("libaudio-scan-perl_Audio-Scan-1.01_t_mp3_v2.3-multiple-tcon-text.mp3", "genre"):
        "TCON (55)(Text): the text after a code refines it and stands in its place; mutagen shows both",
    ("libaudio-scan-perl_Audio-Scan-1.01_t_mp3_v2.3-null-bytes.mp3", "year"):
        "TYER holds a whole date (1998-11-17), which mutagen's conversion to TDRC drops",
    ("taglib_taglib-1.13_tests_data_garbage.mp3", "artist"):
        "its ID3v2 tag follows junk at the start, where mutagen does not look for one",
    ("taglib_taglib-1.13_tests_data_garbage.mp3", "title"):
        "its ID3v2 tag follows junk at the start, where mutagen does not look for one",
    ("made-tag-mutagen-v23-utf16.mp3", "genre"):
        "genre 40 by TagLib's list of names, 'Alternative Rock'; mutagen and mediainfo say 'Alt. Rock', ffprobe"
        " 'AlternRock' (11 of the 192 names differ between these lists, docs/tags.md)",
    **{("taglib_taglib-1.13_tests_data_compressed_id3_frame.mp3", field): CUT_TAG
       for field in ("artist", "title", "album", "genre")},
    **{("taglib_taglib-1.13_tests_data_excessive_alloc.mp3", field): CUT_TAG
       for field in ("artist", "title", "year", "genre")},
    **{("taglib_taglib-1.13_tests_data_w000.mp3", field): CUT_TAG for field in ("artist", "title", "album", "genre")},
}
KNOWN_DISAGREEMENTS = set(KNOWN_DISAGREEMENTS_WHY)


# ------------------------------------------------------------------------------------------------
# The page.

COLUMNS = ["play", "number", "name", "artist", "title", "album", "year", "genre", "length", "bitrate", "size",
           "modified"]


class RowParser(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows = []
        self._row = None
        self._cell = None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self._row = []
        elif tag in ("td", "th") and self._row is not None:
            self._cell = []

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self._row is not None and self._cell is not None:
            self._row.append("".join(self._cell))
            self._cell = None
        elif tag == "tr" and self._row is not None:
            if len(self._row) == len(COLUMNS):
                self.rows.append(dict(zip(COLUMNS, self._row)))
            self._row = None

    def handle_data(self, data):
        if self._cell is not None:
            self._cell.append(data)


def modern_rows(html):
    parser = RowParser()
    parser.feed(html)
    return {row["name"]: row for row in parser.rows}


# A classic row's link and what follows it: "name</A> (<B>128bps</B>)".
CLASSIC_ROW = re.compile(r'<a class="three" HREF="[^"]*">([^<]*)</A> \(<B>([^<]*)</B>\)')


def classic_rows(html):
    return {html_module.unescape(name): {"bitrate": cell} for name, cell in CLASSIC_ROW.findall(html)}


# Each page the fields are read from: its options, and how its rows are read.
PAGES = {
    "modern": (["--style", "modern"], "utf-8", modern_rows),
    "classic --accurate-info": (["--bitrate", "--accurate-info"], "cp1252", classic_rows),
}


def page_rows(program, directory, page):
    options, encoding, rows = PAGES[page]
    env = dict(os.environ, SOURCE_DATE_EPOCH="0")
    subprocess.run([program, *options, "--no-cache", directory], check=True, env=env, stdout=subprocess.DEVNULL)
    with open(os.path.join(directory, "index.html"), encoding=encoding) as written:
        return rows(written.read())


# ------------------------------------------------------------------------------------------------

def gather(corpus, into, work):
    for root, _, names in os.walk(corpus):
        for name in names:
            if name.lower().endswith(".mp3"):
                source = os.path.join(root, name)
                flat = os.path.relpath(source, corpus).replace(os.sep, "_")
                shutil.copyfile(source, os.path.join(into, flat))
    make_files(into, work)


def compare(program, directory):
    pages = {page: page_rows(program, directory, page) for page in sorted({f.page for f in FIELDS})}
    names = sorted(n for n in os.listdir(directory) if n.endswith(".mp3"))
    readers = {name: Readers(os.path.join(directory, name)) for name in names}
    # The external readers are slow to start: ask them all at once.
    with ThreadPoolExecutor(max_workers=4) as pool:
        list(pool.map(lambda r: (r.frames, r.ffprobe, r.mediainfo, r.mutagen), readers.values()))

    results = []  # (name, kind, field, agrees, shown cell, truth, {reader: agrees})
    for name in names:
        r = readers[name]
        kind = r.frames.kind
        for f in FIELDS:
            if not f.applies(name):
                continue
            row = pages[f.page].get(name)
            if row is None:
                raise SystemExit(f"{name}: no row on the {f.page} page")
            truth = f.truth(r)
            ok = f.agree(f.shown(row[f.name]), truth)
            others = {}
            for reader, value in f.others.items():
                others[reader] = f.agree(value(r), truth)
            results.append((name, kind, f.label, ok, row[f.name], truth, others))
    return results


def table(results):
    readers = sorted({reader for *_, others in results for reader in others})
    kinds = sorted({kind for _, kind, *_ in results})
    lines = ["| field | kind of stream | files | page | " + " | ".join(readers) + " |",
             "|---|---|---:|---:|" + "---:|" * len(readers)]
    for f in FIELDS:
        for kind in kinds:
            mine = [x for x in results if x[1] == kind and x[2] == f.label]
            if not mine:
                continue
            cells = [str(sum(1 for x in mine if x[3]))]
            # A tag field is held to mutagen's reading itself: no reader stands beside it.
            cells += [str(sum(1 for x in mine if x[6].get(reader))) if reader in f.others else "–"
                      for reader in readers]
            lines.append(f"| {f.label} | {kind} | {len(mine)} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def main(argv):
    program, corpus = argv[1], argv[2]
    keep = argv[4] if len(argv) > 4 and argv[3] == "--keep" else None
    with tempfile.TemporaryDirectory(prefix="mp3tohtml-agreement-") as scratch:
        directory = os.path.join(scratch, "page")
        work = os.path.join(scratch, "work")
        os.mkdir(directory)
        os.mkdir(work)
        gather(corpus, directory, work)
        results = compare(program, directory)
        if keep:
            shutil.copytree(directory, keep, dirs_exist_ok=True)

    print("Agreement with a count of the frames (page, and each reader for comparison):")
    print(table(results))
    failures = []
    for name, kind, field, ok, shown, truth, _ in results:
        known = (name, field) in KNOWN_DISAGREEMENTS
        if not ok and not known:
            failures.append(f"{name} ({kind}): {field} shown {shown!r}, the truth is {truth!r}")
        elif ok and known:
            failures.append(f"{name}: {field} agrees now; drop it from KNOWN_DISAGREEMENTS")
    listed = {(n, f) for n, _, f, *_ in results}
    failures += [f"{n}: {f} is listed in KNOWN_DISAGREEMENTS but not on the page"
                 for n, f in sorted(KNOWN_DISAGREEMENTS - listed)]
    for (name, field), why in sorted(KNOWN_DISAGREEMENTS_WHY.items()):
        print(f"known: {name}: {field}: {why}")
    for line in failures:
        print("FAIL " + line)
    print(f"{len(results)} comparisons, {len(failures)} failures, {len(KNOWN_DISAGREEMENTS)} known disagreements")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
