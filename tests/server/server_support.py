"""Helpers for tests that serve generated pages over real HTTP.

serve(root) runs python's http.server on 127.0.0.1 (a free port) in a thread, serve_with(name,
root, work) Debian's nginx, Apache, lighttpd or Caddy with a configuration of its own; hrefs(page) collects every link address of a
page, decoding it by the charset the page declares; fetch(url) returns the status and the body;
short_mp3() makes a real MP3 with lame.
"""

import array
import contextlib
import functools
import html.parser
import http.server
import json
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


# Debian's nginx as it comes: its mime.types has no .m3u, so default_type answers for it unless
# the types entry that docs/playlists.md gives is added (m3u_type).
_NGINX_CONF = """\
worker_processes 1;
pid {work}/nginx.pid;
events {{ worker_connections 64; }}
http {{
    include /etc/nginx/mime.types;
    {m3u_type}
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

# The entry docs/playlists.md tells an nginx owner to put beside "include mime.types;".
NGINX_M3U_TYPES = "types { audio/x-mpegurl m3u; }"

# Debian's Apache with the modules a static site needs, its types from /etc/mime.types.
_APACHE_CONF = """\
ServerRoot /etc/apache2
ServerName 127.0.0.1
Listen 127.0.0.1:{port}
PidFile {work}/apache.pid
DefaultRuntimeDir {work}
Mutex file:{work} default
ErrorLog {work}/error.log
LoadModule mpm_event_module /usr/lib/apache2/modules/mod_mpm_event.so
LoadModule authz_core_module /usr/lib/apache2/modules/mod_authz_core.so
LoadModule mime_module /usr/lib/apache2/modules/mod_mime.so
TypesConfig /etc/mime.types
User nobody
Group nogroup
DocumentRoot {root}
<Directory {root}>
    Require all granted
</Directory>
LogFormat "%r %>s" requests
CustomLog {work}/access.log requests
"""

# Debian's lighttpd, its types made from /etc/mime.types by the script Debian ships for that; its
# errors on standard error.
_LIGHTTPD_CONF = """\
server.document-root = "{root}"
server.bind = "127.0.0.1"
server.port = {port}
server.pid-file = "{work}/lighttpd.pid"
server.modules = ("mod_accesslog")
accesslog.filename = "{work}/access.log"
accesslog.format = "%r %>s"
include_shell "/usr/share/lighttpd/create-mime.conf.pl"
"""

# Debian's Caddy as a plain file server, no admin endpoint, no certificates; its log in JSON.
_CADDY_CONF = """\
{{
    admin off
    auto_https off
    storage file_system {work}/data
}}
http://127.0.0.1:{port} {{
    root * {root}
    file_server
    log {{
        output file {work}/access.log
        format json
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


_LOGGED_BYTE = re.compile(r'\\x([0-9A-Fa-f]{2})|\\([\\"])')


def _request_lines(path):
    """(method, target, status) of an access log of lines 'METHOD TARGET HTTP/1.1 STATUS' or
    'METHOD TARGET STATUS'; the bytes that the servers log as \\xHH (beyond ASCII, controls)
    or behind a backslash (Apache's quotes and backslashes) are given back as the bytes the
    client sent, one character of Latin-1 each."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="latin-1") as log:
        fields = [line.split() for line in log]
    unescape = functools.partial(_LOGGED_BYTE.sub, lambda m: m.group(2) or chr(int(m.group(1), 16)))
    return [(f[0], unescape(f[1]), int(f[-1])) for f in fields if len(f) >= 3]


def _caddy_requests(path):
    """As _request_lines, from Caddy's log of JSON lines."""
    if not os.path.exists(path):
        return []
    found = []
    with open(path, encoding="utf-8", errors="replace") as log:
        for line in log:
            entry = json.loads(line)
            if "request" in entry and "status" in entry:
                target = entry["request"]["uri"].encode("utf-8", errors="surrogateescape").decode("latin-1")
                found.append((entry["request"]["method"], target, int(entry["status"])))
    return found


_SERVERS = {
    "nginx": (_NGINX_CONF, "nginx.conf", lambda work, conf: ["nginx", "-p", work, "-c", conf, "-e",
                                                             os.path.join(work, "error.log"), "-g", "daemon off;"],
              _request_lines),
    "apache": (_APACHE_CONF, "apache2.conf", lambda work, conf: ["apache2", "-f", conf, "-DFOREGROUND"],
               _request_lines),
    "lighttpd": (_LIGHTTPD_CONF, "lighttpd.conf", lambda work, conf: ["lighttpd", "-D", "-f", conf], _request_lines),
    "caddy": (_CADDY_CONF, "Caddyfile", lambda work, conf: ["caddy", "run", "--adapter", "caddyfile", "--config", conf],
              _caddy_requests),
}

SERVER_NAMES = tuple(_SERVERS)


@contextlib.contextmanager
def serve_with(name, root, work, m3u_type=""):
    """Serves root with the server `name` (nginx, apache, lighttpd, caddy) in the foreground, its
    configuration, logs and temporary files in the directory work; yields (base URL, a function
    returning the requests answered so far as (method, target, status), the target's bytes as
    Latin-1 text, as python's server gives them). A port taken between
    choosing and binding it is chosen again."""
    template, conf_name, command, read_log = _SERVERS[name]
    conf = os.path.join(work, conf_name)
    error_log = os.path.join(work, "error.log")
    env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": work, "XDG_DATA_HOME": work, "XDG_CONFIG_HOME": work}
    for _ in range(5):
        port = _free_port()
        with open(conf, "w", encoding="utf-8") as out:
            out.write(template.format(work=work, port=port, root=root, m3u_type=m3u_type))
        with open(error_log + ".out", "wb") as errors:
            server = subprocess.Popen(command(work, conf), env=env, cwd=work, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, stderr=errors)
        deadline = time.monotonic() + 10
        while server.poll() is None and time.monotonic() < deadline and not _accepts(port):
            time.sleep(0.05)
        if server.poll() is None and _accepts(port):
            break
        server.kill()
        server.wait()
    else:
        raise RuntimeError("%s did not start: %s" % (name, _read_text(error_log) + _read_text(error_log + ".out")))

    try:
        yield "http://127.0.0.1:%d" % port, lambda: read_log(os.path.join(work, "access.log"))
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


def serve_nginx(root, work, m3u_type=""):
    """serve_with("nginx", ...)."""
    return serve_with("nginx", root, work, m3u_type)


def _read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as text:
            return text.read()
    except FileNotFoundError:
        return ""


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
