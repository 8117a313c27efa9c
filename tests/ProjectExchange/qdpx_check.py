#!/usr/bin/env python3
"""An independent check of a REFI-QDA project archive, with python's standard library only.

    qdpx_check.py <archive.qdpx> [<media folder>]

Checks: the archive reads back; it holds one "project.qde"; every "guid" is unique; every
targetGUID, originGUID, representedGUID, sourceVertex and targetVertex names a GUID of the
document; every internal:// file is in the archive and every relative:/// file in the media
folder; every plain-text selection lies within its text (0 <= start <= end <= the number of
code points: python strings index code points) and is not empty unless start == end; every
media selection has begin <= end. Prints the problems and exits 1, or exits 0.
"""

import os
import sys
import xml.etree.ElementTree as ET
import zipfile

NS = "{urn:QDA-XML:project:1.0}"


def local(tag):
    return tag[len(NS):] if tag.startswith(NS) else tag


def main(argv):
    archive_path = argv[1]
    media = argv[2] if len(argv) > 2 else None
    problems = []
    with zipfile.ZipFile(archive_path) as archive:
        if archive.testzip() is not None:
            problems.append("an entry does not read back")
        names = archive.namelist()
        if names.count("project.qde") != 1:
            problems.append(f"project.qde appears {names.count('project.qde')} times")
            print("\n".join(problems))
            return 1
        root = ET.fromstring(archive.read("project.qde"))

        def text_of(path):
            if path.startswith("internal://"):
                name = "sources/" + path[len("internal://"):]
                if name not in names:
                    problems.append(f"{name} is missing")
                    return None
                return archive.read(name).decode("utf-8")
            return None

        guids = []
        references = []
        for element in root.iter():
            attributes = element.attrib
            if "guid" in attributes:
                guids.append(attributes["guid"])
            for key in ("targetGUID", "originGUID", "representedGUID", "sourceVertex",
                        "targetVertex"):
                if key in attributes:
                    references.append((local(element.tag), key, attributes[key]))
            for key in ("path", "plainTextPath", "richTextPath"):
                value = attributes.get(key)
                if value is None:
                    continue
                if value.startswith("internal://"):
                    if "sources/" + value[len("internal://"):] not in names:
                        problems.append(f"{key} {value} is not in the archive")
                elif value.startswith("relative:///"):
                    if media is None or not os.path.isfile(
                            os.path.join(media, value[len("relative:///"):])):
                        problems.append(f"{key} {value} is not in the media folder")
                else:
                    problems.append(f"{key} {value} has no known scheme")
            tag = local(element.tag)
            if tag in ("AudioSelection", "VideoSelection"):
                if int(attributes["begin"]) > int(attributes["end"]):
                    problems.append(f"{tag} {attributes['guid']} ends before it begins")
        unique = set(guids)
        if len(unique) != len(guids):
            problems.append(f"{len(guids) - len(unique)} GUIDs are not unique")
        for tag, key, value in references:
            if value not in unique:
                problems.append(f"{tag} {key} {value} names nothing")

        # Plain-text selections against their texts: text sources and PDF representations.
        for holder in list(root.iter(NS + "TextSource")) + list(root.iter(NS + "Representation")):
            path = holder.get("plainTextPath")
            text = text_of(path) if path else None
            for selection in holder.findall(NS + "PlainTextSelection"):
                start = int(selection.get("startPosition"))
                end = int(selection.get("endPosition"))
                length = len(text) if text is not None else 0
                if not 0 <= start <= end <= length:
                    problems.append(f"selection {selection.get('guid')} {start}-{end} lies "
                                    f"outside its text of {length} code points")
    if problems:
        print("\n".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
