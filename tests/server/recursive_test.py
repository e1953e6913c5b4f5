"""Recursive runs served by python's http.server: a three-level tree gets a page in every
directory, every link of every page and of every playlist comes back 200 with the file's own
bytes, and a hand-written page is left as it was, still linked from the page above.

Usage: recursive_test.py PATH_OF_MP3TOHTML
"""

import os
import sys
import tempfile
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server_support  # noqa: E402

CLI = None

HAND_WRITTEN = b"<html><body>My own page, <a href=\"blue.mp3\">blue</a></body></html>\n"
PAGE_MARK = b"<!-- mp3tohtml -->\r\n"
PLAYLIST_MARK = b"# <!-- mp3tohtml -->\n"


class Tree:
    """Files below root/base: dirs maps each directory (relative, "" for the top) to its files."""

    def __init__(self, base, dirs, hand_written):
        self._temp = tempfile.TemporaryDirectory()
        self.root = self._temp.name
        self.top = os.path.join(self.root, base) if base else self.root
        self.prefix = "/" + base + "/" if base else "/"
        self.files = {}
        for index, (directory, names) in enumerate(sorted(dirs.items())):
            os.makedirs(os.path.join(self.top, directory), exist_ok=True)
            for number, name in enumerate(names):
                path = os.path.join(directory, name)
                data = bytes([index, number, 0xFF]) + path.encode("utf-8") * (number + 2)
                self.write(path, data)
                self.files[path] = data
        self.hand_written = hand_written
        self.write(hand_written, HAND_WRITTEN)

    def write(self, relative, data):
        with open(os.path.join(self.top, relative), "wb") as out:
            out.write(data)

    def read(self, relative):
        with open(os.path.join(self.top, relative), "rb") as source:
            return source.read()

    def written(self, name):
        """Every file of that name below the top, relative paths."""
        found = set()
        for directory, _, names in os.walk(self.top):
            if name in names:
                found.add(os.path.relpath(os.path.join(directory, name), self.top))
        return found

    def relative(self, href):
        self_prefix = self.prefix
        if not href.startswith(self_prefix):
            raise AssertionError("%r is not below %r" % (href, self_prefix))
        return urllib.parse.unquote(href[len(self_prefix):])

    def close(self):
        self._temp.cleanup()


class RecursiveServerTest(unittest.TestCase):
    def make_tree(self, base, dirs, hand_written):
        tree = Tree(base, dirs, hand_written)
        self.addCleanup(tree.close)
        return tree

    def run_cli(self, tree, *options):
        done = server_support.run_cli(CLI, "--recursive", *options, tree.top)
        self.assertEqual(done.returncode, 0, done.stderr)
        hand = os.path.join(tree.top, tree.hand_written)
        self.assertEqual(done.stderr.decode("utf-8"),
                         "mp3tohtml: left alone: %s (not written by mp3tohtml, or by a run without --recursive; --force replaces it)\n" % hand)
        return done

    def crawl(self, tree, base, playlists):
        """Follows every link from the top page; returns the pages and playlists reached."""
        pages, lists, queue = set(), set(), [tree.prefix + "index.html"]
        hand_reached = False
        while queue:
            href = queue.pop(0)
            relative = tree.relative(href)
            status, body = server_support.fetch_href(base, href)
            self.assertEqual(status, 200, href)
            self.assertEqual(body, tree.read(relative), href)
            if relative == tree.hand_written:
                hand_reached = True
                continue
            pages.add(relative)
            self.assertTrue(body.endswith(PAGE_MARK), href)
            links = [h for h in server_support.hrefs(body) if not urllib.parse.urlsplit(h).scheme]
            for link in links:
                target = tree.relative(link)
                if target.endswith("index.m3u"):
                    lists.add(target)
                    self.check_playlist(tree, base, link)
                elif target.endswith("index.html"):
                    queue.append(link)
                else:
                    status, data = server_support.fetch_href(base, link)
                    self.assertEqual((status, data), (200, tree.files[target]), link)
        self.assertTrue(hand_reached, "no row links the hand-written page")
        if not playlists:
            self.assertEqual(lists, set())
        return pages, lists

    def check_playlist(self, tree, base, href):
        status, body = server_support.fetch_href(base, href)
        self.assertEqual(status, 200, href)
        self.assertTrue(body.startswith(b"#EXTM3U\n") and body.endswith(PLAYLIST_MARK), body)
        # Entries are relative to the playlist, so they resolve as a player resolves them.
        entries = [urllib.parse.urljoin(href, line)
                   for line in body.decode("utf-8").split("\n") if line and not line.startswith("#")]
        directory = os.path.dirname(tree.relative(href))
        expected = sorted((p for p in tree.files if os.path.dirname(p) == directory and p.endswith(".mp3")),
                          key=lambda p: os.path.basename(p).lower())
        self.assertEqual([tree.relative(e) for e in entries], expected)
        for entry in entries:
            # As a player asks for it: what the entry holds raw, encoded.
            status, data = server_support.fetch_href(base, entry)
            self.assertEqual((status, data), (200, tree.files[tree.relative(entry)]), entry)

    def check_tree(self, tree, served_root, expected_pages, playlists):
        with server_support.serve(served_root) as base:
            pages, lists = self.crawl(tree, base, playlists)
        self.assertEqual(pages, expected_pages)
        self.assertEqual(tree.written("index.html"), expected_pages | {tree.hand_written})
        if playlists:
            self.assertEqual(lists, {os.path.join(os.path.dirname(p), "index.m3u") for p in expected_pages})
            self.assertEqual(tree.written("index.m3u"), lists)
        self.assertEqual(tree.read(tree.hand_written), HAND_WRITTEN)

    def test_classic_links_at_the_servers_root(self):
        # Names the classic escaping serves: no spaces, no accents.
        dirs = {
            "": ["top.mp3", "readme.txt"],
            "Rock": ["Song-1.mp3", "notes.txt"],
            "Rock/Live": ["gig_2001.mp3"],
            "Rock/Live/Encore": ["last.mp3", "zz.MP3"],
            "Jazz": ["blue.mp3"],
            "Jazz/Cool": ["cool.mp3"],
            ".hidden": ["secret.mp3"],
        }
        tree = self.make_tree("", dirs, "Jazz/index.html")
        self.run_cli(tree)
        expected = {"index.html", "Rock/index.html", "Rock/Live/index.html", "Rock/Live/Encore/index.html"}
        self.check_tree(tree, tree.root, expected, playlists=False)

    def test_standard_links_playlists_below_a_prefix(self):
        dirs = {
            "": ["My Song.mp3", "#1 hit.mp3"],
            "Rock & Roll": ["why?.mp3", "100% pure.mp3", "cover.jpg"],
            "Rock & Roll/Caf\u00e9 + Bar": ["a+b.mp3", "Tom & Jerry.mp3"],
            "Rock & Roll/Caf\u00e9 + Bar/\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac #3": ["\u65e5\u672c\u8a9e.mp3"],
            "Empty 50%": [],
            "Hand made": ["blue.mp3"],
            "Hand made/Inside": ["inner.mp3"],
        }
        tree = self.make_tree("music", dirs, "Hand made/index.html")
        self.run_cli(tree, "--standard-links", "--link-prefix", "/music/", "--playlist")
        expected = {
            "index.html",
            "Rock & Roll/index.html",
            "Rock & Roll/Caf\u00e9 + Bar/index.html",
            "Rock & Roll/Caf\u00e9 + Bar/\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac #3/index.html",
            "Empty 50%/index.html",
        }
        self.check_tree(tree, tree.root, expected, playlists=True)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    CLI = sys.argv.pop(1)
    unittest.main()
