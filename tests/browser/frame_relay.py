#!/usr/bin/env python3
"""Runs a native-messaging host and passes its frames through unchanged,
writing each one as a line of JSON to LOG: {"dir": "in"|"out", "message": ...}.
   frame_relay.py LOG COMMAND [ARGS...]   (Chromium's own arguments are dropped)
"""
import json
import os
import struct
import subprocess
import sys
import threading


def frames(stream):
    while True:
        head = stream.read(4)
        if len(head) < 4:
            return
        body = stream.read(struct.unpack('<I', head)[0])
        yield head + body


def main():
    log_path, command = sys.argv[1], sys.argv[2:]
    # Chromium appends the caller's origin (and on Windows a window handle).
    while command and (command[-1].startswith('chrome-extension://') or command[-1].startswith('--parent-window')):
        command.pop()
    child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    lock = threading.Lock()
    log = open(log_path, 'a', encoding='utf-8')

    def record(direction, frame):
        try:
            message = json.loads(frame[4:].decode('utf-8'))
        except ValueError:
            message = {'unreadable': frame[4:200].decode('latin-1')}
        with lock:
            log.write(json.dumps({'dir': direction, 'message': message}) + '\n')
            log.flush()

    def inbound():
        try:
            for frame in frames(sys.stdin.buffer):
                record('in', frame)
                child.stdin.write(frame)
                child.stdin.flush()
        except (BrokenPipeError, OSError):
            pass
        finally:
            try:
                child.stdin.close()
            except OSError:
                pass

    threading.Thread(target=inbound, daemon=True).start()
    out = sys.stdout.buffer
    for frame in frames(child.stdout):
        record('out', frame)
        try:
            out.write(frame)
            out.flush()
        except (BrokenPipeError, OSError):
            break
    code = child.wait()
    with lock:
        log.write(json.dumps({'dir': 'exit', 'code': code}) + '\n')
        log.flush()
    return code


if __name__ == '__main__':
    # Not sys.exit: the reading thread may still block on standard input,
    # and the interpreter's shutdown would wait for its lock.
    os._exit(main())
