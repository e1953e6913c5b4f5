"""Playlists that real players play, served and from disk. A directory of short MP3s whose names
hold every kind of awkward character gets its index.m3u (--playlist) below /music/. Debian's mpv,
VLC, mpg123 and mplayer, headless with null audio, run as nobody with a home of their own, play
it over python's http.server, nginx, Apache, lighttpd and Caddy on 127.0.0.1 and from disk. An
entry counts as played over HTTP when the server logged a GET of its file answered with it (200,
or 206 for a range), from disk when the player opened the file (strace). GNOME's parser
(totem-pl-parser, through GObject introspection) is asked what it reads, for the record only.

What must play: over nginx (with the types entry docs/playlists.md gives), Apache, lighttpd and
Caddy every entry in all four, but for the names that lighttpd refuses whoever asks; over python's server every entry whose name is well-formed UTF-8
(mpg123 sends a name's bytes beyond ASCII raw, which python's server reads as Latin-1: only its
ASCII names); from disk every entry whose name needs no server. The whole matrix is printed.

Usage: players_test.py PATH_OF_MP3TOHTML
"""

import concurrent.futures
import os
import posixpath
import re
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server_support  # noqa: E402

CLI = None

NAMES = [
    b"plain.mp3",
    b"My Song.mp3",
    "Caf\u00e9.mp3".encode(),
    "Cafe\u0301 decomposed.mp3".encode(),
    "\u65e5\u672c\u8a9e \u306e\u6b4c \U0001f3b5.mp3".encode(),
    b"semi;colon&amp=eq+plus,comma!bang@at$dollar~tilde.mp3",
    b"brackets [1] (2) {3}.mp3",
    b"quote's \"double\" <angle>|pipe^caret`tick.mp3",
    b"a:b.mp3",
    b"http:not a scheme.mp3",
    b" leading blank.mp3",
    b"-dash first.mp3",
    b"#1 hit.mp3",
    b"what?.mp3",
    b"100% pure.mp3",
    b"x%20y.mp3",
    b"back\\slash.mp3",
    b"tab\there.mp3",
    "line\u2028separator.mp3".encode(),
    "evil\u202egpj.mp3".encode(),
    b"bad\xff byte.mp3",
]


def well_formed(name):
    try:
        name.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def needs_server(name):
    """What docs/playlists.md says: "#", "?", "%", a backslash, a control, U+2028, U+2029, a
    bidirectional formatting character, or a byte that is not UTF-8."""
    if not well_formed(name):
        return True
    text = name.decode("utf-8")
    bidi = "\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069\u200e\u200f\u061c"
    return any(c in "#?%\\\u2028\u2029" + bidi or ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F for c in text)


NOBODY = 65534
PLAYER_TIMEOUT = 120

# Nothing from the user's set-up, no network lookups of their own, no window, no sound card, and
# as fast as each can decode.
PLAYERS = {
    "mpv": ["mpv", "--no-config", "--ao=null", "--ao-null-untimed", "--vo=null", "--no-video", "--ytdl=no",
            "--load-scripts=no", "--input-terminal=no", "--msg-level=all=warn"],
    "vlc": ["vlc", "--intf", "dummy", "--no-video", "--aout=dummy", "--play-and-exit", "--no-media-library",
            "--no-lua", "--no-metadata-network-access"],
    "mpg123": ["mpg123", "-q", "-t", "-@"],
    "mplayer": ["mplayer", "-really-quiet", "-noconfig", "all", "-benchmark", "-ao", "null", "-vo", "null",
                "-playlist"],
}

OPENED = re.compile(rb'open(?:at)?\([^"]*"((?:[^"\\]|\\.)*)"')
HLS_TYPE = "application/vnd.apple.mpegurl"


class Music:
    """root/music/ holding the MP3s and their playlist; readable by anyone, as the players run as
    nobody; removed at the end."""

    def __init__(self):
        self._temp = tempfile.TemporaryDirectory(prefix="mp3tohtml-players-")
        self.root = self._temp.name
        self.music = os.path.join(self.root, "music")
        os.mkdir(self.music)
        for name in NAMES:
            with open(os.path.join(self.music.encode(), name), "wb") as out:
                out.write(server_support.short_mp3())
        done = server_support.run_cli(CLI, "--style", "modern", "--playlist", self.music)
        if done.returncode != 0:
            raise AssertionError("mp3tohtml failed: %r" % done.stderr)
        self.home = os.path.join(self.root, "home")
        os.mkdir(self.home)
        for directory, _, files in os.walk(self.root):
            os.chmod(directory, 0o755)
            for name in files:
                os.chmod(os.path.join(directory, name), 0o644)
        if os.geteuid() == 0:
            os.chown(self.home, NOBODY, NOBODY)

    def close(self):
        self._temp.cleanup()


def run_player(command, home):
    """Runs a player to its end, as nobody when we are root (VLC refuses root), with only a
    temporary home and a plain PATH."""
    env = {"HOME": home, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
    drop = {"user": NOBODY, "group": NOBODY, "extra_groups": []} if os.geteuid() == 0 else {}
    try:
        return subprocess.run(command, env=env, cwd=home, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=PLAYER_TIMEOUT, check=False, **drop)
    except subprocess.TimeoutExpired:
        return None


def name_in_music(path):
    """The name of the file of /music/ that a decoded path names, or None."""
    path = posixpath.normpath(path)
    head, name = posixpath.split(path)
    return name if head.endswith(b"/music") else None


def played_over(requests):
    """The names of /music/ that a GET was answered with."""
    names = set()
    for method, target, status in requests:
        if method == "GET" and status in (200, 206):
            sent = target.split("?", 1)[0].encode("latin-1")
            name = name_in_music(urllib.parse.unquote_to_bytes(sent))
            if name:
                names.add(name)
    return names


def play_served(base, requests, player, home):
    before = len(requests())
    run_player(PLAYERS[player] + [base + "/music/index.m3u"], home)
    # lighttpd writes its log a second or two late.
    deadline = time.monotonic() + 5
    while True:
        got = played_over(requests()[before:])
        if got >= set(NAMES) or time.monotonic() > deadline:
            return got
        time.sleep(0.25)


def play_from_disk(music, player, home):
    log = os.path.join(home, "strace-%s.log" % player)
    run_player(["strace", "-f", "-qq", "-e", "trace=open,openat", "-e", "status=successful", "-o", log]
               + PLAYERS[player] + [os.path.join(music.music, "index.m3u")], home)
    names = set()
    with open(log, "rb") as trace:
        for line in trace:
            found = OPENED.search(line)
            if found:
                path = found.group(1).decode("unicode_escape").encode("latin-1")
                name = name_in_music(path)
                if name and path.startswith(music.music.encode()):
                    names.add(name)
    os.remove(log)
    return names


def totem_reads(url):
    """The names of /music/ that GNOME's parser gives as entries of the playlist at url; None when
    it cannot be asked."""
    code = """
import sys
import gi
gi.require_version("TotemPlParser", "1.0")
from gi.repository import TotemPlParser
parser = TotemPlParser.Parser()
parser.connect("entry-parsed", lambda p, uri, metadata: print(uri))
parser.parse(sys.argv[1], False)
"""
    done = subprocess.run(["/usr/bin/python3", "-c", code, url], capture_output=True, timeout=60, check=False)
    if done.returncode != 0 and not done.stdout:
        return None
    names = set()
    for uri in done.stdout.split(b"\n"):
        if uri:
            name = name_in_music(urllib.parse.unquote_to_bytes(urllib.parse.urlsplit(uri).path))
            if name:
                names.add(name)
    return names


def shown(name):
    return name.decode("utf-8", errors="backslashreplace")


class PlayersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.music = Music()
        cls.matrix = {}
        cls.types = {}
        cls.mp3_types = {}
        cls.refused = {}  # by each server, asked directly for the file's exact bytes
        cls._play_everywhere()

    @classmethod
    def tearDownClass(cls):
        cls.music.close()

    @classmethod
    def _play_everywhere(cls):
        music = cls.music
        venues = ["python", "nginx (types entry)", "nginx (as shipped)", "apache", "lighttpd", "caddy"]
        with tempfile.TemporaryDirectory(prefix="mp3tohtml-servers-") as work, \
                concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
            os.chmod(work, 0o755)
            python_requests = []
            with server_support.serve(music.root, python_requests) as python_base:
                bases = {"python": (python_base, lambda: list(python_requests))}
                stack = []
                try:
                    for venue in venues[1:]:
                        server = venue.split()[0]
                        place = os.path.join(work, venue.replace(" ", "-").strip("()"))
                        os.mkdir(place)
                        os.chmod(place, 0o755)
                        types = server_support.NGINX_M3U_TYPES if venue == "nginx (types entry)" else ""
                        context = server_support.serve_with(server, music.root, place, types)
                        bases[venue] = context.__enter__()
                        stack.append(context)
                    for venue, (base, _) in bases.items():
                        with urllib.request.urlopen(base + "/music/index.m3u", timeout=10) as response:
                            cls.types[venue] = response.headers.get_content_type()
                        with urllib.request.urlopen(base + "/music/plain.mp3", timeout=10) as response:
                            cls.mp3_types[venue] = response.headers.get_content_type()
                        cls.refused[venue] = {name for name in NAMES if server_support.fetch(
                            base + "/music/" + urllib.parse.quote(name, safe=""))[0] != 200}
                    # One player at a time on each server, so that each server's log is one player's.
                    jobs = {}
                    for venue, (base, requests) in bases.items():
                        jobs[pool.submit(cls._play_all_on, base, requests)] = venue
                    jobs[pool.submit(cls._play_all_from_disk)] = "disk"
                    for job, venue in jobs.items():
                        for player, names in job.result().items():
                            cls.matrix[(venue, player)] = names
                    for venue, (base, _) in bases.items():
                        cls.matrix[(venue, "totem-pl-parser")] = totem_reads(base + "/music/index.m3u")
                finally:
                    for context in reversed(stack):
                        context.__exit__(None, None, None)
        cls.matrix[("disk", "totem-pl-parser")] = totem_reads("file://" + urllib.parse.quote(music.music)
                                                              + "/index.m3u")
        cls._print_matrix()

    @classmethod
    def _play_all_on(cls, base, requests):
        return {player: play_served(base, requests, player, cls.music.home) for player in PLAYERS}

    @classmethod
    def _play_all_from_disk(cls):
        return {player: play_from_disk(cls.music, player, cls.music.home) for player in PLAYERS}

    @classmethod
    def _print_matrix(cls):
        lines = ["", "Entries played, of %d (missing ones named):" % len(NAMES)]
        for (venue, player), names in cls.matrix.items():
            if names is None:
                lines.append("  %-20s %-16s could not be asked" % (venue, player))
                continue
            missing = [shown(name) for name in NAMES if name not in names]
            lines.append("  %-20s %-16s %2d/%d %s" % (venue, player, len(NAMES) - len(missing), len(NAMES),
                                                       ", ".join(repr(name) for name in missing)))
        lines.append("  .m3u sent as: " + ", ".join("%s %s" % item for item in cls.types.items()))
        print("\n".join(lines), file=sys.stderr)

    def assert_played(self, venue, player, expected):
        missing = sorted(shown(name) for name in expected - self.matrix[(venue, player)])
        self.assertEqual(missing, [], "%s, %s" % (venue, player))

    def test_every_entry_plays_over_the_usual_servers(self):
        for venue in ("nginx (types entry)", "apache", "lighttpd", "caddy"):
            for player in PLAYERS:
                with self.subTest(venue=venue, player=player):
                    self.assert_played(venue, player, set(NAMES) - self.refused[venue])

    def test_only_lighttpd_refuses_names_and_only_those_of_controls_and_bad_bytes(self):
        # lighttpd's default http-parseopts answer an address holding a control or a byte that is
        # not UTF-8 with 400, whoever asks: no playlist can help that.
        expected = {name for name in NAMES if not well_formed(name) or b"\t" in name}
        self.assertEqual(self.refused["lighttpd"], expected)
        for venue in ("nginx (types entry)", "apache", "caddy"):
            self.assertEqual(self.refused[venue], set(), venue)

    def test_python_serves_every_well_formed_name(self):
        for player in PLAYERS:
            with self.subTest(player=player):
                wanted = {name for name in NAMES if well_formed(name) and (player != "mpg123" or name.isascii())}
                self.assert_played("python", player, wanted)

    def test_from_disk_every_name_that_needs_no_server(self):
        for player in PLAYERS:
            with self.subTest(player=player):
                self.assert_played("disk", player, {name for name in NAMES if not needs_server(name)})

    def test_types_servers_send(self):
        # Not the HLS type, which would keep VLC from reading it as a list of files; Debian's nginx
        # knows no .m3u until told.
        self.assertEqual(self.types["nginx (as shipped)"], "application/octet-stream")
        self.assertEqual(self.types["nginx (types entry)"], "audio/x-mpegurl")
        self.assertEqual(self.mp3_types["nginx (types entry)"], "audio/mpeg", "mime.types still holds")
        self.assertNotIn(HLS_TYPE, self.types.values())


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    CLI = sys.argv.pop(1)
    unittest.main()
