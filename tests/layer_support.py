"""What the test layers written in Python share: a failed check, running a
command with its output through a file, the host's version constant, and a
runner of named cases that keeps their outcomes for the report."""
import re
import sys
import subprocess
import tempfile
import time
import traceback
from pathlib import Path

TOP = Path(__file__).resolve().parents[1]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(command, env=None, timeout=600, cwd=None):
    """Exit code and output. The output goes through a file, not a pipe: Wine's
    helper processes inherit it and outlive the program."""
    with tempfile.TemporaryFile() as output:
        code = subprocess.run(command, env=env, timeout=timeout, stdin=subprocess.DEVNULL, stdout=output,
                              stderr=subprocess.STDOUT, cwd=cwd).returncode
        output.seek(0)
        return code, output.read().decode("utf-8", "replace")


def host_version():
    """The version constant, read from its header independently of scripts/package."""
    text = (TOP / "install/host_version.h").read_text()
    parts = [re.search(rf"#define HOST_VERSION_{name} (\d+)", text).group(1)
             for name in ("MAJOR", "MINOR", "BUILD", "REVISION")]
    return ".".join(parts)


class Cases:
    """Runs named cases; `cases` holds (name, failure message or None, seconds)."""

    def __init__(self):
        self.cases = []

    def case(self, name, body):
        started = time.monotonic()
        message = None
        try:
            body()
        except Failure as failure:
            message = str(failure)
        except Exception:  # a broken step is a failure of its case, with its trace
            message = traceback.format_exc()
        seconds = time.monotonic() - started
        self.cases.append((name, message, seconds))
        print(f"[{'  OK  ' if message is None else 'FAILED'}] {name} ({seconds:.1f} s)", flush=True)
        if message:
            print("  " + message.replace("\n", "\n  "), flush=True)
        return message is None


class WidthLayer(Cases):
    """A layer run per width ("x64", "x86") that prints figures at the end."""

    def __init__(self, widths):
        super().__init__()
        self.widths = widths
        self.figures = []
        self.version = host_version()


def main(layer_class, suite):
    """Runs a WidthLayer from the command line: --xml FILE [--widths x64,x86]."""
    from junit_report import write_report
    args = sys.argv[1:]
    xml = args[args.index("--xml") + 1] if "--xml" in args else None
    widths = args[args.index("--widths") + 1].split(",") if "--widths" in args else ["x64", "x86"]
    layer = layer_class(widths)
    layer.run()
    if xml:
        write_report(xml, suite, layer.cases)
    failed = [name for name, message, _ in layer.cases if message]
    print(f"{len(layer.cases) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0
