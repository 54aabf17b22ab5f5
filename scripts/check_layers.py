#!/usr/bin/env python3
"""Checks that every project include under src/ follows an allowed edge of the library graph.

    check_layers.py SRC_DIR          check a tree; exit 1 and name each file and broken edge
    check_layers.py --self-test DIR  check the checker: DIR/good must pass; DIR/bad must fail with
                                     exactly the lines listed in DIR/bad/EXPECTED

The graph (docs/architecture.md) allows includes downwards only:
    app -> panels -> edit -> (files, materials) -> view -> model -> geometry -> platform/*
Each folder may include itself and the folders listed for it. The Qt-free files (QT_FREE) include
no Qt header and no project header outside the Qt-free files, so they build without Qt.
"""
import fnmatch
import os
import re
import sys

PLATFORM = {"platform/xfile", "platform/rm", "platform/ui"}
CORE_BELOW_VIEW = {"model", "geometry"} | PLATFORM
ALLOWED = {
    "platform/xfile": set(),
    "platform/rm": set(),
    "platform/ui": set(),
    "geometry": set(),
    "model": {"geometry", "platform/rm", "platform/ui"},
    "view": CORE_BELOW_VIEW,
    "materials": {"view"} | CORE_BELOW_VIEW,
    "files": {"materials", "view"} | CORE_BELOW_VIEW,
    "edit": {"files", "materials", "view"} | CORE_BELOW_VIEW,
    "panels": {"edit", "files", "materials", "view"} | CORE_BELOW_VIEW,
    "app": {"panels", "edit", "files", "materials", "view"} | CORE_BELOW_VIEW,
}
# Folders that hold no C++ of their own.
IGNORED = {"resources", "resources/ui"}
QT_FREE = [
    "platform/xfile/*",
    "geometry/*",
    "model/MaterialRecord.h",
    "materials/PaletteFile.*",
]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path):
    """The folder (layer) a path relative to src/ belongs to, or None at the top."""
    parts = path.split("/")
    if len(parts) < 2:
        return None
    if parts[0] == "platform" and len(parts) >= 3:
        return "platform/" + parts[1]
    return parts[0]


def qt_free(path):
    return any(fnmatch.fnmatch(path, pattern) for pattern in QT_FREE)


def check(src):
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
            if layer not in ALLOWED:
                problems.append(f"{rel}: folder '{layer}' is no layer of the graph (add it to check_layers.py)")
                continue
            with open(full, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    bracket, target = m.groups()
                    if bracket == "<":
                        if qt_free(rel) and re.match(r"Q[A-Za-z]", target):
                            problems.append(f"{rel}:{number}: Qt-free file includes <{target}>")
                        continue
                    target_layer = layer_of(target)
                    if target_layer is None:
                        continue  # generated form headers (ui_*.h) and same-folder names
                    if target_layer != layer and target_layer not in ALLOWED[layer]:
                        problems.append(f"{rel}:{number}: {layer} -> {target_layer} is not an allowed edge "
                                        f"(includes \"{target}\")")
                    elif qt_free(rel) and not qt_free(target):
                        problems.append(f"{rel}:{number}: Qt-free file includes \"{target}\", which is not Qt-free")
    return problems


def self_test(fixture):
    ok = True
    good = check(os.path.join(fixture, "good"))
    if good:
        print("checker rejected the good fixture tree:\n  " + "\n  ".join(good))
        ok = False
    bad_dir = os.path.join(fixture, "bad")
    bad = check(bad_dir)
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
    if len(argv) == 3 and argv[1] == "--self-test":
        return self_test(argv[2])
    if len(argv) != 2:
        print(__doc__)
        return 2
    problems = check(argv[1])
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the layering rule")
        return 1
    print("layers: every include follows the library graph")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
