#!/usr/bin/env python3
"""Writes what Python's codec CODEC makes of every BMP code point and of the page's byte
sequences, for the code-page reference test, one line each:

  E XXXX HEXBYTES   the code point encodes to these bytes (absent: it cannot be encoded)
  D HEXBYTES XXXX.. the bytes decode to these code points (absent: they cannot be decoded)

Every single byte is decoded; a byte that does not decode alone is decoded with every byte
after it. Stateful codecs (--stateful) write no D lines.
"""
import sys


def main(argv):
    stateful = "--stateful" in argv
    names = [a for a in argv[1:] if not a.startswith("--")]
    if len(names) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    import codecs
    info = codecs.lookup(names[0])
    encode, decode = info.encode, info.decode
    out = []
    for cp in range(0x10000):
        if 0xD800 <= cp < 0xE000:
            continue
        try:
            data = encode(chr(cp))[0]
        except UnicodeError:
            continue
        out.append("E %04X %s" % (cp, data.hex().upper()))
    if not stateful:
        for lead in range(256):
            try:
                text = decode(bytes([lead]))[0]
                out.append("D %02X %s" % (lead, " ".join("%04X" % ord(c) for c in text)))
                continue
            except UnicodeError:
                pass
            for trail in range(256):
                pair = bytes([lead, trail])
                try:
                    text = decode(pair)[0]
                except UnicodeError:
                    continue
                out.append("D %s %s" % (pair.hex().upper(), " ".join("%04X" % ord(c) for c in text)))
    sys.stdout.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
