#!/usr/bin/env python3
"""Browser layer: Chromium starts the host under Wine for a test extension.

One Chromium run plays the whole session (tests/browser/extension); the
extension reports what arrived to a loopback listener run here, and each case
below judges one report. Writes a GoogleTest-style XML report.
"""
import argparse
import base64
import hashlib
import http.server
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

import sample_road

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from junit_report import write_report  # noqa: E402

HOST_NAME = 'com.vantolo.browser_test'
CHROMIUM = '/usr/lib/chromium/chromium'
POLICY_KEY = r'HKEY_LOCAL_MACHINE\SOFTWARE\Policies\Vantolo\Vantolo'
# Latin-1, BMP beyond Latin-1 and a character outside the BMP (a surrogate pair in UTF-16).
POLICY_VALUE = '{"homePage":"https://intranet.example/Straße","note":"Grüße — 日本語 ✓ 🎉"}'
BIG_MESSAGE_BYTES = 1536 * 1024
SESSION_TIMEOUT_S = 90
# The extension's first report comes within its own 15 s wait for the host.
FIRST_REPORT_TIMEOUT_S = 30
HOST_EXIT_TIMEOUT_S = 10

CASES = [
    ('FirstMessageIsReady', 'first-message'),
    ('PingWithCallIdGetsPongWithResponseId', 'ping'),
    ('CheckVersionComparesWithTheHostVersion', 'check-version'),
    ('EnterpriseSettingsArriveAsStoredText', 'enterprise-settings'),
    ('MessageOverOneMebibyteIsTakenAndNextPingAnswered', 'big-message'),
    ('ClosingThePortEndsTheHostWithExitCodeZero', 'port-closed'),
    ('SendNativeMessageGetsTheFirstFrameAndTheHostEnds', 'send-native-message'),
    ('ClientModuleConnectsOnReady', 'module-connect'),
    ('ClientModulePairsConcurrentCallsWithTheirReplies', 'module-calls'),
    ('ClientModuleRejectsACallWithoutReplyAtItsTimeout', 'module-timeout'),
    ('ClientModuleRefusesUnencodableMessagesBeforeSending', 'module-refuses'),
    ('ClientModuleRoutesTabNotifications', 'module-notifications'),
    ('ClientModuleRejectsPendingCallsWhenTheHostDies', 'module-channel-end'),
    ('ClientModuleReportsChromiumReasonForAMissingHost', 'module-missing-host'),
]


def extension_id(manifest):
    digest = hashlib.sha256(base64.b64decode(manifest['key'])).hexdigest()[:32]
    return ''.join(chr(ord('a') + int(c, 16)) for c in digest)


def host_version(top):
    """The host's version from the four numbers that both compilers read."""
    with open(os.path.join(top, 'install', 'host_version.h'), encoding='utf-8') as f:
        text = f.read()
    parts = []
    for name in ('MAJOR', 'MINOR', 'BUILD', 'REVISION'):
        match = re.search(r'#define HOST_VERSION_' + name + r'\s+(\d+)', text)
        if not match:
            raise RuntimeError('HOST_VERSION_' + name + ' not found in install/host_version.h')
        parts.append(match.group(1))
    return '.'.join(parts)


def version_table(version):
    parts = [int(p) for p in version.split('.')]
    newer = parts[:3] + [parts[3] + 1]
    older = list(parts)
    for i in range(3, -1, -1):  # the next lower version that still has four parts
        if older[i] > 0:
            older[i] -= 1
            break
    as_text = lambda p: '.'.join(str(x) for x in p)
    return {'same': version, 'newer': as_text(newer), 'older': as_text(older)}


def short(value, limit=600):
    text = json.dumps(value, ensure_ascii=False)
    return text if len(text) <= limit else text[:limit] + '...'


class Listener:
    """Collects the extension's reports; holds the "port-closed" reply until
    the test has looked at the host, so that the next host starts after."""

    def __init__(self):
        self.reports = {}
        self.cond = threading.Condition()
        self.port_checked = threading.Event()
        # Called for the extension's "module-kill-host" report before it is answered.
        self.on_kill = lambda: None
        listener = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get('Content-Length', 0)))
                try:
                    report = json.loads(body.decode('utf-8'))
                except ValueError:
                    report = {'case': 'unreadable-report', 'body': body[:300].decode('utf-8', 'replace')}
                with listener.cond:
                    listener.reports[report.get('case')] = report
                    listener.cond.notify_all()
                if report.get('case') == 'port-closed':
                    listener.port_checked.wait(HOST_EXIT_TIMEOUT_S + 5)
                if report.get('case') == 'module-kill-host':
                    listener.on_kill()
                self.send_response(204)
                self.send_header('Access-Control-Allow-Origin', '*')
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    @property
    def port(self):
        return self.server.server_address[1]

    def wait_for(self, names, timeout, alive):
        deadline = time.monotonic() + timeout
        with self.cond:
            while not any(n in self.reports for n in names):
                left = deadline - time.monotonic()
                if left <= 0 or not alive():
                    return False
                self.cond.wait(min(left, 0.5))
            return True

    def stop(self):
        self.port_checked.set()
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(5)


class HostLog:
    """Lines that the wrapper script writes: "start WRAPPER CHILD" and
    "exit WRAPPER CHILD CODE", one host start each."""

    def __init__(self, path):
        self.path = path

    def hosts(self):
        hosts = []
        try:
            with open(self.path, encoding='utf-8') as f:
                lines = f.read().split('\n')
        except FileNotFoundError:
            return hosts
        by_wrapper = {}
        for line in lines:
            fields = line.split()
            if len(fields) == 3 and fields[0] == 'start':
                host = {'wrapper': int(fields[1]), 'child': int(fields[2]), 'exit': None}
                by_wrapper[host['wrapper']] = host
                hosts.append(host)
            elif len(fields) == 4 and fields[0] == 'exit' and int(fields[1]) in by_wrapper:
                by_wrapper[int(fields[1])]['exit'] = int(fields[3])
        return hosts

    def wait_exit(self, index, timeout):
        deadline = time.monotonic() + timeout
        while True:
            hosts = self.hosts()
            if len(hosts) > index and hosts[index]['exit'] is not None:
                return hosts[index]
            if time.monotonic() >= deadline:
                return hosts[index] if len(hosts) > index else None
            time.sleep(0.05)


def host_processes(exe_name, prefix):
    """Processes of this prefix whose program is the host executable."""
    found = []
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/cmdline', 'rb') as f:
                argv = f.read().split(b'\0')
            with open(f'/proc/{entry}/environ', 'rb') as f:
                environ = f.read().split(b'\0')
        except OSError:
            continue
        program = argv[0].decode('utf-8', 'replace').replace('\\', '/').rsplit('/', 1)[-1]
        if program.lower() == exe_name.lower() and ('WINEPREFIX=' + prefix).encode() in environ:
            found.append((int(entry), program))
    return found


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def write_policy_value(wine, work):
    reg = os.path.join(work, 'policy.reg')
    escaped = POLICY_VALUE.replace('\\', '\\\\').replace('"', '\\"')
    # A UTF-16 .reg file keeps every character of the value as it is.
    with open(reg, 'w', encoding='utf-16', newline='\r\n') as f:
        f.write('Windows Registry Editor Version 5.00\n\n')
        f.write(f'[-{POLICY_KEY}]\n\n[{POLICY_KEY}]\n"EnterpriseSettings"="{escaped}"\n')
    # Output to a file, not a pipe: Wine's background processes would hold a pipe open.
    log = os.path.join(work, 'regedit.log')
    with open(log, 'wb') as out:
        code = subprocess.run([wine, 'regedit', '/S', reg], stdin=subprocess.DEVNULL, stdout=out,
                              stderr=subprocess.STDOUT, timeout=60).returncode
    if code != 0:
        raise RuntimeError(f'regedit failed with {code}, see {log}')


def write_host(work, wine, exe, prefix, ext_id):
    host_dir = os.path.join(work, 'host')
    os.makedirs(host_dir)
    log = os.path.join(host_dir, 'hosts.log')
    wrapper = os.path.join(host_dir, 'vantolohelper.sh')
    q = lambda s: "'" + s.replace("'", "'\\''") + "'"
    # Wine runs as a child (not exec) so that its exit code can be recorded.
    # Stdin goes through fd 3: a background job's stdin is otherwise /dev/null.
    with open(wrapper, 'w', encoding='utf-8') as f:
        f.write(f"""#!/bin/sh
export WINEPREFIX={q(prefix)} WINEDEBUG=-all DISPLAY={q(os.environ.get('DISPLAY', ''))}
exec 3<&0
{q(wine)} {q(exe)} <&3 3<&- &
child=$!
exec 3<&-
echo "start $$ $child" >> {q(log)}
wait $child
code=$?
echo "exit $$ $child $code" >> {q(log)}
exit $code
""")
    os.chmod(wrapper, 0o755)
    manifest = {
        'name': HOST_NAME,
        'description': 'vantolohelper under Wine for the browser tests',
        'path': wrapper,
        'type': 'stdio',
        'allowed_origins': [f'chrome-extension://{ext_id}/'],
    }
    hosts_dir = os.path.join(work, 'profile', 'NativeMessagingHosts')
    os.makedirs(hosts_dir)
    with open(os.path.join(hosts_dir, HOST_NAME + '.json'), 'w', encoding='utf-8') as f:
        json.dump(manifest, f, indent=2)
    return HostLog(log)


def write_extension(top, work, port, versions):
    ext = os.path.join(work, 'extension')
    shutil.copytree(os.path.join(top, 'tests', 'browser', 'extension'), ext)
    # The worker imports the shipped client module from its own folder.
    shutil.copy(os.path.join(top, 'clients', 'extension', 'vantolo-helper.js'), ext)
    with open(os.path.join(ext, 'manifest.json'), encoding='utf-8') as f:
        manifest = json.load(f)
    config = {'port': port, 'hostName': HOST_NAME, 'checkVersions': versions,
              'bigMessageBytes': BIG_MESSAGE_BYTES}
    with open(os.path.join(ext, 'config.json'), 'w', encoding='utf-8') as f:
        json.dump(config, f)
    return ext, extension_id(manifest)


def start_chromium(work, ext):
    args = [CHROMIUM, '--headless=new', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync',
            f'--user-data-dir={os.path.join(work, "profile")}', f'--load-extension={ext}',
            f'--disable-extensions-except={ext}', 'about:blank']
    log = open(os.path.join(work, 'chromium.log'), 'wb')
    return subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True)


def stop_chromium(proc):
    if proc is None:
        return
    pgid = proc.pid  # its own session: the group id is its process id
    for sig, wait in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
        try:
            os.killpg(pgid, sig)
        except ProcessLookupError:
            break
        try:
            proc.wait(wait)
        except subprocess.TimeoutExpired:
            continue
        # The browser is gone; its helpers in the group go with a last signal.
        try:
            os.killpg(pgid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        break


def kill_newest_host(host_log, ctx):
    """Kills the newest running host, as a crash would end it; records what happened."""
    # Found by its place in the log, which only grows: read again after the
    # kill, its entry may already hold the exit.
    hosts = host_log.hosts()
    running = [i for i, h in enumerate(hosts) if h['exit'] is None and alive(h['child'])]
    if not running:
        ctx['killed'] = None
        return
    index = running[-1]
    try:
        os.kill(hosts[index]['child'], signal.SIGKILL)
    except ProcessLookupError:
        pass
    ctx['killed'] = host_log.wait_exit(index, HOST_EXIT_TIMEOUT_S)


def stop_left_hosts(host_log):
    for host in host_log.hosts():
        for pid in (host['child'], host['wrapper']):
            if host['exit'] is None and alive(pid):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass


# --- judging -----------------------------------------------------------------

def expect_messages(report, expected):
    """Failure text unless exactly `expected` arrived, or None."""
    got = report.get('got')
    if got == expected:
        return None
    extra = []
    if report.get('timedOut'):
        extra.append('timed out waiting')
    if report.get('disconnected'):
        extra.append(f'port disconnected: {report["disconnected"]}')
    if report.get('sendError'):
        extra.append(f'postMessage failed: {report["sendError"]}')
    return f'expected {short(expected)}, arrived {short(got)}' + (f' ({"; ".join(extra)})' if extra else '')


def judge_first(report, ctx):
    return expect_messages(report, [{'type': 'READY'}])


def judge_ping(report, ctx):
    return expect_messages(report, [{'type': 'PONG', '_responseId': 41}])


def judge_versions(report, ctx):
    wanted = {'same': 'OK', 'newer': 'UPGRADE_HOST', 'older': 'OK'}
    problems = []
    for label, reply in wanted.items():
        entry = report.get('versions', {}).get(label, {})
        sent = entry.get('sent', {})
        problem = expect_messages(entry, [{'type': reply, '_responseId': sent.get('_callId')}])
        if problem:
            problems.append(f'hostVersion {sent.get("hostVersion")!r} ({label}): {problem}')
    return '; '.join(problems) or None


def judge_settings(report, ctx):
    return expect_messages(report, [{'type': 'ENTERPRISE_SETTINGS', 'settings': POLICY_VALUE,
                                     '_responseId': 'settings'}])


def judge_big(report, ctx):
    if report.get('bigBytes', 0) <= 1024 * 1024:
        return f'the OPTIONS message was only {report.get("bigBytes")} bytes'
    problem = expect_messages(report, [{'type': 'PONG', '_responseId': 'after-big'}])
    if problem:
        return f'after an OPTIONS of {report["bigBytes"]} bytes: {problem}'
    return None


def host_end_problem(host, label):
    """Failure text unless the host's wrapper recorded exit code 0, or None."""
    if host is None:
        return f'no start of the {label} was recorded by the wrapper script'
    if host['exit'] is None:
        return f'the {label} (pid {host["child"]}) did not end within {HOST_EXIT_TIMEOUT_S} s'
    if host['exit'] != 0:
        return f'the {label} ended with exit code {host["exit"]}'
    return None


def judge_port_closed(report, ctx):
    if not report.get('openBeforeClose'):
        return f'the port was already closed before the extension closed it: {report.get("disconnected")}'
    problem = host_end_problem(ctx['port_host'], 'host of the closed port')
    if problem:
        return problem
    if ctx['left_after_close']:
        return f'host processes still running after the port closed: {ctx["left_after_close"]}'
    return None


def judge_one_shot(report, ctx):
    if report.get('error'):
        return f'sendNativeMessage failed: {report["error"]} (response {short(report.get("response"))})'
    # Chromium answers a one-shot call with the host's first frame, which is
    # always READY; the PING reaches the host but its PONG comes too late.
    expected = {'type': 'READY'}
    if report.get('response') != expected:
        return f'expected {short(expected)}, the response was {short(report.get("response"))}'
    return host_end_problem(ctx['one_shot_host'], 'one-shot host')


def call_value(result, label):
    """The reply of a client-module call, or raises with what it gave instead."""
    if not isinstance(result, dict) or 'value' not in result:
        raise AssertionError(f'{label}: expected a reply, got {short(result)}')
    return result['value']


def call_error(result, code, label, text=None):
    error = (result or {}).get('error') if isinstance(result, dict) else None
    if not error or error.get('code') != code or (text and text not in error.get('message', '')):
        raise AssertionError(f'{label}: expected a {code} rejection{" with " + repr(text) if text else ""}, '
                             f'got {short(result)}')


def judged(check):
    """A judge whose AssertionError is the failure text."""
    def judge(report, ctx):
        try:
            check(report, ctx)
        except AssertionError as e:
            return str(e)
        return None
    return judge


@judged
def judge_module_connect(report, ctx):
    if report.get('error'):
        raise AssertionError(f'connect failed: {short(report["error"])}')


@judged
def judge_module_calls(report, ctx):
    # Sent in this order, answered with these types, each paired by its own id.
    wanted = ['UPGRADE_HOST', 'PONG', 'OK', 'ENTERPRISE_SETTINGS']
    results = report.get('results', [])
    if len(results) != len(wanted):
        raise AssertionError(f'expected {len(wanted)} results, got {short(results)}')
    ids = []
    for index, (result, reply_type) in enumerate(zip(results, wanted)):
        reply = call_value(result, f'call {index + 1}')
        if reply.get('type') != reply_type:
            raise AssertionError(f'call {index + 1}: expected {reply_type}, got {short(reply)}')
        ids.append(reply.get('_responseId'))
    if len(set(ids)) != len(ids):
        raise AssertionError(f'replies share response ids: {ids}')
    if call_value(results[3], 'settings').get('settings') != POLICY_VALUE:
        raise AssertionError(f'settings: {short(results[3])}')


@judged
def judge_module_timeout(report, ctx):
    call_error(report.get('timedOut'), 'TIMEOUT', 'SHOW_IE_OPTIONS with 1500 ms')
    if call_value(report.get('after'), 'the next PING').get('type') != 'PONG':
        raise AssertionError(f'the next PING: {short(report.get("after"))}')


@judged
def judge_module_refuses(report, ctx):
    call_error(report.get('refused'), 'NOT_ENCODABLE', 'a call with a BigInt', 'bigint')
    if not report.get('sendRefused') or report['sendRefused'].get('code') != 'NOT_ENCODABLE':
        raise AssertionError(f'a send with NaN: {short(report.get("sendRefused"))}')
    if call_value(report.get('after'), 'the next PING').get('type') != 'PONG':
        raise AssertionError(f'the next PING: {short(report.get("after"))}')


@judged
def judge_module_notifications(report, ctx):
    created = call_value(report.get('created'), 'CREATE')
    if created.get('type') != 'CREATE_SUCCESS' or not isinstance(created.get('hostWindowId'), int):
        raise AssertionError(f'CREATE: {short(created)}')
    expected = {'type': 'RETURN_TO_CHROME', 'hostWindowId': created['hostWindowId'], 'url': 'https://www.example.com/'}
    if report.get('notification') != expected:
        raise AssertionError(f'expected the notification {short(expected)}, got {short(report.get("notification"))}')
    attached = call_value(report.get('attached'), 'ATTACH')
    # No Chrome window exists inside Wine: nothing shows web content there.
    if attached.get('type') != 'ATTACH_FAILED_METRO' or attached.get('hostWindowId') != created['hostWindowId']:
        raise AssertionError(f'ATTACH: {short(attached)}')


@judged
def judge_module_channel_end(report, ctx):
    killed = ctx.get('killed')
    if not killed or killed.get('exit') is None:
        raise AssertionError(f'the runner could not kill the host: {killed}')
    reason = 'Native host has exited.'
    call_error(report.get('ended'), 'CHANNEL_CLOSED', 'the pending call', reason)
    if report.get('closed') != {'reason': reason, 'byExtension': False} or report.get('isOpen') is not False:
        raise AssertionError(f'closed: {short(report.get("closed"))}, isOpen {report.get("isOpen")}')


@judged
def judge_module_missing_host(report, ctx):
    call_error(report, 'CONNECT_FAILED', 'connect to a host that is not registered',
               'Specified native messaging host not found.')


JUDGES = {
    'module-connect': judge_module_connect,
    'module-calls': judge_module_calls,
    'module-timeout': judge_module_timeout,
    'module-refuses': judge_module_refuses,
    'module-notifications': judge_module_notifications,
    'module-channel-end': judge_module_channel_end,
    'module-missing-host': judge_module_missing_host,
    'first-message': judge_first,
    'ping': judge_ping,
    'check-version': judge_versions,
    'enterprise-settings': judge_settings,
    'big-message': judge_big,
    'port-closed': judge_port_closed,
    'send-native-message': judge_one_shot,
}


def run_session(args, ctx):
    """Plays the session; returns the reports and fills ctx. Raises on set-up faults."""
    top, work = args.top, args.work
    for path, what in ((CHROMIUM, 'Chromium (package chromium; run scripts/setup)'),
                       (args.exe, 'the host (run scripts/build)'), (args.wine, 'wine64')):
        if not os.path.exists(path):
            raise RuntimeError(f'{what} is missing: {path}')
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    write_policy_value(args.wine, work)

    listener = Listener()
    proc = None
    host_log = None
    try:
        ext, ext_id = write_extension(top, work, listener.port, version_table(host_version(top)))
        host_log = write_host(work, args.wine, os.path.abspath(args.exe), args.prefix, ext_id)
        listener.on_kill = lambda: kill_newest_host(host_log, ctx)
        proc = start_chromium(work, ext)
        running = lambda: proc.poll() is None
        exe_name = os.path.basename(args.exe)

        if not listener.wait_for(['first-message', 'extension-error'], FIRST_REPORT_TIMEOUT_S, running):
            ctx['no_start'] = True
            return dict(listener.reports)
        if listener.wait_for(['port-closed', 'extension-error'], SESSION_TIMEOUT_S, running) \
                and 'port-closed' in listener.reports:
            ctx['port_host'] = host_log.wait_exit(0, HOST_EXIT_TIMEOUT_S)
            ctx['left_after_close'] = host_processes(exe_name, args.prefix)
        listener.port_checked.set()
        listener.wait_for(['done'], SESSION_TIMEOUT_S, running)
        if proc.poll() is not None:
            ctx['chromium_exit'] = proc.returncode
        # The one-shot host ends once Chromium has its reply; give it the time.
        if 'send-native-message' in listener.reports:
            ctx['one_shot_host'] = host_log.wait_exit(1, HOST_EXIT_TIMEOUT_S)
        return dict(listener.reports)
    finally:
        stop_chromium(proc)
        listener.stop()
        if host_log:
            stop_left_hosts(host_log)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--top', required=True)
    parser.add_argument('--work', required=True)
    parser.add_argument('--exe', required=True)
    parser.add_argument('--wine', required=True)
    parser.add_argument('--prefix', required=True)
    parser.add_argument('--xml', required=True)
    args = parser.parse_args()

    ctx = {'port_host': None, 'left_after_close': [], 'one_shot_host': None, 'killed': None}
    setup_error = None
    reports = {}
    try:
        reports = run_session(args, ctx)
    except Exception as e:  # a set-up fault fails every case, with its reason
        setup_error = f'{type(e).__name__}: {e}'

    results = []

    def record(name, failure):
        if failure:
            print(f'browser test: case {name} failed: {failure}')
            print(f'[  FAILED  ] Browser.{name}')
        else:
            print(f'[       OK ] Browser.{name}')
        results.append((name, 0.0, failure))

    print(f'[==========] Running {len(CASES) + len(sample_road.CASES)} tests from 1 test suite.')
    for name, key in CASES:
        print(f'[ RUN      ] Browser.{name}')
        if setup_error:
            failure = f'set-up failed: {setup_error}'
        elif key in reports:
            try:
                failure = JUDGES[key](reports[key], ctx)
            except Exception as e:
                failure = f'unexpected report {short(reports[key])}: {type(e).__name__}: {e}'
        elif 'extension-error' in reports:
            failure = f'no report: the extension failed: {reports["extension-error"].get("error")}'
        else:
            failure = 'no report from the extension'
            if ctx.get('no_start'):
                failure += (f': nothing arrived within {FIRST_REPORT_TIMEOUT_S} s, so the extension did not run'
                            f' (see {args.work}/chromium.log)')
            elif 'chromium_exit' in ctx:
                failure += f' (Chromium exited with {ctx["chromium_exit"]}; see {args.work}/chromium.log)'
            else:
                failure += f' within {SESSION_TIMEOUT_S} s (see {args.work}/chromium.log)'
        record(name, failure)

    # The sample extension's road, in a Chromium of its own.
    for name, failure in sample_road.run(args.top, args.work, args.wine, os.path.abspath(args.exe), args.prefix,
                                         CHROMIUM, extension_id, stop_chromium):
        print(f'[ RUN      ] Browser.{name}')
        record(name, failure)
    write_report(args.xml, 'Browser', [(name, failure or None, seconds) for name, seconds, failure in results])
    failed = sum(1 for r in results if r[2])
    print(f'[  PASSED  ] {len(results) - failed} tests.')
    if failed:
        print(f'[  FAILED  ] {failed} tests.')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
