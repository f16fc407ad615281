#!/usr/bin/env python3
"""Reads a zip file with Python's zipfile and prints one line per entry: the central record's
fields and the length and CRC-32 of the data zipfile extracted (which it checks itself)."""
import sys
import zipfile
import zlib

path = sys.argv[1]
pwd = sys.argv[2].encode() if len(sys.argv) > 2 else None
with zipfile.ZipFile(path) as zf:
    for info in zf.infolist():
        data = zf.read(info, pwd=pwd)
        print("|".join(str(v) for v in (
            info.filename, info.compress_type, info.flag_bits, "%08x" % info.CRC,
            info.compress_size, info.file_size, info.internal_attr, info.external_attr,
            info.create_system, info.create_version, len(data), "%08x" % zlib.crc32(data),
            info.comment.decode("latin-1"))))
