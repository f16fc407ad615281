#!/usr/bin/env python3
"""Writes the Mac Arabic mapping of Python's mac_arabic codec (the published Apple mapping)
for the bytes 0x80..0xFF, one "byte code-point" line each. glibc has no Mac Arabic converter,
so the table generator reads this file instead; it is committed so that the build needs no
Python.

  mac_arabic_map.py > mac_arabic.txt     writes the file
  mac_arabic_map.py --check FILE         fails when FILE differs from the codec
"""
import sys


def mapping():
    lines = ["# Mac Arabic, bytes 0x80..0xFF, from Python's mac_arabic codec"]
    for byte in range(0x80, 0x100):
        text = bytes([byte]).decode("mac_arabic")
        if len(text) != 1:
            raise SystemExit(f"byte {byte:#04x} decodes to {len(text)} characters")
        lines.append(f"0x{byte:02X} 0x{ord(text):04X}")
    return "\n".join(lines) + "\n"


def main(argv):
    if len(argv) == 3 and argv[1] == "--check":
        with open(argv[2], encoding="ascii") as f:
            if f.read() != mapping():
                print(f"{argv[2]} differs from the mac_arabic codec; regenerate it", file=sys.stderr)
                return 1
        return 0
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    sys.stdout.write(mapping())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
