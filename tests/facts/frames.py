"""A plain count of an MP3's frames, written from the MPEG audio frame layout alone: the truth the
agreement test holds the page and the other readers to.

The audio runs from after the leading ID3v2 tags to before the trailing ID3v1, APE, Lyrics3 and
ID3v2-footer tags. The first frame is the first header followed by two more valid headers; the
walk follows frame lengths and, where a header is bad, resyncs only where three consecutive
headers agree. A Xing, Info or VBRI frame is no audio: it is counted apart."""

from dataclasses import dataclass, field
import struct

_BITRATES = {
    (1, 1): [0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448],
    (1, 2): [0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384],
    (1, 3): [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
    (2, 1): [0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256],
    (2, 2): [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
    (2, 3): [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
}
_RATES = {1: [44100, 48000, 32000], 2: [22050, 24000, 16000], 25: [11025, 12000, 8000]}


@dataclass(frozen=True)
class Header:
    version: int  # 1, 2 or 25
    layer: int
    bitrate_index: int
    kbps: int  # 0: free format
    rate: int
    padding: int
    mono: bool
    crc: bool

    @property
    def samples(self):
        if self.layer == 1:
            return 384
        return 1152 if self.layer == 2 or self.version == 1 else 576

    def length(self, free_bytes=0):
        """The frame's bytes; a free-format frame's without padding come from the stream."""
        if self.kbps == 0:
            return free_bytes + self.padding * (4 if self.layer == 1 else 1) if free_bytes else 0
        if self.layer == 1:
            return (12000 * self.kbps // self.rate + self.padding) * 4
        per = 144000 if self.layer == 2 or self.version == 1 else 72000
        return per * self.kbps // self.rate + self.padding

    def same_stream(self, other):
        return (self.version, self.layer, self.rate) == (other.version, other.layer, other.rate) and (
            (self.kbps == 0) == (other.kbps == 0)
        )


def parse_header(b):
    if len(b) < 4 or b[0] != 0xFF or (b[1] & 0xE0) != 0xE0:
        return None
    version = {0: 25, 2: 2, 3: 1}.get((b[1] >> 3) & 3)
    layer = {1: 3, 2: 2, 3: 1}.get((b[1] >> 1) & 3)
    index = b[2] >> 4
    rate_index = (b[2] >> 2) & 3
    if version is None or layer is None or index == 15 or rate_index == 3:
        return None
    table = _BITRATES[(1 if version == 1 else 2, layer)]
    return Header(version, layer, index, table[index], _RATES[version][rate_index], (b[2] >> 1) & 1,
                  (b[3] >> 6) == 3, (b[1] & 1) == 0)


@dataclass
class Walk:
    frames: int = 0  # audio frames, the Xing/Info/VBRI frame not among them
    audio_bytes: int = 0
    first: Header = None
    info: str = ""  # "Xing", "Info", "VBRI" or ""
    info_frames: int = None  # what that frame claims
    info_bytes: int = None
    bitrates: set = field(default_factory=set)
    resyncs: int = 0

    @property
    def seconds(self):
        return self.frames * self.first.samples / self.first.rate if self.frames else None

    @property
    def kbps(self):
        return self.audio_bytes * 8 / self.seconds / 1000 if self.frames else None

    def claimed_seconds(self):
        if self.info_frames is None or not self.frames:
            return None
        return self.info_frames * self.first.samples / self.first.rate

    @property
    def kind(self):
        if not self.frames:
            return "no stream"
        if self.info and self.info_frames is not None and abs(self.info_frames - self.frames) > 3:
            return "header not matching the file"
        if self.first.kbps == 0:
            return "free format"
        if self.info == "VBRI":
            return "VBR with VBRI"
        if self.info == "Xing":
            return "VBR with Xing" if len(self.bitrates) > 1 else "CBR with Xing"
        if self.info == "Info":
            return "CBR with Info"
        return "VBR without header" if len(self.bitrates) > 1 else "CBR without header"


def audio_bounds(data):
    start = 0
    while data[start:start + 3] == b"ID3" and len(data) >= start + 10:
        size = 0
        for byte in data[start + 6:start + 10]:
            size = (size << 7) | (byte & 0x7F)
        start += 10 + size + (10 if data[start + 5] & 0x10 else 0)
    end = len(data)
    while True:
        before = end
        if end - 128 >= start and data[end - 128:end - 125] == b"TAG":
            end -= 128
        if end - 32 >= start and data[end - 32:end - 24] == b"APETAGEX":
            size = struct.unpack("<I", data[end - 20:end - 16])[0]
            flags = struct.unpack("<I", data[end - 12:end - 8])[0]
            end -= size + (32 if flags & 0x80000000 else 0)
        if end - 15 >= start and data[end - 9:end] == b"LYRICS200" and data[end - 15:end - 9].isdigit():
            end -= int(data[end - 15:end - 9]) + 15
        if data[end - 9:end] == b"LYRICSEND":
            begin = data.rfind(b"LYRICSBEGIN", max(start, end - 5100), end)
            if begin >= 0:
                end = begin
        if end - 10 >= start and data[end - 10:end - 7] == b"3DI":
            size = 0
            for byte in data[end - 4:end]:
                size = (size << 7) | (byte & 0x7F)
            end -= size + 20
        if end == before or end < start:
            break
    return start, max(start, end)


def _free_bytes(data, pos, end, first):
    """A free-format stream's frame size without padding: the distance to the next like header."""
    for nxt in range(pos + 4, min(end - 3, pos + 4 * 2880)):
        h = parse_header(data[nxt:nxt + 4])
        if h and h.same_stream(first) and data[nxt + 1] == data[pos + 1]:
            return nxt - pos - first.padding * (4 if first.layer == 1 else 1)
    return 0


def _chain(data, pos, end, first, free):
    """Three headers of one stream one after another from pos, or fewer up to the audio's end."""
    for _ in range(3):
        h = parse_header(data[pos:pos + 4])
        if h is None or (first and not h.same_stream(first)):
            return False
        length = h.length(free)
        if length < 4 or pos + length > end:
            return False
        first = first or h
        pos += length
        if pos == end:
            return True
    return True


def _info_frame(walk, frame, h):
    side = (32 if not h.mono else 17) if h.version == 1 else (17 if not h.mono else 9)
    for at in (4 + side, 4 + side + 2):
        tag = frame[at:at + 4]
        if tag in (b"Xing", b"Info") and len(frame) >= at + 8:
            flags = struct.unpack(">I", frame[at + 4:at + 8])[0]
            at += 8
            walk.info = tag.decode()
            if flags & 1:
                walk.info_frames = struct.unpack(">I", frame[at:at + 4])[0]
                at += 4
            if flags & 2:
                walk.info_bytes = struct.unpack(">I", frame[at:at + 4])[0]
            return True
    if frame[36:40] == b"VBRI" and len(frame) >= 54:
        walk.info = "VBRI"
        walk.info_bytes, walk.info_frames = struct.unpack(">II", frame[46:54])
        return True
    return False


def walk(data):
    start, end = audio_bounds(data)
    result = Walk()
    pos = start
    free = 0
    while pos + 4 <= end:
        h = parse_header(data[pos:pos + 4])
        first = result.first
        if first is None:
            candidate = _free_bytes(data, pos, end, h) if h and h.kbps == 0 else 0
            if h is None or not _chain(data, pos, end, None, candidate):
                pos += 1
                continue
            free = candidate
        elif not (h and h.same_stream(first) and 4 <= h.length(free) and pos + h.length(free) <= end):
            result.resyncs += 1
            pos += 1
            while pos + 4 <= end and not _chain(data, pos, end, first, free):
                pos += 1
            continue
        length = h.length(free)
        if first is None:
            result.first = h
            if _info_frame(result, data[pos:pos + length], h):
                pos += length
                continue
        result.frames += 1
        result.audio_bytes += length
        result.bitrates.add(h.kbps)
        pos += length
    return result


def walk_file(path):
    with open(path, "rb") as f:
        return walk(f.read())
