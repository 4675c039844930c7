#!/usr/bin/env python3
"""Prints the file version ("a.b.c.d") and the language (decimal LANGID) of
an exe's version resource, as Windows Installer's File table wants them:
the fixed file information's version and the first "Translation" entry.
  exe_version.py FILE.exe"""
import struct
import sys

FIXED_SIGNATURE = struct.pack("<I", 0xFEEF04BD)
TRANSLATION = "Translation\0".encode("utf-16-le")


def version_and_language(data):
    if data.count(FIXED_SIGNATURE) != 1:
        raise ValueError("no single VS_FIXEDFILEINFO in the file")
    at = data.index(FIXED_SIGNATURE) + 8
    high, low = struct.unpack_from("<2I", data, at)
    version = f"{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}"
    if data.count(TRANSLATION) != 1:
        raise ValueError("no single Translation entry in the version resource")
    # The value follows the key's terminating NUL, padded to 32 bits (the
    # resource starts 32-bit aligned in the file).
    at = data.index(TRANSLATION) + len(TRANSLATION)
    at += -at % 4
    language, _code_page = struct.unpack_from("<2H", data, at)
    if language == 0:
        raise ValueError("the version resource names no language")
    return version, language


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: exe_version.py FILE.exe")
    try:
        version, language = version_and_language(open(sys.argv[1], "rb").read())
    except (OSError, ValueError, struct.error) as error:
        sys.exit(f"exe_version.py: {sys.argv[1]}: {error}")
    print(version, language)


if __name__ == "__main__":
    main()
