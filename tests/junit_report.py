"""A GoogleTest-style XML report (what scripts/test counts) for the layers
written in Python."""
import os
from xml.sax.saxutils import quoteattr


def write_report(path, suite, cases):
    """cases: (name, failure message or None, seconds) in the order run."""
    failures = sum(1 for _, message, _ in cases if message is not None)
    total = sum(seconds for _, _, seconds in cases)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             f'<testsuites tests="{len(cases)}" failures="{failures}" disabled="0" errors="0" '
             f'time="{total:.1f}" name="{suite}">',
             f'  <testsuite name="{suite}" tests="{len(cases)}" failures="{failures}" disabled="0" errors="0" '
             f'time="{total:.1f}">']
    for name, message, seconds in cases:
        opening = f'    <testcase name="{name}" status="run" time="{seconds:.1f}" classname="{suite}"'
        if message is None:
            lines.append(opening + '/>')
        else:
            lines.append(opening + f'><failure message={quoteattr(message)}/></testcase>')
    lines += ['  </testsuite>', '</testsuites>', '']
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))
