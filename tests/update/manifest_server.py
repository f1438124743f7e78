#!/usr/bin/env python3
"""The vendor's endpoint for the end-to-end update run: HTTPS on 127.0.0.1, the manifest at
/api/arvesto/version.json announcing VERSION with the installer's SHA-256, and the installer at
/Arvesto_Setup_VERSION.exe,
sent in blocks with pauses so that the progress bar moves. Each request is logged on stderr.

    manifest_server.py PORT CERT KEY INSTALLER VERSION
"""
import hashlib
import http.server
import json
import ssl
import sys
import time

port, cert, key, installer, version = sys.argv[1:6]
port = int(port)
name = "/Arvesto_Setup_%s.exe" % version


class Endpoint(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        sys.stderr.write("GET %s %s\n" % (self.path, self.headers.get("User-Agent")))
        sys.stderr.flush()
        if self.path == "/api/arvesto/version.json":
            self.answer(json.dumps({
                "latest_version": version,
                "download_url": "https://127.0.0.1:%d%s" % (port, name),
                "changelog": ["Corecții la sincronizare", "Verificarea semnăturii"],
                "force_update": False,
                "sha256": hashlib.sha256(open(installer, "rb").read()).hexdigest(),
            }).encode())
        elif self.path == name:
            with open(installer, "rb") as f:
                self.answer(f.read(), pause=0.02)
        else:
            self.send_error(404)

    def answer(self, body, pause=0.0):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        for i in range(0, len(body), 65536):
            self.wfile.write(body[i:i + 65536])
            time.sleep(pause)

    def log_message(self, *args):
        pass


tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
tls.load_cert_chain(cert, key)
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Endpoint)
server.socket = tls.wrap_socket(server.socket, server_side=True)
server.serve_forever()
