#!/usr/bin/env python3
"""Checks the module graph of the build against the sources.

Reads the graph that the configure step writes (modules.json in the build folder: every module's
layer, folders, dependencies, logging category and sources, every test suite's sources) and
refuses, each with the file and line at fault:

  - a source listed in a module that another module's folder owns (the path tells the module),
    or a C++ file under src/ that no module lists (src/App, the executable's entry, belongs to
    no module);
  - an include (quoted or <>) of a header owned by a module outside the including module's
    dependency closure (test files may also include the test support and the files of their own suite);
  - in a core module, an include of a widget header: a path into QtWidgets, QtWebEngine*,
    QtMultimediaWidgets and the other widget modules, or a bare <QClass> that only a widget
    module provides; and the prefixed <QtModule/QClass> form anywhere (one include style);
  - a logging category declared in a module that does not start with the module's category, or
    a category that tavrel.categories does not list;
  - a module table in docs/architecture.md that differs from the graph.

Usage: check_modules.py MODULES_JSON [--print-table]
Prints one line per fault and how many of the checks held; exits 1 on any fault.
"""

import json
import os
import re
import sys

WIDGET_MODULES = ("QtWidgets", "QtWebEngineWidgets", "QtWebEngineQuick", "QtMultimediaWidgets",
                  "QtPdfWidgets", "QtSvgWidgets", "QtOpenGLWidgets", "QtPrintSupport",
                  "QtQuickWidgets")
CXX_SUFFIXES = (".cpp", ".h", ".hpp", ".cxx", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CATEGORY = re.compile(r'Q_LOGGING_CATEGORY\s*\(\s*\w+\s*,\s*"([^"]+)"')
TABLE_BEGIN = "<!-- module table: checked against CMake by the module check -->"
TABLE_END = "<!-- end of module table -->"


class Graph:
    def __init__(self, data):
        self.source_dir = data["source_dir"]
        self.binary_dir = data["binary_dir"]
        self.qt_include_dir = data["qt_include_dir"]
        self.include_roots = data["include_roots"]
        self.modules = {m["name"]: m for m in data["modules"]}
        self.order = [m["name"] for m in data["modules"]]
        # Folder prefixes, longest first, relative to src/ (tests/ mirrors them).
        self.folders = []
        src = os.path.join(self.source_dir, "src")
        for module in data["modules"]:
            for folder in module["folders"]:
                self.folders.append((os.path.relpath(folder, src), module["name"]))
        self.folders.sort(key=lambda entry: -len(entry[0]))
        self.closures = {name: self.closure(name) for name in self.order}
        self.listed = {os.path.normpath(path) for module in data["modules"]
                       for path in module["sources"]}

    def closure(self, name):
        seen, stack = set(), [name]
        while stack:
            current = stack.pop()
            if current in seen:
                continue
            seen.add(current)
            stack.extend(self.modules[current]["depends"])
        return seen

    def relative_to_tree(self, path):
        """(tree, path below it) for a file below src/, tests/ or the build's src/; else None."""
        path = os.path.normpath(path)
        for tree, base in (("src", os.path.join(self.binary_dir, "src")),
                           ("src", os.path.join(self.source_dir, "src")),
                           ("tests", os.path.join(self.source_dir, "tests"))):
            if path.startswith(base + os.sep):
                below = os.path.relpath(path, base)
                if tree == "src" and base.startswith(self.binary_dir):
                    # Generated headers sit below a folder's "generated" subfolder.
                    below = re.sub(r"^([^/]+)/generated/", "", below)
                return tree, below
        return None

    def owner(self, path):
        located = self.relative_to_tree(path)
        if not located:
            return None
        _, below = located
        for folder, module in self.folders:
            if below == folder or below.startswith(folder + os.sep):
                return module
        return None

    def is_test_file(self, path):
        located = self.relative_to_tree(path)
        return bool(located) and located[0] == "tests"


class Checker:
    def __init__(self, graph):
        self.graph = graph
        self.faults = []
        self.checks = 0
        self.failed_checks = 0

    def check(self, name, faults):
        self.checks += 1
        if faults:
            self.failed_checks += 1
            self.faults.extend(f"{name}: {fault}" for fault in faults)

    def shown(self, path):
        return os.path.relpath(path, self.graph.source_dir)

    # --- ownership ---------------------------------------------------------------------------

    def ownership(self):
        faults = []
        listed = set()
        for name in self.graph.order:
            module = self.graph.modules[name]
            for path in module["sources"]:
                listed.add(os.path.normpath(path))
                owner = self.graph.owner(path)
                if owner != name:
                    faults.append(f"{self.shown(path)} is listed in {name} but lies in "
                                  f"{owner or 'no module'}'s folders")
            for path in module["test_sources"]:
                if not self.graph.is_test_file(path):
                    continue
                owner = self.graph.owner(path)
                if owner != name and not self.is_test_support(path):
                    faults.append(f"{self.shown(path)} is in the suite of {name} but lies in "
                                  f"{owner or 'no module'}'s test folders")
        src = os.path.join(self.graph.source_dir, "src")
        # The executable's entry lies outside the modules: it links them, no module includes it.
        app = os.path.join(src, "App") + os.sep
        for folder, _, files in os.walk(src):
            for file in files:
                path = os.path.join(folder, file)
                if path.startswith(app):
                    continue
                if file.endswith(".cpp") and path not in listed:
                    faults.append(f"{self.shown(path)} is in no module's sources")
        self.check("ownership", faults)

    def is_test_support(self, path):
        return os.path.normpath(path).startswith(
            os.path.join(self.graph.source_dir, "tests", "TestSupport") + os.sep)

    # --- includes ----------------------------------------------------------------------------

    def files_of(self, name):
        """Every C++ file of a module: its listed sources, the headers in its folders, and its
        suite's test files."""
        module = self.graph.modules[name]
        files = {os.path.normpath(p) for p in module["sources"] if p.endswith(CXX_SUFFIXES)}
        for folder in module["folders"]:
            for root, _, names in os.walk(folder):
                for file in names:
                    path = os.path.normpath(os.path.join(root, file))
                    if file.endswith(CXX_SUFFIXES) and self.graph.owner(path) == name:
                        files.add(path)
        # The shared test support (a suite's main, printers, the environment) stands outside the
        # modules; test_support() checks it once.
        tests = {os.path.normpath(p) for p in module["test_sources"]
                 if p.endswith(CXX_SUFFIXES) and os.path.exists(p) and not self.is_test_support(p)}
        return files, tests

    def resolve(self, including, text, quoted=True):
        """The file an include names, searched as the compiler does: a quoted include in the
        including file's folder first, then in the include roots. A listed source that the build
        has not generated yet counts as there, so the check does not depend on a build."""
        candidates = [os.path.join(os.path.dirname(including), text)] if quoted else []
        candidates += [os.path.join(root, text) for root in self.graph.include_roots]
        for candidate in candidates:
            candidate = os.path.normpath(candidate)
            if os.path.isfile(candidate) or candidate in self.graph.listed:
                return candidate
        return None

    def qt_modules_providing(self, header):
        found = []
        base = self.graph.qt_include_dir
        if not base or not os.path.isdir(base):
            return found
        for module in os.listdir(base):
            if os.path.isfile(os.path.join(base, module, header)):
                found.append(module)
        return found

    def includes(self):
        layering, widgets, style = [], [], []
        bare_cache = {}
        for name in self.graph.order:
            module = self.graph.modules[name]
            allowed = self.graph.closures[name]
            core = module["layer"] == "core"
            sources, tests = self.files_of(name)
            for path in sorted(sources | tests):
                is_test = path in tests
                try:
                    lines = open(path, encoding="utf-8", errors="replace").read().split("\n")
                except OSError:
                    continue
                for number, line in enumerate(lines, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    kind, text = match.groups()
                    where = f"{self.shown(path)}:{number}"
                    # A header of the tree is a header of the tree in either form: the include
                    # roots are -I folders, so <ModelKit/...> finds it as "ModelKit/..." does.
                    target = self.resolve(path, text, quoted=kind == '"')
                    if kind == '"' or target:
                        if not target:
                            continue
                        if is_test and self.graph.is_test_file(target):
                            # Test helpers of the module's own suite and of the modules below.
                            if self.is_test_support(target) or self.graph.owner(target) in allowed:
                                continue
                            layering.append(f"{where}: includes {text}, a test file of "
                                            f"{self.graph.owner(target) or 'no module'}")
                            continue
                        owner = self.graph.owner(target)
                        if owner is None:
                            layering.append(f"{where}: includes {text}, which no module owns")
                        elif owner not in allowed:
                            layering.append(f"{where}: {name} includes {text} of {owner}, "
                                            f"which is not among its dependencies")
                        continue
                    first = text.split("/")[0]
                    if re.match(r"^Qt[A-Z]\w*$", first) and "/" in text:
                        style.append(f"{where}: <{text}>: write Qt includes as <{text.split('/')[-1]}>")
                        if core and first in WIDGET_MODULES:
                            widgets.append(f"{where}: the core module {name} includes <{text}>")
                        continue
                    if core and re.match(r"^Q[A-Z]\w*$", text):
                        if text not in bare_cache:
                            bare_cache[text] = self.qt_modules_providing(text)
                        providers = bare_cache[text]
                        if providers and all(p in WIDGET_MODULES for p in providers):
                            widgets.append(f"{where}: the core module {name} includes <{text}> "
                                           f"of {'/'.join(providers)}")
        self.check("layering", layering)
        self.check("no widgets in core modules", widgets)
        self.check("include style", style)

    def test_support(self):
        """The shared test support links the platform's core only."""
        faults = []
        folder = os.path.join(self.graph.source_dir, "tests", "TestSupport")
        allowed = self.graph.closures[self.graph.order[0]]
        for root, _, names in os.walk(folder):
            for file in sorted(names):
                path = os.path.join(root, file)
                if not file.endswith(CXX_SUFFIXES):
                    continue
                for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = self.resolve(path, match.group(2), quoted=match.group(1) == '"')
                    if target and not self.is_test_support(target) \
                            and self.graph.owner(target) not in allowed:
                        faults.append(f"{self.shown(path)}:{number}: the test support includes "
                                      f"{match.group(2)} of {self.graph.owner(target)}")
        self.check("test support", faults)

    # --- graph, categories, table -----------------------------------------------------------

    def graph_shape(self):
        faults = []
        for name in self.graph.order:
            module = self.graph.modules[name]
            for dependency in module["depends"]:
                if dependency not in self.graph.modules:
                    faults.append(f"{name} depends on the unknown module {dependency}")
                elif (module["layer"] == "core"
                      and self.graph.modules[dependency]["layer"] == "ui"):
                    faults.append(f"the core module {name} depends on the ui module {dependency}")
                if name in self.graph.closures.get(dependency, ()):
                    faults.append(f"{name} and {dependency} depend on each other")
        self.check("graph", faults)

    def categories(self):
        faults = []
        listed = set()
        path = os.path.join(self.graph.source_dir, "tavrel.categories")
        try:
            for line in open(path, encoding="utf-8"):
                line = line.strip()
                if line and not line.startswith("#"):
                    listed.add(line.split()[0])
        except OSError:
            faults.append("tavrel.categories is missing")
        for name in self.graph.order:
            module = self.graph.modules[name]
            category = module["category"]
            if category not in listed:
                faults.append(f"{name}'s category {category} is not in tavrel.categories")
            sources, _ = self.files_of(name)
            for file in sorted(sources):
                try:
                    text = open(file, encoding="utf-8", errors="replace").read()
                except OSError:
                    continue
                for match in CATEGORY.finditer(text):
                    declared = match.group(1)
                    line = text.count("\n", 0, match.start()) + 1
                    where = f"{self.shown(file)}:{line}"
                    if declared != category and not declared.startswith(category + "."):
                        faults.append(f"{where}: the category {declared} is not below {name}'s "
                                      f"{category}")
                    if declared not in listed:
                        faults.append(f"{where}: the category {declared} is not in "
                                      f"tavrel.categories")
        self.check("logging categories", faults)

    def table(self):
        rows = ["| Module | Layer | Depends on | Folders (under src/) | Holds | Test suite | "
                "Log category |",
                "|---|---|---|---|---|---|---|"]
        src = os.path.join(self.graph.source_dir, "src")
        for name in self.graph.order:
            module = self.graph.modules[name]
            folders = ", ".join(f"`{os.path.relpath(f, src)}/`" for f in module["folders"])
            depends = ", ".join(module["depends"]) or "—"
            suite = module["suite"] or "—"
            rows.append(f"| {name} | {module['layer']} | {depends} | {folders} | "
                        f"{module['holds']} | {suite} | `{module['category']}` |")
        return "\n".join(rows)

    def documented_table(self):
        faults = []
        path = os.path.join(self.graph.source_dir, "docs", "architecture.md")
        try:
            text = open(path, encoding="utf-8").read()
        except OSError:
            self.check("module table", ["docs/architecture.md is missing"])
            return
        begin, end = text.find(TABLE_BEGIN), text.find(TABLE_END)
        if begin < 0 or end < begin:
            faults.append("docs/architecture.md has no module table between its markers")
        else:
            documented = text[begin + len(TABLE_BEGIN):end].strip()
            if documented != self.table():
                faults.append("docs/architecture.md's module table differs from CMake; the "
                              "table CMake gives (check_modules.py --print-table):\n"
                              + self.table())
        self.check("module table", faults)


def main():
    arguments = sys.argv[1:]
    if not arguments:
        print(__doc__, file=sys.stderr)
        return 2
    with open(arguments[0], encoding="utf-8") as f:
        graph = Graph(json.load(f))
    checker = Checker(graph)
    if "--print-table" in arguments:
        print(checker.table())
        return 0
    checker.ownership()
    checker.graph_shape()
    checker.includes()
    checker.test_support()
    checker.categories()
    checker.documented_table()
    for fault in checker.faults:
        print(fault)
    print(f"module checks held: {checker.checks - checker.failed_checks} of {checker.checks}")
    return 1 if checker.faults else 0


if __name__ == "__main__":
    sys.exit(main())
