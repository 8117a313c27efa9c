#!/usr/bin/env python3
"""The model generator against the hand-written classes of a source tree.

Each case lays out a small source tree and one model table in a temporary folder and runs the
generator as the build does. A hand-written class for an entity the table does not mark custom
would be shadowed by (or shadow) the generated plain class, and a custom entity without its class
would fail much later at compile time: both must stop the generator with a message naming the
file. The agreeing tree must pass and generate no plain class for the custom entity.
"""

import os
import subprocess
import sys
import tempfile
import unittest

GENERATOR = sys.argv.pop(1) if len(sys.argv) > 1 else None

TABLE = """\
model Probe
versions 1
current 1

entity Tag root VKTModelObject
  attr name String

entity Note root VKTModelObject custom
  attr text String
"""


class GeneratorTest(unittest.TestCase):
    def run_generator(self, hand_written):
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "src")
            model_folder = os.path.join(source, "ModelKit", "Model")
            os.makedirs(model_folder)
            for name in hand_written:
                os.makedirs(os.path.dirname(os.path.join(model_folder, name)), exist_ok=True)
                with open(os.path.join(model_folder, name), "w") as f:
                    f.write("#pragma once\n")
            table = os.path.join(folder, "Probe.model")
            with open(table, "w") as f:
                f.write(TABLE)
            output = os.path.join(folder, "out")
            result = subprocess.run(
                [sys.executable, GENERATOR, "--output", output, "--source", source, table],
                capture_output=True, text=True)
            plain = os.path.join(output, "ModelKit", "Model")
            generated = sorted(os.listdir(plain)) if os.path.isdir(plain) else []
            return result, generated

    def test_agreeing_tree_generates_plain_classes_for_plain_entities_only(self):
        result, generated = self.run_generator(["VKTNote.h"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("VKTTag.h", generated)
        self.assertNotIn("VKTNote.h", generated)

    def test_hand_written_class_of_a_plain_entity_is_refused(self):
        result, _ = self.run_generator(["VKTNote.h", "VKTTag.h"])
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("src/ModelKit/Model/VKTTag.h is hand-written", result.stderr)
        self.assertIn("not marked custom", result.stderr)

    def test_hand_written_file_at_another_generated_path_is_refused(self):
        for name in ("Generated/_VKTNote.h", "Generated/_VKTTag.cpp", "VKTTag.cpp",
                     "Generated/ProbeModelTable.cpp"):
            with self.subTest(name):
                result, _ = self.run_generator(["VKTNote.h", name])
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(f"src/ModelKit/Model/{name} stands where the generator writes",
                              result.stderr)

    def test_custom_entity_without_its_class_is_refused(self):
        result, _ = self.run_generator([])
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("Note is marked custom", result.stderr)
        self.assertIn("src/ModelKit/Model/VKTNote.h does not exist", result.stderr)


if __name__ == "__main__":
    unittest.main()
