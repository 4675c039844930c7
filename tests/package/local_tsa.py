#!/usr/bin/env python3
"""A time-stamping authority on 127.0.0.1 (RFC 3161 over HTTP), answering
with `openssl ts -reply` and a throwaway key made at start, so that signing
can be proven with a timestamp and without any network.
  local_tsa.py FOLDER
makes FOLDER/tsa-ca.pem (the certificate to verify timestamps against),
prints "url http://127.0.0.1:PORT/" once it serves, and serves until killed."""
import http.server
import subprocess
import sys
import tempfile
from pathlib import Path

CONFIG = """
[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
dir = {folder}
serial = $dir/serial
signer_cert = $dir/tsa-ca.pem
signer_key = $dir/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512, sha1
accuracy = secs:1
ordering = no
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def make_authority(folder):
    folder.mkdir(parents=True, exist_ok=True)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=Vantolo throwaway time-stamping authority",
                    "-addext", "extendedKeyUsage=critical,timeStamping",
                    "-keyout", str(folder / "tsa.key"), "-out", str(folder / "tsa-ca.pem")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    (folder / "serial").write_text("01\n")
    (folder / "tsa.cnf").write_text(CONFIG.format(folder=folder))


def handler_for(folder):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            with tempfile.TemporaryDirectory() as work:
                (Path(work) / "query").write_bytes(query)
                done = subprocess.run(["openssl", "ts", "-reply", "-config", str(folder / "tsa.cnf"),
                                       "-queryfile", str(Path(work) / "query"), "-out", str(Path(work) / "reply")],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                if done.returncode != 0:
                    self.send_error(400, done.stderr.decode(errors="replace")[-200:])
                    return
                reply = (Path(work) / "reply").read_bytes()
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(reply)))
            self.end_headers()
            self.wfile.write(reply)

        def log_message(self, *args):
            pass

    return Handler


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: local_tsa.py FOLDER")
    folder = Path(sys.argv[1]).resolve()
    make_authority(folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_for(folder))
    print(f"url http://127.0.0.1:{server.server_address[1]}/", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
