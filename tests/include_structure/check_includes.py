#!/usr/bin/env python3
"""Fails when product units include each other's headers, or when a folder of a layer
includes from a folder it does not build on.

A unit is a header and its source of the same name (platform/ui/windows/Dialog.h and
.cpp). Two units where each one's files include the other's header can be neither read
nor changed apart; the code wants a smaller header, a forward declaration or a function
in the unit that owns it instead. A layer's folders (platform/'s, platform/ui's) stand
in an order, each built on those before it, and include only from themselves and those
before them; folders that share a place in the order (given joined by commas) build on
the same ones and include none of each other. A folder of the order may lie outside the
layer (../tests/support: the layer's test aids, which stand above it).

The layer's test aids (tests/support) are checked with the product; other tests,
benchmarks and fuzz targets are not.

usage: check_includes.py <source folder> cycles <folder>...
       check_includes.py <source folder> layers <layer folder> <folder>[,<folder>...]...
"""
import os
import re
import sys

NOT_PRODUCT = ("tests", "bench", "fuzz")
TEST_AIDS = "support"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def product_files(source):
    """Paths of the product's headers and sources and of the layer's test aids, relative
    to the source folder."""
    found = []
    for folder, subfolders, files in os.walk(source):
        rel = os.path.relpath(folder, source)
        # Build trees (a CMakeCache.txt), hidden folders, tests but their aids, benchmarks,
        # fuzz targets.
        subfolders[:] = [
            name for name in subfolders
            if not name.startswith(".") and not os.path.exists(os.path.join(folder, name, "CMakeCache.txt"))
            and not (rel == "." and name in NOT_PRODUCT and name != "tests")
            and not (rel == "tests" and name != TEST_AIDS)
        ]
        if rel == "tests":
            continue
        for name in files:
            if name.endswith((".h", ".cpp")):
                found.append(os.path.normpath(os.path.join(rel, name)))
    return sorted(found)


def includes(source, files):
    """Each file's quoted includes that name a product file (from the source folder, as
    the build includes, or beside the file)."""
    known = set(files)
    result = {}
    for path in files:
        named = []
        with open(os.path.join(source, path), encoding="utf-8", errors="replace") as f:
            for line in f:
                match = INCLUDE.match(line)
                if not match:
                    continue
                beside = os.path.normpath(os.path.join(os.path.dirname(path), match.group(1)))
                for candidate in (os.path.normpath(match.group(1)), beside):
                    if candidate in known:
                        named.append(candidate)
                        break
        result[path] = named
    return result


def unit(path):
    return os.path.splitext(path)[0]


def within(path, folders):
    return any(path == f or path.startswith(f.rstrip("/") + "/") for f in folders)


def check_cycles(source, folders):
    files = product_files(source)
    graph = {}
    for path, named in includes(source, files).items():
        for target in named:
            if target.endswith(".h") and unit(target) != unit(path):
                graph.setdefault(unit(path), {}).setdefault(unit(target), []).append((path, target))
    faults = []
    checked = {unit(p) for p in files if within(p, folders)}
    for a in sorted(checked):
        for b in sorted(graph.get(a, {})):
            if a in graph.get(b, {}) and (b not in checked or a < b):
                there = "%s includes %s" % graph[a][b][0]
                back = "%s includes %s" % graph[b][a][0]
                faults.append("%s and %s include each other's headers: %s; %s" % (a, b, there, back))
    return faults, len(checked)


def check_layers(source, layer_folder, order):
    rank = {}
    for place, names in enumerate(order):
        for name in names.split(","):
            rank[os.path.normpath(os.path.join(layer_folder, name))] = place
    everything = product_files(source)
    files = [p for p in everything if within(p, [layer_folder]) or within(p, rank)]
    faults = []

    def folder(path):
        return next((f for f in rank if within(path, [f])), None)

    for path in files:
        if folder(path) is None:
            faults.append("%s is in no folder of %s's order (%s)" % (path, layer_folder, " ".join(order)))
    checked = set(files)
    for path, named in includes(source, everything).items():
        if path not in checked or folder(path) is None:
            continue
        for target in named:
            there, here = folder(target), folder(path)
            if there is None or there == here:
                continue
            if rank[there] > rank[here]:
                faults.append("%s includes %s: %s/ stands below %s/" % (path, target, here, there))
            elif rank[there] == rank[here]:
                faults.append("%s includes %s: %s/ and %s/ stand side by side" % (path, target, here, there))
    return faults, len(files)


def main():
    source, mode = os.path.realpath(sys.argv[1]), sys.argv[2]
    if mode == "cycles":
        folders = sys.argv[3:]
        faults, checked = check_cycles(source, folders)
        what = "units in %s" % " ".join(folders)
    else:
        faults, checked = check_layers(source, sys.argv[3], sys.argv[4:])
        what = "files in %s" % sys.argv[3]
    if checked == 0:
        faults.append("no %s were found to check" % what)
    for fault in faults:
        print(fault)
    print("%d %s checked, %d faults" % (checked, what, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
