#!/usr/bin/env python3
"""Checks that every project include under src/ follows an allowed edge of the library graph.

    check_layers.py [--table FILE] SRC_DIR          check a tree; exit 1 and name each file and
                                                     broken edge
    check_layers.py [--table FILE] --self-test DIR  check the checker: DIR/good must pass; DIR/bad
                                                     must fail with exactly the lines in DIR/bad/EXPECTED

The graph is read from src/layers.txt (or FILE), the table src/CMakeLists.txt links the libraries
by, so the check and the build cannot disagree. A file belongs to the first library whose files
match it; it may include the files of its own library and of every library that library links,
directly or through others. The Qt-free libraries include no Qt header and no file of a library
that uses Qt, so they build without Qt.
"""
import fnmatch
import os
import re
import sys

DEFAULT_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "layers.txt")
# Folders that hold no C++ of their own.
IGNORED = {"resources", "resources/ui"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class Library:
    def __init__(self, name, files, qt, links):
        self.name = name
        self.qt = qt
        self.links = links
        self.reaches = set()  # every library reached through the links, itself excluded
        last = files.rsplit("/", 1)[-1]
        if any(c in files for c in "*?[") or "." in last:
            self.folder, self.pattern = files.rsplit("/", 1)[0], files
        else:
            self.folder, self.pattern = files, files + "/*"


def read_table(path):
    """The libraries in table order; raises ValueError naming the line of a broken table."""
    libraries = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            where = f"{path}:{number}"
            if len(words) < 3 or words[2] not in ("qt", "-"):
                raise ValueError(f"{where}: expected 'library files qt|- links...'")
            name, files, qt, links = words[0], words[1], words[2] == "qt", words[3:]
            if name in libraries:
                raise ValueError(f"{where}: library '{name}' is listed twice")
            library = Library(name, files, qt, links)
            shadow = next((lib for lib in libraries.values() if fnmatch.fnmatchcase(library.pattern, lib.pattern)), None)
            if shadow is not None:
                raise ValueError(f"{where}: the files of '{name}' belong to '{shadow.name}' above it "
                                 f"(list the narrower line first)")
            for link in links:
                if link not in libraries:
                    raise ValueError(f"{where}: '{name}' links '{link}', which is not listed above it")
                library.reaches |= {link} | libraries[link].reaches
            libraries[name] = library
    return list(libraries.values())


def layer_of(path):
    """The folder (layer) a path relative to src/ belongs to, or None at the top."""
    parts = path.split("/")
    if len(parts) < 2:
        return None
    if parts[0] == "platform" and len(parts) >= 3:
        return "platform/" + parts[1]
    return parts[0]


def owner(libraries, path):
    """The library a path relative to src/ belongs to, or None."""
    return next((lib for lib in libraries if fnmatch.fnmatchcase(path, lib.pattern)), None)


def check(src, libraries):
    problems = []
    for dirpath, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            layer = layer_of(rel)
            if layer is None or layer in IGNORED:
                continue
            lib = owner(libraries, rel)
            if lib is None:
                problems.append(f"{rel}: folder '{layer}' is no layer of the graph (add it to src/layers.txt)")
                continue
            with open(full, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    bracket, target = m.groups()
                    if bracket == "<":
                        if not lib.qt and re.match(r"Q[A-Za-z]", target):
                            problems.append(f"{rel}:{number}: Qt-free file includes <{target}>")
                        continue
                    target_layer = layer_of(target)
                    if target_layer is None:
                        continue  # generated form headers (ui_*.h) and same-folder names
                    target_lib = owner(libraries, target)
                    if target_lib is None or (target_lib is not lib and target_lib.name not in lib.reaches):
                        edge = f"{layer} -> {target_layer}"
                        if target_lib is not None and target_lib.folder == lib.folder:
                            edge = f"{lib.name} -> {target_lib.name}"
                        problems.append(f"{rel}:{number}: {edge} is not an allowed edge (includes \"{target}\")")
                    elif not lib.qt and target_lib.qt:
                        problems.append(f"{rel}:{number}: Qt-free file includes \"{target}\", which is not Qt-free")
    return problems


def self_test(fixture, libraries):
    ok = True
    # Each broken table names its fault in its first line: "# refused: <part of the message>".
    tables = os.path.join(fixture, "tables")
    for name in sorted(os.listdir(tables)):
        path = os.path.join(tables, name)
        with open(path, encoding="utf-8") as f:
            expected = f.readline().split("refused:", 1)[1].strip()
        try:
            read_table(path)
            print(f"checker accepted the broken table {name}")
            ok = False
        except ValueError as e:
            if expected not in str(e):
                print(f"checker refused {name} for the wrong reason: {e} (expected: {expected})")
                ok = False
    good = check(os.path.join(fixture, "good"), libraries)
    if good:
        print("checker rejected the good fixture tree:\n  " + "\n  ".join(good))
        ok = False
    bad_dir = os.path.join(fixture, "bad")
    bad = check(bad_dir, libraries)
    with open(os.path.join(bad_dir, "EXPECTED"), encoding="utf-8") as f:
        expected = [line.rstrip("\n") for line in f if line.strip()]
    if sorted(bad) != sorted(expected):
        print("checker output on the bad fixture tree differs from EXPECTED:")
        print("  got:\n    " + "\n    ".join(bad))
        print("  expected:\n    " + "\n    ".join(expected))
        ok = False
    print("checker self-test " + ("passed" if ok else "FAILED"))
    return 0 if ok else 1


def main(argv):
    args = argv[1:]
    table = DEFAULT_TABLE
    if len(args) >= 2 and args[0] == "--table":
        table, args = args[1], args[2:]
    if not (len(args) == 1 or (len(args) == 2 and args[0] == "--self-test")):
        print(__doc__)
        return 2
    try:
        libraries = read_table(table)
    except (OSError, ValueError) as e:
        print(f"layers: cannot read the library graph: {e}")
        return 2
    if args[0] == "--self-test":
        return self_test(args[1], libraries)
    problems = check(args[0], libraries)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the layering rule")
        return 1
    print("layers: every include follows the library graph")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
