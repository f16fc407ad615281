#!/usr/bin/env python3
"""Fails when a file of the program includes a header of a higher layer.

The program's folders stand in layers, bottom to top (LAYERS below); a file
may include headers of its own folder and of the folders beneath it, never of
one above. Tests (any tests/ folder) exercise the whole program and may reach
anything. Beneath the program lies the component (tessaryxml/), which includes
none of the program, and beneath both the platform, which includes neither.
A folder's CMakeLists.txt builds only its own files: a source path that climbs
out of the folder ("../") hides a file in the wrong layer, so it fails too.

  check-include-layers.py ROOT   check the tree at ROOT, list every fault
  check-include-layers.py --self-test
"""

import pathlib
import re
import sys
import tempfile

LAYERS = ["core", "resources", "window", "colour", "lists", "web", "output", "decorator", "shell"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"huewright/([A-Za-z0-9_]+)/', re.MULTILINE)
# The trees beneath the program, each with the trees above it that it must not include.
NAMES = {"huewright": "the program", "tessaryxml": "the component", "platform": "the platform"}
BENEATH = {"tessaryxml": ["huewright"], "platform": ["huewright", "tessaryxml"]}
SOURCES = (".h", ".cpp")
CLIMBING_SOURCE = re.compile(r"\.\./[\w/]+\.(?:cpp|h)\b")


def faults(root):
    root = pathlib.Path(root)
    found = []
    program = root / "huewright"
    rank = {name: i for i, name in enumerate(LAYERS)}
    for folder in sorted(p for p in program.iterdir() if p.is_dir()):
        for path in sorted(folder.rglob("*")):
            relative = path.relative_to(root).as_posix()
            if path.name == "CMakeLists.txt" and CLIMBING_SOURCE.search(path.read_text()):
                found.append(f"{relative}: builds a file outside its folder (../)")
            if path.suffix not in SOURCES or "tests" in path.relative_to(folder).parts:
                continue
            if folder.name not in rank:
                found.append(f"{relative}: huewright/{folder.name} is in no layer")
                continue
            for included in INCLUDE.findall(path.read_text(errors="replace")):
                if included not in rank:
                    found.append(f"{relative}: includes huewright/{included}, which is in no layer")
                elif rank[included] > rank[folder.name]:
                    found.append(f"{relative}: {folder.name} includes the higher {included}")
    for tree, above in BENEATH.items():
        if not (root / tree).is_dir():
            continue
        upward = re.compile(rf'^\s*#\s*include\s+"({"|".join(above)})/', re.MULTILINE)
        for path in sorted((root / tree).rglob("*")):
            if path.suffix not in SOURCES:
                continue
            for included in dict.fromkeys(upward.findall(path.read_text(errors="replace"))):
                found.append(f"{path.relative_to(root).as_posix()}: {NAMES[tree]} includes"
                             f" {NAMES[included]}")
    return found


def self_test():
    """The check on a small tree with one fault of each kind, and without them."""
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)

        def write(name, text):
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)

        write("huewright/core/state.h", "#pragma once\n")
        write("huewright/colour/mixer.cpp", '#include "huewright/core/state.h"\n')
        write("huewright/colour/tests/mixer_test.cpp", '#include "huewright/shell/program.h"\n')
        write("huewright/colour/CMakeLists.txt", "add_library(a STATIC mixer.cpp)\n")
        write("huewright/shell/CMakeLists.txt", 'file(CREATE_LINK "../${DIR}/huewright" link)\n')
        write("huewright/shell/program.cpp", '#include "huewright/colour/mixer.h"\n')
        write("platform/forms/form.cpp", '#include "platform/gdi/gdi.h"\n')
        write("tessaryxml/xml/reader.cpp",
              '#include "tessaryxml/base/text.h"\n#include "platform/com/com.h"\n')
        clean = faults(root)
        if clean:
            print("self-test: a sound tree was faulted:", *clean, sep="\n  ")
            return 1

        write("huewright/colour/views.cpp", '#include "huewright/shell/main_window.h"\n')
        write("huewright/lists/page.h", '#  include "huewright/decorator/scene_store.h"\n')
        write("huewright/shell/CMakeLists.txt", "add_library(b STATIC ../colour/mixer.cpp)\n")
        write("huewright/extra/thing.cpp", "\n")
        write("platform/gdi/dc.cpp", '#include "huewright/core/state.h"\n')
        write("platform/com/server.cpp", '# include "tessaryxml/xml/reader.h"\n')
        write("tessaryxml/zip/tests/zip_test.cpp", '#include "huewright/output/zip_export.h"\n')
        expected = [
            "huewright/colour/views.cpp: colour includes the higher shell",
            "huewright/extra/thing.cpp: huewright/extra is in no layer",
            "huewright/lists/page.h: lists includes the higher decorator",
            "huewright/shell/CMakeLists.txt: builds a file outside its folder (../)",
            "tessaryxml/zip/tests/zip_test.cpp: the component includes the program",
            "platform/com/server.cpp: the platform includes the component",
            "platform/gdi/dc.cpp: the platform includes the program",
        ]
        got = faults(root)
        if got != expected:
            print("self-test: expected", *expected, "got", *got, sep="\n  ")
            return 1
    print("self-test: every planted fault found, nothing else")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    found = faults(argv[1])
    for fault in found:
        print(fault)
    if not found:
        print("every include points to the same or a lower layer")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
