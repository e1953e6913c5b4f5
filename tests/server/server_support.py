"""Helpers for tests that serve generated pages over real HTTP.

serve(root) runs python's http.server on 127.0.0.1 (a free port) in a thread; hrefs(page)
collects every link address of a page, decoding it by the charset the page declares; fetch(url)
returns the status and the body.
"""

import contextlib
import functools
import html.parser
import http.server
import os
import re
import subprocess
import threading
import urllib.error
import urllib.request

# A page that declares nothing is read as the code page the classic pages are written in.
DEFAULT_CHARSET = "windows-1252"

_META_CHARSET = re.compile(rb"""<meta\s+charset\s*=\s*["']?([A-Za-z0-9_-]+)""", re.IGNORECASE)


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):  # noqa: A002 - the base class names it so
        pass


@contextlib.contextmanager
def serve(root):
    """Serves the directory tree root; yields the base URL, e.g. "http://127.0.0.1:40123"."""
    handler = functools.partial(_QuietHandler, directory=str(root))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield "http://127.0.0.1:%d" % server.server_address[1]
    finally:
        server.shutdown()
        server.server_close()
        thread.join()


def declared_charset(page_bytes):
    """The charset of the page's <meta charset> line, or None."""
    match = _META_CHARSET.search(page_bytes)
    return match.group(1).decode("ascii").lower() if match else None


def decode_page(page_bytes):
    """The page's text, read the way a browser reads it: by its declared charset."""
    return page_bytes.decode(declared_charset(page_bytes) or DEFAULT_CHARSET, errors="replace")


class _HrefCollector(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.hrefs = []

    def handle_starttag(self, tag, attrs):
        if tag != "a":
            return
        for name, value in attrs:
            if name == "href" and value is not None:
                self.hrefs.append(value)


def hrefs(page_bytes):
    """Every href of the page's <a> elements, in page order, entities resolved."""
    collector = _HrefCollector()
    collector.feed(decode_page(page_bytes))
    collector.close()
    return collector.hrefs


def request_target(href):
    """What a browser puts on the request line for a root-relative href: non-ASCII as UTF-8
    percent-escapes, spaces as %20, everything else as written."""
    out = []
    for ch in href:
        if ch == " ":
            out.append("%20")
        elif ord(ch) < 0x80:
            out.append(ch)
        else:
            out.extend("%%%02X" % b for b in ch.encode("utf-8"))
    return "".join(out)


def fetch(url):
    """(status, body bytes) of a GET; an HTTP error status is returned, not raised."""
    try:
        with urllib.request.urlopen(url, timeout=10) as response:
            return response.status, response.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()


def fetch_href(base, href):
    """fetch of a root-relative href as a browser would ask for it, the fragment left off."""
    target = request_target(href).split("#", 1)[0]
    return fetch(base + target)


def run_cli(cli, *args):
    """Runs the built program with args, a fixed clock and the sanitizers' settings of the
    suite; returns the CompletedProcess."""
    env = {"SOURCE_DATE_EPOCH": "1084223223", "PATH": "/usr/local/bin:/usr/bin:/bin"}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TMPDIR"):
        if name in os.environ:
            env[name] = os.environ[name]
    return subprocess.run([cli, *args], env=env, capture_output=True, check=False)
