"""The sample extension (clients/extension/sample) in Chromium against the
real host: the test clicks its toolbar button and changes tabs and windows
through the DevTools protocol, and reads the frames between Chromium and the
host from a relay. Nothing docks under Wine (no Chrome window there); the
frames show what the sample asks for and what the host answers.
"""
import http.server
import json
import os
import select
import shutil
import subprocess
import threading
import time

HOST_NAME = 'com.vantolo.helper.sample'
STEP_TIMEOUT_S = 20
SETTLE_S = 0.5
PAGE_TITLE = 'Intranet page'

CASES = [
    ('SampleDocksTheActiveTabWithItsTitleAndSize', 'dock'),
    ('SampleHidesAndShowsTheDockedWindowWithItsTab', 'activation'),
    ('SampleResizesTheDockedWindowWithTheChromeWindow', 'resize'),
    ('SampleNavigatesTheDockedWindowWithTheTab', 'navigate'),
    ('SampleDetachesWhenTheTabCloses', 'close'),
    ('SampleLetsChromeShowAPageTheHostSendsBack', 'return'),
]


class Pages:
    """Loopback pages with a known title; the port is the site of the road."""

    def __init__(self):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = f'<html><head><title>{PAGE_TITLE}</title></head><body>{self.path}</body></html>'.encode()
                self.send_response(200)
                self.send_header('Content-Type', 'text/html')
                self.send_header('Content-Length', str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.port = self.server.server_address[1]

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class DevTools:
    """The DevTools protocol over --remote-debugging-pipe (fds 3 and 4)."""

    def __init__(self, args, log_path):
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()

        def pipes():
            os.dup2(to_chrome_r, 3)
            os.dup2(from_chrome_w, 4)

        self.proc = subprocess.Popen(args, preexec_fn=pipes, close_fds=False, stdin=subprocess.DEVNULL,
                                     stdout=open(log_path, 'wb'), stderr=subprocess.STDOUT, start_new_session=True)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buffer = b''
        self.next_id = 0

    def _read(self, deadline):
        while b'\0' not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.from_chrome], [], [], left)[0]:
                raise TimeoutError('no answer from Chromium')
            chunk = os.read(self.from_chrome, 65536)
            if not chunk:
                raise EOFError('Chromium closed its pipe')
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b'\0', 1)
        return json.loads(message)

    def call(self, method, params=None, session=None, timeout=STEP_TIMEOUT_S):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params or {}}
        if session:
            message['sessionId'] = session
        os.write(self.to_chrome, json.dumps(message).encode() + b'\0')
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read(deadline)
            if answer.get('id') == self.next_id:
                if 'error' in answer:
                    raise RuntimeError(f'{method}: {answer["error"].get("message")}')
                return answer.get('result', {})

    def close(self):
        for fd in (self.to_chrome, self.from_chrome):
            try:
                os.close(fd)
            except OSError:
                pass


class Frames:
    """The relay's log: frames to the host ("in") and from it ("out")."""

    def __init__(self, path):
        self.path = path
        self.seen = 0

    def all(self):
        if not os.path.exists(self.path):
            return []
        with open(self.path, encoding='utf-8') as f:
            return [json.loads(line) for line in f if line.strip()]

    def skip(self):
        self.seen = len(self.all())

    def step(self, act, done):
        """Runs `act`, then waits until the new entries satisfy `done` and a
        moment more for anything unexpected; returns the new entries."""
        act()
        deadline = time.monotonic() + STEP_TIMEOUT_S
        while time.monotonic() < deadline and not done(self.all()[self.seen:]):
            time.sleep(0.1)
        time.sleep(SETTLE_S)
        entries = self.all()
        new = entries[self.seen:]
        self.seen = len(entries)
        return new


def to_host(entries):
    return [{k: v for k, v in e['message'].items() if k != '_callId'} for e in entries if e['dir'] == 'in']


def from_host(entries):
    return [{k: v for k, v in e['message'].items() if k != '_responseId'} for e in entries if e['dir'] == 'out']


def count_in(n):
    return lambda entries: len(to_host(entries)) >= n


def expect(label, got, wanted):
    if got != wanted:
        raise AssertionError(f'{label}: expected {json.dumps(wanted)}, got {json.dumps(got)}')


def write_host(work, wine, exe, prefix, ext_id, relay_log):
    host_dir = os.path.join(work, 'sample-host')
    os.makedirs(host_dir)
    wrapper = os.path.join(host_dir, 'vantolohelper.sh')
    q = lambda s: "'" + s.replace("'", "'\\''") + "'"
    relay = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'frame_relay.py')
    with open(wrapper, 'w', encoding='utf-8') as f:
        f.write(f"""#!/bin/sh
export WINEPREFIX={q(prefix)} WINEDEBUG=-all DISPLAY={q(os.environ.get('DISPLAY', ''))}
exec python3 {q(relay)} {q(relay_log)} {q(wine)} {q(exe)} "$@"
""")
    os.chmod(wrapper, 0o755)
    hosts_dir = os.path.join(work, 'sample-profile', 'NativeMessagingHosts')
    os.makedirs(hosts_dir)
    manifest = {'name': HOST_NAME, 'description': 'vantolohelper under Wine for the sample extension',
                'path': wrapper, 'type': 'stdio', 'allowed_origins': [f'chrome-extension://{ext_id}/']}
    with open(os.path.join(hosts_dir, HOST_NAME + '.json'), 'w', encoding='utf-8') as f:
        json.dump(manifest, f, indent=2)


def tab_target(devtools, page_target):
    """The tab target showing a page (the action is triggered on tabs), found by its URL."""
    url = devtools.call('Target.getTargetInfo', {'targetId': page_target})['targetInfo']['url']
    tabs = [info['targetId'] for info in devtools.call('Target.getTargets', {'filter': [{'type': 'tab'}]})['targetInfos']
            if info['url'] == url]
    if len(tabs) != 1:
        raise RuntimeError(f'{len(tabs)} tab targets show {url}')
    return tabs[0]


def wait_for_titles(devtools, targets, timeout=30):
    """Waits until the pages have loaded: the action of a loading tab is lost."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        titles = [devtools.call('Target.getTargetInfo', {'targetId': t})['targetInfo']['title'] for t in targets]
        if all(title == PAGE_TITLE for title in titles):
            return
        time.sleep(0.2)
    raise RuntimeError(f'the pages did not load within {timeout} s: titles {titles}')


def wait_for_worker(devtools, ext_id, timeout=30):
    """Waits until the sample's worker listens to its button: a click before
    that is lost."""
    deadline = time.monotonic() + timeout
    check = "typeof chrome === 'object' && !!chrome.action && chrome.action.onClicked.hasListeners()"
    while time.monotonic() < deadline:
        for info in devtools.call('Target.getTargets')['targetInfos']:
            if info['type'] != 'service_worker' or not info['url'].startswith(f'chrome-extension://{ext_id}/'):
                continue
            session = devtools.call('Target.attachToTarget', {'targetId': info['targetId'], 'flatten': True})['sessionId']
            try:
                result = devtools.call('Runtime.evaluate', {'expression': check, 'returnByValue': True}, session=session)
            finally:
                devtools.call('Target.detachFromTarget', {'sessionId': session})
            if result.get('result', {}).get('value') is True:
                return
        time.sleep(0.5)
    raise RuntimeError(f'the sample\'s worker did not start listening within {timeout} s')


def page_size(devtools, page_target):
    session = devtools.call('Target.attachToTarget', {'targetId': page_target, 'flatten': True})['sessionId']
    try:
        result = devtools.call('Runtime.evaluate', {'expression': '[innerWidth, innerHeight]', 'returnByValue': True},
                               session=session)
        return result['result']['value']
    finally:
        devtools.call('Target.detachFromTarget', {'sessionId': session})


def navigate(devtools, page_target, url):
    session = devtools.call('Target.attachToTarget', {'targetId': page_target, 'flatten': True})['sessionId']
    try:
        devtools.call('Page.navigate', {'url': url}, session=session)
    finally:
        devtools.call('Target.detachFromTarget', {'sessionId': session})


def play(devtools, frames, pages, ext_id):
    """Plays the road; returns {case key: failure text or None}."""
    results = {}
    site = f'http://127.0.0.1:{pages.port}'

    def case(key, check):
        try:
            check()
            results[key] = None
        except Exception as e:  # a failed step fails its case; the road goes on
            results[key] = f'{type(e).__name__}: {e}'

    intranet = devtools.call('Target.createTarget', {'url': f'{site}/intranet'})['targetId']
    other = devtools.call('Target.createTarget', {'url': f'{site}/other'})['targetId']
    wait_for_titles(devtools, [intranet, other])
    wait_for_worker(devtools, ext_id)
    state = {}

    def dock():
        devtools.call('Target.activateTarget', {'targetId': intranet})
        time.sleep(SETTLE_S)
        frames.skip()  # what the activation sent
        width, height = page_size(devtools, intranet)
        new = frames.step(lambda: devtools.call('Extensions.triggerAction',
                                                {'id': ext_id, 'targetId': tab_target(devtools, intranet)}),
                          count_in(4))
        expect('to the host', to_host(new), [
            {'type': 'OPTIONS', 'options': {'only-auto-urls': True, 'autourl-list': [f'{site}/*']}},
            {'type': 'CREATE'},
            {'type': 'ATTACH', 'hostWindowId': 1, 'tabTitle': PAGE_TITLE, 'innerWidth': width, 'innerHeight': height},
            {'type': 'NAVIGATE', 'hostWindowId': 1, 'url': f'{site}/intranet'},
        ])
        replies = [m for m in from_host(new) if m.get('type') != 'READY']
        # No Chrome window exists inside Wine, so nothing can take the docked window.
        expect('from the host', replies[:2], [{'type': 'CREATE_SUCCESS', 'hostWindowId': 1},
                                              {'type': 'ATTACH_FAILED_METRO', 'hostWindowId': 1}])
        state['docked'] = True

    def activation():
        assert state.get('docked'), 'not docked'
        new = frames.step(lambda: devtools.call('Target.activateTarget', {'targetId': other}), count_in(1))
        expect('another tab in front', to_host(new), [{'type': 'TABDEACTIVATED', 'hostWindowId': 1}])
        new = frames.step(lambda: devtools.call('Target.activateTarget', {'targetId': intranet}), count_in(1))
        expect('its tab in front again', to_host(new), [{'type': 'TABACTIVATED', 'hostWindowId': 1}])

    def resize():
        assert state.get('docked'), 'not docked'
        window = devtools.call('Browser.getWindowForTarget', {'targetId': intranet})
        bounds = window['bounds']
        wider = {'width': bounds['width'] + 120, 'height': bounds['height'] + 80}
        new = frames.step(lambda: devtools.call('Browser.setWindowBounds', {'windowId': window['windowId'],
                                                                            'bounds': wider}), count_in(1))
        width, height = page_size(devtools, intranet)
        sent = to_host(new)
        if not sent:
            raise AssertionError('nothing sent on resizing the window')
        expect('the last RESIZE', sent[-1], {'type': 'RESIZE', 'hostWindowId': 1, 'innerWidth': width,
                                             'innerHeight': height})
        expect('all sent', {m['type'] for m in sent}, {'RESIZE'})

    def navigate_within():
        assert state.get('docked'), 'not docked'
        new = frames.step(lambda: navigate(devtools, intranet, f'{site}/second'), count_in(1))
        expect('to the host', to_host(new), [{'type': 'NAVIGATE', 'hostWindowId': 1, 'url': f'{site}/second'}])
        notes = [m for m in from_host(new) if m.get('type') == 'RETURN_TO_CHROME']
        expect('sent back to Chrome', notes, [])

    def close():
        devtools.call('Target.activateTarget', {'targetId': other})
        time.sleep(SETTLE_S)
        frames.skip()
        new = frames.step(lambda: devtools.call('Extensions.triggerAction',
                                                {'id': ext_id, 'targetId': tab_target(devtools, other)}),
                          count_in(3))
        created = [m for m in from_host(new) if m.get('type') == 'CREATE_SUCCESS']
        expect('the second tab', created, [{'type': 'CREATE_SUCCESS', 'hostWindowId': 2}])
        new = frames.step(lambda: devtools.call('Target.closeTarget', {'targetId': other}), count_in(1))
        sent = to_host(new)
        if {'type': 'DETACH', 'hostWindowId': 2} not in sent:
            raise AssertionError(f'no DETACH for the closed tab: {json.dumps(sent)}')
        expect('nothing else for its window', [m for m in sent if m.get('hostWindowId') == 2],
               [{'type': 'DETACH', 'hostWindowId': 2}])

    def return_to_chrome():
        assert state.get('docked'), 'not docked'
        elsewhere = f'http://localhost:{pages.port}/elsewhere'
        new = frames.step(lambda: navigate(devtools, intranet, elsewhere), count_in(2))
        expect('to the host', to_host(new), [{'type': 'NAVIGATE', 'hostWindowId': 1, 'url': elsewhere},
                                             {'type': 'DETACH', 'hostWindowId': 1}])
        expect('from the host', [m for m in from_host(new) if m.get('type') == 'RETURN_TO_CHROME'],
               [{'type': 'RETURN_TO_CHROME', 'hostWindowId': 1, 'url': elsewhere}])
        info = devtools.call('Target.getTargetInfo', {'targetId': intranet})['targetInfo']
        expect('the tab shows', info['url'], elsewhere)

    case('dock', dock)
    case('activation', activation)
    case('resize', resize)
    case('navigate', navigate_within)
    case('close', close)
    case('return', return_to_chrome)
    return results


def run(top, work, wine, exe, prefix, chromium, extension_id, stop_chromium):
    """Plays the sample's road; returns [(case name, failure or None)]."""
    ext = os.path.join(work, 'sample')
    shutil.rmtree(ext, ignore_errors=True)
    shutil.copytree(os.path.join(top, 'clients', 'extension', 'sample'), ext)
    shutil.copy(os.path.join(top, 'clients', 'extension', 'vantolo-helper.js'), ext)
    with open(os.path.join(ext, 'manifest.json'), encoding='utf-8') as f:
        ext_id = extension_id(json.load(f))
    relay_log = os.path.join(work, 'sample-frames.jsonl')
    results = {}
    setup_error = None
    pages = devtools = None
    try:
        write_host(work, wine, exe, prefix, ext_id, relay_log)
        pages = Pages()
        args = [chromium, '--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                f'--user-data-dir={os.path.join(work, "sample-profile")}', '--remote-debugging-pipe',
                '--enable-unsafe-extension-debugging', f'--load-extension={ext}',
                f'--disable-extensions-except={ext}', 'about:blank']
        devtools = DevTools(args, os.path.join(work, 'sample-chromium.log'))
        results = play(devtools, Frames(relay_log), pages, ext_id)
    except Exception as e:
        setup_error = f'{type(e).__name__}: {e} (see {work}/sample-chromium.log, {relay_log})'
    finally:
        if devtools:
            devtools.close()
            stop_chromium(devtools.proc)
        if pages:
            pages.stop()
    return [(name, f'set-up failed: {setup_error}' if setup_error else results.get(key, 'not played'))
            for name, key in CASES]
