"""Every link of README.md and docs/*.md reaches a file of the tree (and, into a Markdown page, one
of its headings), and every path of the tree they name in backticks is there, so that a file moved
or renamed takes its mentions with it.

Usage: docs_links_test.py SOURCE_DIR
"""

import glob
import os
import re
import sys
import tempfile
import unittest

ROOT = None
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
TICKED_PATH = re.compile(r"`((?:bench|cmake|data|docs|fuzz|src|tests|tools)/[^`\s]*)`")
FENCE = re.compile(r"^```.*?^```", re.M | re.S)


def pages():
    found = glob.glob(os.path.join(ROOT, "docs", "**", "*.md"), recursive=True)
    return ["README.md"] + sorted(os.path.relpath(path, ROOT) for path in found)


def prose(page):
    """The page without its fenced blocks, whose brackets are code."""
    with open(os.path.join(ROOT, page), encoding="utf-8") as text:
        return FENCE.sub("", text.read())


def anchor(heading):
    """A heading's fragment as GitHub makes it."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def anchors(page):
    return {anchor(line.lstrip("#")) for line in prose(page).splitlines() if line.startswith("#")}


def broken_links(page):
    broken = []
    for target in LINK.findall(prose(page)):
        if re.match(r"[a-z][a-z0-9+.-]*:", target):
            continue  # an address outside the tree
        path, _, fragment = target.partition("#")
        file = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
        if not os.path.exists(os.path.join(ROOT, file)):
            broken.append("%s: %s (no such file)" % (page, target))
        elif fragment and file.endswith(".md") and fragment not in anchors(file):
            broken.append("%s: %s (no such heading)" % (page, target))
    return broken


def missing_paths(page):
    return ["%s: `%s`" % (page, path) for path in TICKED_PATH.findall(prose(page))
            if not glob.glob(os.path.join(ROOT, path))]


class DocsLinksTest(unittest.TestCase):
    def test_every_link_reaches_a_file_and_heading(self):
        self.assertEqual([broken for page in pages() for broken in broken_links(page)], [])

    def test_every_named_path_of_the_tree_is_there(self):
        self.assertEqual([missing for page in pages() for missing in missing_paths(page)], [])

    def test_a_dead_link_a_missing_heading_and_a_missing_path_are_found(self):
        global ROOT
        kept = ROOT
        with tempfile.TemporaryDirectory(prefix="mp3tohtml-docs-links-") as tree:
            os.mkdir(os.path.join(tree, "docs"))
            with open(os.path.join(tree, "docs", "a.md"), "w", encoding="utf-8") as page:
                page.write("# A page\n\n## Its part\n")
            with open(os.path.join(tree, "README.md"), "w", encoding="utf-8") as page:
                page.write("[ok](docs/a.md#its-part) [gone](docs/b.md) [part](docs/a.md#elsewhere)\n"
                           "[web](https://example.org/) `src/gone.cpp` `docs/a.md`\n"
                           "```\n[code](not/a/link)\n```\n")
            ROOT = tree
            try:
                self.assertEqual(broken_links("README.md"), ["README.md: docs/b.md (no such file)",
                                                             "README.md: docs/a.md#elsewhere (no such heading)"])
                self.assertEqual(missing_paths("README.md"), ["README.md: `src/gone.cpp`"])
            finally:
                ROOT = kept


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    ROOT = sys.argv.pop(1)
    unittest.main()
