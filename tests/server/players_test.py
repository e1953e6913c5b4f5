"""Playlists that real players play. A directory of short MP3s whose names need encoding gets a
page with --playlist below /music/; Debian's mpv and VLC, headless with null audio, run as
nobody with a home of their own, follow the page's "Play all" link over nginx and python's
http.server on 127.0.0.1, and VLC opens the playlist from disk too. An entry counts as played
when the player exits 0 and the server logged a GET of it answered with the file: 200, or 206
where nginx answers the players' "Range: bytes=0-" (from disk: VLC's log shows it opened).
mpv reads a local playlist's entries as literal paths, so it is not asked to play from disk.

Usage: players_test.py PATH_OF_MP3TOHTML
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server_support  # noqa: E402

CLI = None

# A space, "é", "#", "%" and Japanese, and one name that needs nothing.
NAMES = [
    "My Song.mp3",
    "Caf\u00e9.mp3",
    "#1 hit.mp3",
    "100% pure.mp3",
    "\u65e5\u672c\u8a9e \u306e\u6b4c.mp3",
    "plain.mp3",
]

NOBODY = 65534
PLAYER_TIMEOUT = 60

# Nothing from the user's set-up, no network lookups of their own, no window, no sound card.
MPV = ["mpv", "--no-config", "--ao=null", "--ao-null-untimed", "--vo=null", "--no-video", "--ytdl=no",
       "--load-scripts=no", "--input-terminal=no", "--msg-level=all=warn"]
VLC = ["vlc", "--intf", "dummy", "--no-video", "--aout=dummy", "--play-and-exit", "--no-media-library", "--no-lua",
       "--no-metadata-network-access"]

PLAY_ALL = re.compile(r'<A HREF="([^"]*)">Play all</A>')
VLC_OPENED = re.compile(r"`(file://[^']*)' successfully opened")
HLS_TYPE = "application/vnd.apple.mpegurl"


class Music:
    """root/music/ holding the MP3s and the page written for them; readable by anyone, as the
    players run as nobody; removed at the end."""

    def __init__(self):
        self._temp = tempfile.TemporaryDirectory()
        self.root = self._temp.name
        self.music = os.path.join(self.root, "music")
        os.mkdir(self.music)
        for name in NAMES:
            with open(os.path.join(self.music, name), "wb") as out:
                out.write(server_support.short_mp3())
        done = server_support.run_cli(CLI, "--standard-links", "--link-prefix", "/music/", "--playlist", self.music)
        if done.returncode != 0:
            raise AssertionError("mp3tohtml failed: %r" % done.stderr)
        with open(os.path.join(self.music, "index.html"), "rb") as page:
            found = PLAY_ALL.findall(page.read().decode("utf-8", errors="replace"))
        if len(found) != 1:
            raise AssertionError("no single Play all link: %r" % found)
        self.play_all = found[0]
        self.home = os.path.join(self.root, "home")
        os.mkdir(self.home)
        for directory, _, files in os.walk(self.root):
            os.chmod(directory, 0o755)
            for name in files:
                os.chmod(os.path.join(directory, name), 0o644)
        if os.geteuid() == 0:
            os.chown(self.home, NOBODY, NOBODY)

    def paths(self):
        return {os.path.join(self.music, name) for name in NAMES}

    def close(self):
        self._temp.cleanup()


def run_player(command, home):
    """Runs a player to its end, as nobody when we are root (VLC refuses root), with only a
    temporary home and a plain PATH; returns the CompletedProcess, its output as text."""
    env = {"HOME": home, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
    drop = {"user": NOBODY, "group": NOBODY, "extra_groups": []} if os.geteuid() == 0 else {}
    return subprocess.run(command, env=env, cwd=home, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          errors="replace", timeout=PLAYER_TIMEOUT, check=False, **drop)


def played(requests):
    """The paths, decoded, of every GET answered with the file."""
    return {urllib.parse.unquote(path) for method, path, status in requests if method == "GET" and status in (200, 206)}


class PlayersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.music = Music()

    @classmethod
    def tearDownClass(cls):
        cls.music.close()

    def expected_paths(self):
        return {"/music/" + name for name in NAMES}

    def assert_plays_over(self, base, requests, player):
        url = base + self.music.play_all
        before = len(requests())
        done = run_player(player + [url], self.music.home)
        self.assertEqual(done.returncode, 0, done.stderr[-3000:])
        self.assertEqual(played(requests()[before:]) & self.expected_paths(), self.expected_paths(),
                         done.stderr[-3000:])

    def test_served_by_python(self):
        requests = []
        with server_support.serve(self.music.root, requests) as base:
            # Not the HLS type, which would keep VLC from reading it as a list of files.
            self.assertNotEqual(self.content_type(base + self.music.play_all), HLS_TYPE)
            for name, player in (("mpv", MPV), ("vlc", VLC)):
                with self.subTest(player=name):
                    self.assert_plays_over(base, lambda: list(requests), player)

    def test_served_by_nginx(self):
        with tempfile.TemporaryDirectory() as work:
            with server_support.serve_nginx(self.music.root, work) as (base, requests):
                self.assertNotEqual(self.content_type(base + self.music.play_all), HLS_TYPE)
                for name, player in (("mpv", MPV), ("vlc", VLC)):
                    with self.subTest(player=name):
                        self.assert_plays_over(base, requests, player)

    def test_vlc_from_disk(self):
        playlist = os.path.join(self.music.root, urllib.parse.unquote(self.music.play_all).lstrip("/"))
        done = run_player(VLC + ["--verbose=2", playlist], self.music.home)
        self.assertEqual(done.returncode, 0, done.stderr[-3000:])
        opened = {urllib.parse.unquote(urllib.parse.urlsplit(uri).path) for uri in VLC_OPENED.findall(done.stderr)}
        self.assertEqual(opened & self.music.paths(), self.music.paths(), done.stderr[-3000:])

    @staticmethod
    def content_type(url):
        with urllib.request.urlopen(url, timeout=10) as response:
            return response.headers.get_content_type()


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    CLI = sys.argv.pop(1)
    unittest.main()
