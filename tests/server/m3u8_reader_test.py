"""A playlist read back by python3-m3u8, which splits lines as str.splitlines does: a title
(TIT2) and a file name that carry U+2028 or U+2029 around a forged "#EXTINF" line and address
add no entry, and the real entries are there with their own addresses.

Usage: m3u8_reader_test.py PATH_OF_MP3TOHTML (run by Debian's /usr/bin/python3, which has m3u8)
"""

import os
import posixpath
import re
import sys
import tempfile
import unittest
import urllib.parse

import m3u8

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server_support  # noqa: E402

CLI = None

FORGED = "#EXTINF:999,Injected"
TITLE = "Title\u2028" + FORGED + "\u2028http://evil.example/evil.mp3"
# A name holds no "/", so the forged address in it is a relative one.
HOSTILE_NAME = "song\u2029" + FORGED + "\u2029evil.mp3"
TAGGED_NAME = "tagged.mp3"


def syncsafe(size):
    return bytes((size >> shift) & 0x7F for shift in (21, 14, 7, 0))


def id3v24(frames):
    """An ID3v2.4 tag of UTF-8 text frames, (frame id, text) each."""
    body = b""
    for frame_id, text in frames:
        data = b"\x03" + text.encode("utf-8")  # 3: UTF-8
        body += frame_id.encode("ascii") + syncsafe(len(data)) + b"\x00\x00" + data
    return b"ID3\x04\x00\x00" + syncsafe(len(body)) + body


class HostilePlaylistTest(unittest.TestCase):
    def test_line_separators_forge_no_entry(self):
        with tempfile.TemporaryDirectory() as music:
            with open(os.path.join(music, TAGGED_NAME), "wb") as out:
                out.write(id3v24([("TPE1", "Quiet Trio"), ("TIT2", TITLE)]) + server_support.short_mp3())
            with open(os.path.join(music, HOSTILE_NAME), "wb") as out:
                out.write(server_support.short_mp3())
            done = server_support.run_cli(CLI, "--playlist", music)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(music, "index.html"), "rb") as page:
                play_all = re.findall(r'<A HREF="/([^"]*)">Play all</A>', page.read().decode("windows-1252"))
            self.assertEqual(len(play_all), 1)
            with open(os.path.join(music, urllib.parse.unquote(play_all[0])), encoding="utf-8") as playlist:
                text = playlist.read()

        segments = m3u8.loads(text).segments
        # Each entry names its own file of the playlist's directory.
        named = [posixpath.normpath(urllib.parse.unquote(segment.uri)) for segment in segments]
        self.assertEqual(sorted(named), sorted([HOSTILE_NAME, TAGGED_NAME]))
        # The separators became blanks. (m3u8 itself drops every "#EXTINF:" from a title.)
        titles = {segment.uri: segment.title for segment in segments}
        self.assertTrue(titles[TAGGED_NAME].startswith("Quiet Trio - Title "), titles)
        self.assertTrue(titles[TAGGED_NAME].endswith(" http://evil.example/evil.mp3"), titles)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    CLI = sys.argv.pop(1)
    unittest.main()
