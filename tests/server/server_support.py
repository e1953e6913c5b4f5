"""Helpers for tests that serve generated pages over real HTTP.

serve(root) runs python's http.server on 127.0.0.1 (a free port) in a thread, serve_nginx(root)
Debian's nginx with a configuration of its own; hrefs(page) collects every link address of a
page, decoding it by the charset the page declares; fetch(url) returns the status and the body;
short_mp3() makes a real MP3 with lame.
"""

import array
import contextlib
import functools
import html.parser
import http.server
import math
import os
import re
import socket
import subprocess
import sys
import threading
import time
import urllib.error
import urllib.request

# A page that declares nothing is read as the code page the classic pages are written in.
DEFAULT_CHARSET = "windows-1252"

_META_CHARSET = re.compile(rb"""<meta\s+charset\s*=\s*["']?([A-Za-z0-9_-]+)""", re.IGNORECASE)


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):  # noqa: A002 - the base class names it so
        pass


@contextlib.contextmanager
def serve(root, requests=None):
    """Serves the directory tree root; yields the base URL, e.g. "http://127.0.0.1:40123".
    Each request answered is added to the list requests, when given, as (method, path, status)."""

    class Handler(_QuietHandler):
        def log_request(self, code="-", size="-"):
            if requests is not None:
                requests.append((self.command, self.path, int(code)))

    handler = functools.partial(Handler, directory=str(root))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield "http://127.0.0.1:%d" % server.server_address[1]
    finally:
        server.shutdown()
        server.server_close()
        thread.join()


_NGINX_CONF = """\
worker_processes 1;
pid {work}/nginx.pid;
events {{ worker_connections 64; }}
http {{
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    log_format requests '$request_method $request_uri $status';
    access_log {work}/access.log requests;
    client_body_temp_path {work}/body;
    proxy_temp_path {work}/proxy;
    fastcgi_temp_path {work}/fastcgi;
    uwsgi_temp_path {work}/uwsgi;
    scgi_temp_path {work}/scgi;
    server {{
        listen 127.0.0.1:{port};
        root {root};
    }}
}}
"""


def _free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def _accepts(port):
    with socket.socket() as client:
        client.settimeout(1)
        return client.connect_ex(("127.0.0.1", port)) == 0


@contextlib.contextmanager
def serve_nginx(root, work):
    """Serves root with nginx in the foreground, its configuration, logs and temporary files in
    the directory work; yields (base URL, a function returning the requests answered so far as
    (method, path, status)). A port taken between choosing and binding it is chosen again."""
    for _ in range(5):
        port = _free_port()
        conf = os.path.join(work, "nginx.conf")
        with open(conf, "w", encoding="utf-8") as out:
            out.write(_NGINX_CONF.format(work=work, port=port, root=root))
        error_log = os.path.join(work, "error.log")
        server = subprocess.Popen(["nginx", "-p", work, "-c", conf, "-e", error_log, "-g", "daemon off;"],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # nginx writes its pid file only once it holds its port.
        pid_file = os.path.join(work, "nginx.pid")
        deadline = time.monotonic() + 10
        while server.poll() is None and time.monotonic() < deadline:
            if os.path.exists(pid_file) and _accepts(port):
                break
            time.sleep(0.05)
        if server.poll() is None and os.path.exists(pid_file):
            break
        server.kill()
        server.wait()
    else:
        with open(error_log, encoding="utf-8", errors="replace") as log:
            raise RuntimeError("nginx did not start: " + log.read())

    def requests():
        with open(os.path.join(work, "access.log"), encoding="utf-8") as log:
            return [(method, path, int(status)) for method, path, status in (line.split() for line in log)]

    try:
        yield "http://127.0.0.1:%d" % port, requests
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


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


# What every run by root says first on standard error.
ROOT_NOTICE = b"mp3tohtml: running as root: the pages will show the names and tags of files only root may read\n"


def run_cli(cli, *args):
    """Runs the built program with args, a fixed clock and the sanitizers' settings of the
    suite; returns the CompletedProcess, its stderr without the root notice it starts with."""
    env = {"SOURCE_DATE_EPOCH": "1084223223", "PATH": "/usr/local/bin:/usr/bin:/bin"}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TMPDIR"):
        if name in os.environ:
            env[name] = os.environ[name]
    done = subprocess.run([cli, *args], env=env, capture_output=True, check=False)
    if os.geteuid() == 0 and done.stderr.startswith(ROOT_NOTICE):
        done.stderr = done.stderr[len(ROOT_NOTICE):]
    return done


@functools.lru_cache(maxsize=None)
def short_mp3(seconds=0.4):
    """The bytes of a real MP3 of a 440 Hz tone, `seconds` long, encoded by lame."""
    rate = 44100
    samples = array.array("h", (int(8000 * math.sin(2 * math.pi * 440 * i / rate)) for i in range(int(rate * seconds))))
    if sys.byteorder != "little":
        samples.byteswap()
    done = subprocess.run(["lame", "--silent", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian",
                           "-m", "m", "-b", "64", "-", "-"],
                          input=samples.tobytes(), capture_output=True, check=True, timeout=60)
    return done.stdout
