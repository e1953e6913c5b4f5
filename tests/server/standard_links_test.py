"""Pages with standard links, served by python's http.server below /music/: every link of a
directory of awkward names comes back 200 with the file's own bytes. The classic page's links to
a name with a space or an accent do not resolve on such a server, which is why the option exists.

Usage: standard_links_test.py PATH_OF_MP3TOHTML
"""

import os
import sys
import tempfile
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server_support  # noqa: E402

CLI = None

# Spaces, "#", "?", "%", "é", "+", "&", Greek and Japanese, and one name that needs nothing.
NAMES = [
    "My Song.mp3",
    "#1 hit.mp3",
    "why?.mp3",
    "100% pure.mp3",
    "Caf\u00e9 Blues.mp3",
    "a+b.mp3",
    "Tom & Jerry.mp3",
    "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.mp3",
    "\u65e5\u672c\u8a9e \u306e\u6b4c.mp3",
    "plain.mp3",
]


def contents(index, name):
    """Bytes of their own for every file, binary included, so a wrong file cannot pass."""
    return bytes([index, 0, 0xFF, 0x80]) + name.encode("utf-8") * (index + 1)


class ServedTree:
    """root/music/ holding the fixture; removed at the end."""

    def __init__(self):
        self._temp = tempfile.TemporaryDirectory()
        self.root = self._temp.name
        self.music = os.path.join(self.root, "music")
        os.mkdir(self.music)
        self.files = {}
        for index, name in enumerate(NAMES):
            data = contents(index, name)
            with open(os.path.join(self.music, name), "wb") as out:
                out.write(data)
            self.files[name] = data

    def write_page(self, *options):
        done = server_support.run_cli(CLI, *options, self.music)
        if done.returncode != 0:
            raise AssertionError("mp3tohtml failed: %r" % done.stderr)
        with open(os.path.join(self.music, "index.html"), "rb") as page:
            return page.read()

    def close(self):
        self._temp.cleanup()


class StandardLinksServerTest(unittest.TestCase):
    def setUp(self):
        self.tree = ServedTree()
        self.addCleanup(self.tree.close)

    def assert_every_link_serves_its_file(self, page):
        # The footer's link to the program's home page is the only one to another host.
        links = [href for href in server_support.hrefs(page) if not urllib.parse.urlsplit(href).scheme]
        self.assertEqual(len(links), len(NAMES))
        linked = set()
        with server_support.serve(self.tree.root) as base:
            for href in links:
                self.assertTrue(href.startswith("/music/"), href)
                status, body = server_support.fetch_href(base, href)
                self.assertEqual(status, 200, href)
                name = urllib.parse.unquote(href[len("/music/"):])
                self.assertIn(name, self.tree.files, href)
                self.assertEqual(body, self.tree.files[name], href)
                linked.add(name)
        self.assertEqual(linked, set(NAMES))

    def test_standard_links_below_a_prefix(self):
        page = self.tree.write_page("--standard-links", "--link-prefix", "/music/")
        self.assertEqual(server_support.declared_charset(page), "windows-1252")
        self.assert_every_link_serves_its_file(page)

    def test_standard_links_below_a_prefix_in_utf8(self):
        page = self.tree.write_page("--standard-links", "--link-prefix", "/music/", "--utf8")
        self.assertEqual(server_support.declared_charset(page), "utf-8")
        self.assert_every_link_serves_its_file(page)
        # The names are shown as themselves, not as references.
        text = page.decode("utf-8")
        for name in NAMES:
            self.assertIn(name.replace("&", "&amp;") + "</A>", text)

    def test_classic_links_break_on_spaces_and_accents(self):
        # The classic page at its best: the directory is the server's root.
        page = self.tree.write_page()
        self.assertIsNone(server_support.declared_charset(page))
        links = server_support.hrefs(page)
        with server_support.serve(self.tree.music) as base:
            self.assertEqual(server_support.fetch_href(base, "/plain.mp3"), (200, self.tree.files["plain.mp3"]))
            for href in ("/My+Song.mp3", "/Caf%E9+Blues.mp3"):
                self.assertIn(href, links)
                status, _ = server_support.fetch_href(base, href)
                self.assertEqual(status, 404, href)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    CLI = sys.argv.pop(1)
    unittest.main()
