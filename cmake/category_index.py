#!/usr/bin/env python3
"""Builds the index of category functions and checks it against docs/conventions.md.

A category on a platform class lives in a header named after it, `<Class>+<Category>.h`
(`NSString+VKTAdditions.h`), whose functions are free functions in namespaces. This script scans
every such header under src/ (private `_p.h` headers left out: they hold what the category's own
files share) and lists, for each namespace a header opens at file level, the functions declared
or defined there, in the order the header gives them (overloads once). Nested namespaces
(`Detail`) are the header's internals and are left out; so are types, aliases and variables.

The index in docs/conventions.md, between its markers, must be exactly that table.

Usage: category_index.py SOURCE_DIR [--print-table]
Without --print-table, prints the differences and exits 1 when the documented index differs.
"""

import os
import re
import sys

INDEX_BEGIN = "<!-- category index: generated from the headers by cmake/category_index.py -->"
INDEX_END = "<!-- end of category index -->"

CATEGORY_HEADER = re.compile(r"^[A-Za-z0-9]+\+[A-Za-z0-9]+\.h$")
TOKEN = re.compile(r"[A-Za-z_][A-Za-z_0-9]*|::|\S")
NOT_FUNCTIONS = {"using", "typedef", "friend", "static_assert", "class", "struct", "enum",
                 "union", "namespace", "concept"}


def strip_source(text):
    """The header without comments, literals and preprocessor lines."""
    text = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r'"(?:\\.|[^"\\])*"' + r"|'(?:\\.|[^'\\])*'", '""', text)
    lines, continued = [], False
    for line in text.split("\n"):
        directive = continued or line.lstrip().startswith("#")
        continued = directive and line.rstrip().endswith("\\")
        lines.append("" if directive else line)
    return "\n".join(lines)


def drop_prefixes(tokens):
    """The statement without its template heads and attributes."""
    changed = True
    while changed and tokens:
        changed = False
        if tokens[0] == "template" and len(tokens) > 1 and tokens[1] == "<":
            depth, i = 0, 1
            while i < len(tokens):
                depth += {"<": 1, ">": -1}.get(tokens[i], 0)
                i += 1
                if depth == 0:
                    break
            tokens, changed = tokens[i:], True
        elif tokens[:2] == ["[", "["]:
            end = next((i for i in range(2, len(tokens) - 1)
                        if tokens[i] == "]" and tokens[i + 1] == "]"), len(tokens) - 2)
            tokens, changed = tokens[end + 2:], True
    return tokens


def function_name(statement):
    """The name of the function a namespace-level statement declares, or None."""
    tokens = drop_prefixes(statement)
    if not tokens or tokens[0] in NOT_FUNCTIONS or "concept" in tokens:
        return None
    angle = 0
    for i, token in enumerate(tokens):
        if token == "<":
            angle += 1
        elif token == ">":
            angle = max(angle - 1, 0)
        elif token == "=" and angle == 0 and "operator" not in tokens[:i]:
            return None  # a variable with an initialiser
        elif token == "(" and angle == 0:
            if "operator" in tokens[:i]:
                at = len(tokens[:i]) - 1 - tokens[:i][::-1].index("operator")
                return "".join(tokens[at:i]).replace("operator", "operator ", 1).strip()
            name = tokens[i - 1] if i else ""
            return name if re.match(r"^[A-Za-z_]\w*$", name) else None
    return None


def header_functions(text):
    """[(namespace, [function, ...])] for the namespaces the header opens at file level."""
    tokens = TOKEN.findall(strip_source(text))
    found = {}
    order = []
    # Each open brace: ("namespace", name, depth of namespaces) or ("other",).
    stack = []
    statement = []
    skipping_type = False
    i = 0
    while i < len(tokens):
        token = tokens[i]
        namespaces = [entry[1] for entry in stack if entry[0] == "namespace"]
        in_namespace_scope = all(entry[0] == "namespace" for entry in stack)
        if not in_namespace_scope:
            # Inside a class, enum or function body: only the braces count.
            if token == "{":
                stack.append(("other",))
            elif token == "}":
                stack.pop()
            i += 1
            continue
        if token == "{":
            head = drop_prefixes(statement)
            if head[:1] == ["namespace"] or head[:2] == ["inline", "namespace"]:
                name = "".join(head[head.index("namespace") + 1:]) or "(anonymous)"
                stack.append(("namespace", name))
                statement = []
            elif head[:1] == ["extern"] and len(head) <= 2:
                stack.append(("namespace", None))  # extern "C" { ... } is transparent
                statement = []
            else:
                name = None if skipping_type else function_name(statement)
                if name and len(namespaces) == 1 and namespaces[0]:
                    record(found, order, namespaces[0], name)
                stack.append(("other",))
                # A function body ends the statement; a class or initialiser runs on to its ';'.
                skipping_type = name is None
                if name:
                    statement = []
        elif token == "}":
            if stack:
                stack.pop()
            statement, skipping_type = [], False
        elif token == ";":
            if not skipping_type:
                name = function_name(statement)
                if name and len(namespaces) == 1 and namespaces[0]:
                    record(found, order, namespaces[0], name)
            statement, skipping_type = [], False
        else:
            statement.append(token)
        i += 1
    return [(namespace, found[namespace]) for namespace in order]


def record(found, order, namespace, name):
    if namespace not in found:
        found[namespace] = []
        order.append(namespace)
    if name not in found[namespace]:
        found[namespace].append(name)


def category_headers(source_dir):
    top = os.path.join(source_dir, "src")
    for root, folders, names in os.walk(top):
        folders.sort()
        for name in sorted(names):
            if CATEGORY_HEADER.match(name):
                path = os.path.join(root, name)
                yield os.path.relpath(path, top).replace(os.sep, "/"), path


def index_table(source_dir):
    rows = []
    for relative, path in category_headers(source_dir):
        with open(path, encoding="utf-8") as file:
            for namespace, functions in header_functions(file.read()):
                rows.append((namespace, relative, functions))
    rows.sort(key=lambda row: (row[0].lower(), row[0], row[1]))
    lines = ["| Namespace | Header (under src/) | Functions |", "|---|---|---|"]
    for namespace, relative, functions in rows:
        lines.append("| `%s` | `%s` | %s |" % (namespace, relative,
                                              ", ".join("`%s`" % f for f in functions)))
    return "\n".join(lines)


def main():
    arguments = sys.argv[1:]
    paths = [a for a in arguments if not a.startswith("--")]
    if len(paths) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    source_dir = paths[0]
    table = index_table(source_dir)
    if "--print-table" in arguments:
        print(table)
        return 0
    document = os.path.join(source_dir, "docs", "conventions.md")
    with open(document, encoding="utf-8") as file:
        text = file.read()
    begin, end = text.find(INDEX_BEGIN), text.find(INDEX_END)
    if begin < 0 or end < begin:
        print("docs/conventions.md has no category index between its markers")
        return 1
    documented = text[begin + len(INDEX_BEGIN):end].strip()
    if documented == table:
        print("category index: matches the %d category rows of the headers"
              % (table.count("\n") - 1))
        return 0
    documented_rows = set(documented.splitlines())
    generated_rows = set(table.splitlines())
    for row in table.splitlines():
        if row not in documented_rows:
            print("missing from docs/conventions.md: " + row)
    for row in documented.splitlines():
        if row not in generated_rows:
            print("not in the headers: " + row)
    print("docs/conventions.md's category index differs from the headers; the index they give "
          "(category_index.py SOURCE_DIR --print-table) goes between its markers")
    return 1


if __name__ == "__main__":
    sys.exit(main())
