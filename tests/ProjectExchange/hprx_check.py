#!/usr/bin/env python3
"""An independent reader of an HPRX exchange archive, with nothing but the standard library.

    hprx_check.py ARCHIVE

Joins the parts of each entry ("P", "P.1", ...), reads "project.vrqx" and checks that every ID
is unique, that every reference names an element the document holds, and that every file the
document names is an entry of the archive with the size it claims and, up to 2,411,724 bytes
(where the stored hash covers the whole file), the MD5 it claims. Prints the problems and exits
1, or prints "ok" and exits 0.
"""

import hashlib
import re
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

# Attributes that name another element by its ID, and the elements that carry them.
REFERENCES = ("cUser", "owner", "mUser", "content", "medium", "color", "queryTerm", "obj",
              "source", "target", "rel", "objId", "docId")
WHOLE_HASH_LIMIT = 2411724


def joined_entries(archive):
    names = archive.namelist()
    parts = {}
    for name in names:
        match = re.fullmatch(r"(.*)\.(\d+)", name)
        if match and match.group(1) in names:
            parts.setdefault(match.group(1), []).append((int(match.group(2)), name))
    entries = {}
    for name in names:
        match = re.fullmatch(r"(.*)\.(\d+)", name)
        if match and match.group(1) in names:
            continue
        data = archive.read(name)
        for _, part in sorted(parts.get(name, [])):
            data += archive.read(part)
        entries[name] = data
    return entries


def check(path):
    problems = []
    with zipfile.ZipFile(path) as archive:
        if archive.testzip() is not None:
            problems.append("an entry fails its CRC")
        entries = joined_entries(archive)
    if "project.vrqx" not in entries:
        return ["no project.vrqx"]
    root = ElementTree.fromstring(entries["project.vrqx"])
    ids = {}
    for element in root.iter():
        if element.tag == "item":
            continue
        identifier = element.get("id")
        if identifier is not None:
            if identifier in ids:
                problems.append(f"ID {identifier} is used twice")
            ids[identifier] = element
    for element in root.iter():
        names = list(REFERENCES)
        if element.tag == "memo":
            names.append("type")
        if element.tag == "item":
            names.append("id")
        for name in names:
            value = element.get(name)
            if value is not None and value not in ids:
                problems.append(f"{element.tag} {name}={value} names nothing")

    def claim(entry, element):
        if entry not in entries:
            problems.append(f"{element.tag} names {entry}, which the archive lacks")
            return
        data = entries[entry]
        size = int(element.get("size", "-1"))
        if len(data) != size:
            problems.append(f"{entry} has {len(data)} bytes, the document says {size}")
        if size <= WHOLE_HASH_LIMIT and hashlib.md5(data).hexdigest().upper() != element.get("md5"):
            problems.append(f"{entry} does not have the MD5 the document says")

    contents = root.find("contents")
    for content in contents.findall("content") if contents is not None else []:
        loc = content.get("loc")
        claim(f"contents/{loc}/content", content)
        for sub in content.findall("subContent"):
            claim(f"subContents/{sub.get('loc')}", sub)
        for attachment in content.findall("attachment"):
            claim(f"contents/{loc}/{attachment.get('loc')}", attachment)
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    problems = check(sys.argv[1])
    for problem in problems:
        print(problem)
    if not problems:
        print("ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
