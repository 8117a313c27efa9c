#!/usr/bin/env python3
"""The module check's include rule on a small tree of two modules.

Each case writes one include into a source of the lower module Low (or the higher module High,
which depends on Low) and runs the check on a graph like the one the configure step writes. An
include of High from Low must be refused in every form the compiler accepts: quoted, in angle
brackets (the include roots are -I folders), and of a header the build generates but has not
generated yet (the check runs from a configured tree as well as from a built one).
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv.pop(1) if len(sys.argv) > 1 else None

# (case, including module, include line, refused)
CASES = [
    ("quoted include of a higher module", "Low", '#include "High/High.h"', True),
    ("angle include of a higher module", "Low", "#include <High/High.h>", True),
    ("not yet generated header of a higher module", "Low", '#include "High/Made.h"', True),
    ("angle include of a not yet generated header", "Low", "#include <High/Made.h>", True),
    ("quoted include of a lower module", "High", '#include "Low/Low.h"', False),
    ("angle include of a lower module", "High", "#include <Low/Low.h>", False),
    ("library header", "Low", "#include <vector>", False),
]


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


class IncludeRuleTest(unittest.TestCase):
    def layering_faults(self, module, line):
        with tempfile.TemporaryDirectory() as top:
            src, build = os.path.join(top, "src"), os.path.join(top, "build")
            sources = {}
            for name in ("Low", "High"):
                header = os.path.join(src, name, name + ".h")
                source = os.path.join(src, name, name + ".cpp")
                write(header, "#pragma once\n")
                write(source, f'#include "{name}/{name}.h"\n'
                              + (line + "\n" if name == module else ""))
                sources[name] = [source, header]
            # Listed by the configure step, written only when the build runs.
            sources["High"].append(os.path.join(build, "src", "High", "generated", "High",
                                                "Made.h"))
            graph = {
                "source_dir": top, "binary_dir": build, "qt_include_dir": "",
                "include_roots": [src, os.path.join(build, "src"),
                                  os.path.join(build, "src", "High", "generated")],
                "modules": [
                    {"name": name, "layer": "core", "category": "tavrel." + name.lower(),
                     "holds": name, "suite": "", "folders": [os.path.join(src, name)],
                     "depends": depends, "sources": sources[name], "test_sources": []}
                    for name, depends in (("Low", []), ("High", ["Low"]))],
            }
            write(os.path.join(build, "modules.json"), json.dumps(graph))
            result = subprocess.run([sys.executable, CHECK, os.path.join(build, "modules.json")],
                                    capture_output=True, text=True)
            return [fault for fault in result.stdout.splitlines()
                    if fault.startswith("layering:")]

    def test_includes_of_modules_outside_the_dependencies_are_refused(self):
        for case, module, line, refused in CASES:
            with self.subTest(case):
                faults = self.layering_faults(module, line)
                if refused:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertIn("Low includes High/", faults[0])
                    self.assertIn("not among its dependencies", faults[0])
                else:
                    self.assertEqual(faults, [])


if __name__ == "__main__":
    unittest.main()
