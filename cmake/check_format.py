#!/usr/bin/env python3
"""Checks that every C++ file of the tree is formatted with the committed .clang-format.

Usage: check_format.py SOURCE_DIR [CLANG_FORMAT]
Lists each file that clang-format would change (reformat it with `clang-format -i FILE`) and
exits 1 if there is any.
"""

import os
import subprocess
import sys

FOLDERS = ("src", "tests", "bench", "fuzz", "tools")
SUFFIXES = (".cpp", ".h")


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    top = sys.argv[1]
    clang_format = sys.argv[2] if len(sys.argv) > 2 else "clang-format"
    files = []
    for folder in FOLDERS:
        for root, _, names in os.walk(os.path.join(top, folder)):
            files.extend(os.path.join(root, name) for name in sorted(names)
                         if name.endswith(SUFFIXES))
    unformatted = []
    # In batches, so that a large tree is checked in a few runs.
    for start in range(0, len(files), 200):
        batch = files[start:start + 200]
        result = subprocess.run([clang_format, "--dry-run", "-Werror", "--ferror-limit=1"]
                                + batch, capture_output=True, text=True, cwd=top)
        if result.returncode != 0:
            for line in result.stderr.splitlines():
                if ": error:" in line:
                    path = line.split(":", 1)[0]
                    if path not in unformatted:
                        unformatted.append(path)
            if not unformatted:
                print(result.stderr, file=sys.stderr)
                return 1
    for path in unformatted:
        print(f"{os.path.relpath(path, top)}: not formatted (clang-format -i {os.path.relpath(path, top)})")
    print(f"{len(files) - len(unformatted)} of {len(files)} files formatted")
    return 1 if unformatted else 0


if __name__ == "__main__":
    sys.exit(main())
