#!/usr/bin/env python3
"""Chromium judges the host's manifest check: each manifest of rows.py is
registered in turn, Chromium's connectNative says whether it finds the host
(it starts a stand-in that exits at once) or not, and the host's own check
(vantolo-manifest-check) must say the same. One case per row."""
import argparse
import http.server
import json
import os
import shutil
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..'))
sys.path.insert(0, os.path.join(HERE, '..', 'browser'))
from junit_report import write_report  # noqa: E402
from run_browser_tests import CHROMIUM, extension_id, start_chromium, stop_chromium  # noqa: E402
import rows  # noqa: E402

SESSION_TIMEOUT_S = 120
# Where the host's check is asked to find its own executable.
WINDOWS_EXE = 'C:\\Users\\judge\\AppData\\Local\\Vantolo\\1.0.0.0\\vantolohelper.exe'
NOT_FOUND = 'Specified native messaging host not found.'
# Read, but not for this extension: a manifest the extension cannot use.
FORBIDDEN = 'Access to the specified native messaging host is forbidden.'
STARTED = 'Native host has exited.'


def json_body(text):
    return text.replace('\\', '\\\\')


def chromium_verdicts(work, table, origin):
    hosts_dir = os.path.join(work, 'profile', 'NativeMessagingHosts')
    os.makedirs(hosts_dir)
    stand_in = os.path.join(work, 'stand-in-host.sh')
    with open(stand_in, 'w') as f:
        f.write('#!/bin/sh\nexit 0\n')
    os.chmod(stand_in, 0o755)
    registered = os.path.join(hosts_dir, rows.HOST_NAME + '.json')
    result = {}
    done = threading.Event()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            body = self.rfile.read(int(self.headers.get('Content-Length', 0)))
            if self.path.startswith('/register/'):
                text = table[int(self.path.rsplit('/', 1)[1])][1]
                with open(registered, 'wb') as f:
                    f.write(text.replace(b'@PATH@', json_body(stand_in).encode()).replace(b'@ORIGIN@', origin.encode()))
            elif self.path == '/verdicts':
                result.update(json.loads(body))
                done.set()
            self.send_response(204)
            self.send_header('Access-Control-Allow-Origin', '*')
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    ext = os.path.join(work, 'extension')
    shutil.copytree(os.path.join(HERE, 'extension'), ext)
    with open(os.path.join(ext, 'config.json'), 'w') as f:
        json.dump({'port': server.server_address[1], 'rows': len(table), 'hostName': rows.HOST_NAME}, f)
    chromium = start_chromium(work, ext)
    try:
        if not done.wait(SESSION_TIMEOUT_S):
            raise RuntimeError(f'no verdicts from Chromium within {SESSION_TIMEOUT_S} s (see {work}/chromium.log)')
    finally:
        stop_chromium(chromium)
        server.shutdown()
    if 'error' in result:
        raise RuntimeError('the extension failed: ' + result['error'])
    return result['verdicts']


def host_verdicts(tool, work, table, origin):
    folder = os.path.join(work, 'host-manifests')
    os.makedirs(folder)
    files = []
    for index, (_, text) in enumerate(table):
        path = os.path.join(folder, f'{index}.json')
        with open(path, 'wb') as f:
            f.write(text.replace(b'@PATH@', json_body(WINDOWS_EXE).encode()).replace(b'@ORIGIN@', origin.encode()))
        files.append(path)
    run = subprocess.run([tool, WINDOWS_EXE] + files, capture_output=True, text=True)
    out = run.stdout.split()
    if run.returncode != 0:
        raise RuntimeError(f'the host check ended with {run.returncode} after {len(out)} manifests: '
                           f'{run.stderr.strip()[-300:]}')
    if len(out) != len(table):
        raise RuntimeError(f'the host check gave {len(out)} verdicts for {len(table)} manifests')
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--top', required=True)
    parser.add_argument('--tool', required=True)
    parser.add_argument('--xml', required=True)
    args = parser.parse_args()
    work = os.path.join(args.top, 'build', 'manifest-judge')
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    table = rows.all_rows()
    with open(os.path.join(HERE, 'extension', 'manifest.json')) as f:
        origin = f'chrome-extension://{extension_id(json.load(f))}/'
    started = time.monotonic()
    setup_error = None
    try:
        chromium = chromium_verdicts(work, table, origin)
        with open(os.path.join(work, 'chromium-verdicts.json'), 'w') as f:
            json.dump(dict(zip((name for name, _ in table), chromium)), f, indent=1)
        host = host_verdicts(args.tool, work, table, origin)
    except Exception as e:  # a set-up fault fails every row, with its reason
        setup_error = f'{type(e).__name__}: {e}'
    seconds = (time.monotonic() - started) / len(table)
    cases = []
    print(f'[==========] Running {len(table)} tests from 1 test suite.')
    for index, (name, _) in enumerate(table):
        failure = None
        if setup_error:
            failure = 'set-up failed: ' + setup_error
        else:
            said = chromium[index]
            if said not in (NOT_FOUND, FORBIDDEN, STARTED):
                failure = f'Chromium answered neither "found" nor "not found": {said}'
            elif (said == STARTED) != (host[index] == 'accepted'):
                failure = f'Chromium: {said}; the host\'s check: {host[index]}'
            else:
                print(f'manifest-judge: {name}: {"accepted" if said == STARTED else "refused"}')
        print(f'[{"  FAILED  " if failure else "       OK "}] ManifestJudge.{name}' + (f': {failure}' if failure else ''))
        cases.append((name, failure, seconds))
    write_report(args.xml, 'ManifestJudge', cases)
    failed = sum(1 for _, f, _ in cases if f)
    print(f'manifest-judge: {len(cases)} rows, {failed} differ, {time.monotonic() - started:.1f} s ({CHROMIUM})')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
