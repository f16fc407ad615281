#!/usr/bin/env python3
"""Loopback servers for the HTTP tests, all on 127.0.0.1 with ports the system picks.

Usage: http_test_servers.py FOLDER [LIFETIME_SECONDS]

Makes a test CA and two server certificates with openssl in FOLDER, starts the servers and
then writes FOLDER/ports (one "name port" line each, renamed into place when complete):

  plain      HTTP, the paths below
  tls        the same over TLS, certificate for 127.0.0.1 and localhost signed by the test CA
  tls_other  the same over TLS, certificate for another name only, signed by the test CA
  proxy      a forwarding proxy: every request goes to the plain server, with the request
             header "X-Test-Proxy: forwarded" added
  bad_proxy  a proxy that answers 502 to everything
  refused    a port bound but not listening: connections to it are refused

The CA certificate is FOLDER/ca.pem. The servers stop after LIFETIME_SECONDS (default 300)
or when terminated.

Paths: /text, /xml-charset, /empty, /missing (404), /redirect?to=URL (302), /redirect-empty
(302 without a target), /hops/N (N redirects, then 200), /loop (302 to itself),
/relative-loop (302 to itself by a relative Location), /echo (the request line, headers and
body), /fail (500 to POST), /chunked/N (N bytes, chunked), /stream/N (N bytes, chunked, made
as they are sent), /huge-header, /many-headers, /no-status, /truncated, /declared-huge,
/declared/N (N bytes declared, 10 sent), /bad-header-lines, /silent.
"""

import http.client
import http.server
import os
import socket
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse


def openssl(*args, folder):
    subprocess.run(["openssl", *args], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_certificates(folder):
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Loopback Test CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", folder=folder)
    for name, alt in (("server", "IP:127.0.0.1,DNS:localhost"), ("other", "DNS:other.invalid")):
        with open(os.path.join(folder, name + ".ext"), "w") as f:
            f.write("subjectAltName=%s\nbasicConstraints=CA:FALSE\n"
                    "extendedKeyUsage=serverAuth\n" % alt)
        openssl("req", *ec, "-keyout", name + ".key", "-out", name + ".csr",
                "-subj", "/CN=" + name, folder=folder)
        openssl("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-out", name + ".pem", "-days", "2",
                "-extfile", name + ".ext", folder=folder)


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def reply(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def raw(self, data):
        self.wfile.write(data)
        self.wfile.flush()
        self.close_connection = True

    def here(self):
        return "http%s://%s" % ("s" if self.server.secure else "", self.headers.get("Host"))

    def do_GET(self):
        self.answer(b"")

    def do_POST(self):
        self.answer(self.body())

    def answer(self, body):
        url = urllib.parse.urlsplit(self.path)
        path, query = url.path, urllib.parse.parse_qs(url.query)
        if path == "/text":
            self.reply(200, b"plain body", [("Content-Type", "text/plain")])
        elif path == "/xml-charset":
            self.reply(200, b"<a>x</a>", [("Content-Type", "text/xml; CHARSET=iso-8859-1; q=1")])
        elif path == "/empty":
            self.reply(200)
        elif path == "/missing":
            self.reply(404, b"not found here", [("Content-Type", "text/plain")])
        elif path == "/redirect":
            self.reply(302, b"moved away", [("Location", query.get("to", [""])[0])])
        elif path == "/redirect-empty":
            self.reply(302, b"moved nowhere", [("Location", "")])
        elif path.startswith("/hops/"):
            left = int(path[len("/hops/"):])
            if left > 0:
                self.reply(302, b"hop", [("Location", "%s/hops/%d" % (self.here(), left - 1))])
            else:
                self.reply(200, b"arrived", [("Content-Type", "text/plain")])
        elif path == "/loop":
            self.reply(302, b"again", [("Location", self.here() + "/loop")])
        elif path == "/relative-loop":
            self.reply(302, b"again", [("Location", "relative-loop")])
        elif path == "/echo":
            lines = [self.requestline] + ["%s: %s" % (k, v) for k, v in self.headers.items()]
            self.reply(200, ("\n".join(lines) + "\n\n").encode("latin-1") + body,
                       [("Content-Type", "text/plain")])
        elif path == "/fail" and self.command == "POST":
            self.reply(500, b"<reply status=\"500\">" + body + b"</reply>",
                       [("Content-Type", "text/xml")])
        elif path.startswith("/chunked/"):
            size = int(path[len("/chunked/"):])
            data = bytes(i % 251 for i in range(size))
            out = [b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"]
            for start in range(0, size, 5000):
                piece = data[start:start + 5000]
                out.append(b"%x\r\n%s\r\n" % (len(piece), piece))
            out.append(b"0\r\n\r\n")
            self.raw(b"".join(out))
        elif path.startswith("/stream/"):
            left = int(path[len("/stream/"):])
            block = bytes(i % 251 for i in range(65536))
            try:
                self.wfile.write(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n"
                                 b"Connection: close\r\n\r\n")
                while left > 0:
                    piece = block[:min(left, len(block))]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                    left -= len(piece)
                self.wfile.write(b"0\r\n\r\n")
                self.wfile.flush()
            except OSError:
                pass  # the client stopped reading
            self.close_connection = True
        elif path.startswith("/declared/"):
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: %s\r\n\r\n0123456789" %
                     path[len("/declared/"):].encode("ascii"))
        elif path == "/huge-header":
            self.raw(b"HTTP/1.1 200 OK\r\nX-Big: " + b"a" * (2 * 1024 * 1024) +
                     b"\r\nContent-Length: 2\r\n\r\nok")
        elif path == "/many-headers":
            self.raw(b"HTTP/1.1 200 OK\r\n" +
                     b"".join(b"X-Line-%d: %s\r\n" % (i, b"b" * 10000) for i in range(40)) +
                     b"Content-Length: 2\r\n\r\nok")
        elif path == "/no-status":
            self.raw(b"just some bytes\r\nand more\r\n")
        elif path == "/truncated":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789")
        elif path == "/declared-huge":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\n\r\n0123456789")
        elif path == "/bad-header-lines":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Type:\r\n: no name\r\nX-Odd:   spaced  \r\n"
                     b"Content-Length: 4\r\nConnection: close\r\n\r\nbody")
        elif path == "/silent":
            time.sleep(5)
            self.close_connection = True
        else:
            self.reply(400, b"unknown path")


class ProxyHandler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def forward(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else None
        url = urllib.parse.urlsplit(self.path)
        target = url.path + ("?" + url.query if url.query else "")
        headers = {k: v for k, v in self.headers.items()
                   if k.lower() not in ("proxy-connection", "connection")}
        headers["X-Test-Proxy"] = "forwarded"
        upstream = http.client.HTTPConnection("127.0.0.1", self.server.upstream, timeout=30)
        try:
            upstream.request(self.command, target, body=body, headers=headers)
            response = upstream.getresponse()
            data = response.read()
            self.send_response(response.status)
            for k, v in response.getheaders():
                if k.lower() not in ("connection", "transfer-encoding", "content-length"):
                    self.send_header(k, v)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        finally:
            upstream.close()

    do_GET = forward
    do_POST = forward


class BadProxyHandler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def refuse(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length > 0:
            self.rfile.read(length)
        self.send_response(502)
        self.send_header("Content-Length", "11")
        self.end_headers()
        self.wfile.write(b"bad gateway")

    do_GET = refuse
    do_POST = refuse


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    secure = False
    upstream = 0


def serve(handler, context=None, upstream=0):
    server = Server(("127.0.0.1", 0), handler)
    if context:
        server.socket = context.wrap_socket(server.socket, server_side=True)
        server.secure = True
    server.upstream = upstream
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def tls_context(folder, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key"))
    return context


def main():
    folder = sys.argv[1]
    lifetime = float(sys.argv[2]) if len(sys.argv) > 2 else 300.0
    make_certificates(folder)
    plain = serve(Handler)
    ports = {
        "plain": plain.server_address[1],
        "tls": serve(Handler, tls_context(folder, "server")).server_address[1],
        "tls_other": serve(Handler, tls_context(folder, "other")).server_address[1],
        "proxy": serve(ProxyHandler, upstream=plain.server_address[1]).server_address[1],
        "bad_proxy": serve(BadProxyHandler).server_address[1],
    }
    refused = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    refused.bind(("127.0.0.1", 0))
    ports["refused"] = refused.getsockname()[1]
    with open(os.path.join(folder, "ports.tmp"), "w") as f:
        f.write("".join("%s %d\n" % item for item in ports.items()))
    os.rename(os.path.join(folder, "ports.tmp"), os.path.join(folder, "ports"))
    time.sleep(lifetime)


if __name__ == "__main__":
    main()
