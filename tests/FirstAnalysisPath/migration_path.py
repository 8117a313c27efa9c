#!/usr/bin/env python3
"""A library of the previous release migrated when the real executable starts, on a virtual X
server.

    migration_path.py <Tavrel executable> <MigrationLibraryMaker> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. Before the program starts, MigrationLibraryMaker makes two projects in that
user's library through the headless actions ("Field notes": a text document of 1,500 visits'
lines, one coded passage and each line coded; "Transcripts": an interview transcript with two
coded passages) and leaves the data as the previous
release left them: every store at model version 13, the record at 569. The program starts; the
progress window shows "Migrating data (i/3)… this may take a minute" (migration1.png; a run
through before the window's delay of 0.4 s shows none) and the log names the three numbers; the
library window lists both projects (migration2.png); the first row of the list, "Transcripts", opens
and its document shows its coded passages in the margin (migration3.png). After the program quits, "Version.txt" says
1005, every store records 14 and passes SQLite's integrity check, the backup holds the data at
569, and each project holds what it held before. Exit status 0 passes, 77 skips, anything else
fails with the step that failed.
"""

import json
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402
import margin_path as mp  # noqa: E402

PROJECTS = ("Field notes", "Transcripts")


class MigrationPath(fap.Path):
    def __init__(self, executable, maker, out):
        super().__init__(executable, out)
        self.maker = self.sandbox._reachable(maker) if maker != executable else maker
        self.library = os.path.join(self.sandbox.env["XDG_DATA_HOME"], "Tavrel")
        self.data = os.path.join(self.library, "Data")
        self.before = {}

    def shot(self, step):
        self.x.screenshot(os.path.join(self.out, f"migration{step}.png"))

    def project_window(self, timeout=60.0):
        return self.x.window(f"^({'|'.join(map(re.escape, PROJECTS))})( \u2014 Edited)?$",
                             timeout)

    def stores(self, data=None):
        """Every store file below the data folder, by its path relative to it."""
        data = data or self.data
        found = []
        for folder, _, files in os.walk(data):
            found += [os.path.relpath(os.path.join(folder, name), data)
                      for name in files if name.endswith(".sqlite")]
        return sorted(found)

    def identifiers(self, path):
        rows = fap.query(path, "SELECT value FROM tavrel_metadata WHERE key = 'VersionIdentifiers'")
        return json.loads(rows[0][0]) if rows else None

    def record(self, folder):
        try:
            with open(os.path.join(folder, "Version.txt"), "rb") as f:
                return f.read()
        except OSError:
            return None

    def projects(self, data=None):
        """Each project's persistent store by the project's name, with what it holds."""
        data = data or self.data
        found = {}
        root = os.path.join(data, "Projects")
        for name in sorted(os.listdir(root)):
            path = os.path.join(root, name, "Project.sqlite")
            if name.endswith(" Working Copy") or not os.path.isfile(path):
                continue
            title = fap.query(path, "SELECT a_name FROM T_Project")
            found[title[0][0] if title else name] = fap.contents(path)
        return found

    def make_library(self):
        env = dict(self.sandbox.env, QT_QPA_PLATFORM="offscreen")
        result = subprocess.run(self.sandbox.drop + [self.maker], env=env, cwd=self.sandbox.home,
                                capture_output=True, text=True, timeout=90)
        if result.returncode != 0 or "relabelled 569" not in result.stdout:
            raise fap.Failure(f"the library was not made ({result.returncode}): "
                              f"{result.stdout.strip()} {result.stderr.strip()[-2000:]}")
        if self.record(self.data) != b"569":
            raise fap.Failure(f"the record before the start is {self.record(self.data)!r}")
        labels = {store: self.identifiers(os.path.join(self.data, store))
                  for store in self.stores()}
        if not labels or any(label != ["13"] for label in labels.values()):
            raise fap.Failure(f"the stores before the start are not at 13: {labels}")
        self.before = self.projects()
        if sorted(self.before) != sorted(PROJECTS):
            raise fap.Failure(f"the projects made: {sorted(self.before)}")
        fap.log(f"the library at 569, {len(labels)} stores at 13: {self.before}")

    def migrate(self):
        """The start: the consent question, then the progress window of the migration."""
        self.start()
        consent = self.x.window("^Tavrel$", 60)
        self.x.focus(consent)
        self.x.key("Return")
        # The progress window comes 0.4 s into the run and shows the number's task name; the
        # screen is taken until it does (or the library window comes without it).
        seen = None
        deadline = time.monotonic() + 90
        step = 0
        while time.monotonic() < deadline and seen is None:
            titles = [t for _, t in self.x.visible()]
            if any(t.startswith("Progress") for t in titles):
                # Drawn a moment after it maps; the first number takes the longest (the model).
                time.sleep(0.05)
                self.shot(1)
                seen = titles
                break
            libraries = [w for w in self.x.windows("^Tavrel$") if w != consent]
            if libraries and self.record(self.data) == b"1005":
                step += 1
                if step > 5:
                    break
            time.sleep(0.05)
        if seen is None:
            # A small library may be through before the window's delay (0.4 s) has passed.
            self.shot(1)
            fap.log("the migration ended before the progress window's delay")
        else:
            fap.log(f"the progress window during the migration (windows: {seen})")
        self.check_numbers()

    def check_numbers(self):
        """The numbers the run went through, from the program's log (Info)."""
        own = os.path.join(self.sandbox.home, ".local", "share", "Tavrel", "logging.txt")

        def ran():
            try:
                with open(own, encoding="utf-8", errors="replace") as f:
                    text = f.read()
            except OSError:
                return False
            return "Pending migrations: (1001, 1002, 1004)" in text and all(
                f"Migrate to migrationNumber {n}" in text for n in (1001, 1002, 1004))

        fap.wait_for("the log of the three numbers", ran, 60, 0.5)
        fap.log("the run went through 1001, 1002 and 1004")

    def library_window(self):
        library = fap.wait_for("the library window", lambda: [
            w for w in self.x.windows("^Tavrel$")
            if self.x.geometry(w)[2] > 400], 120)[0]
        fap.wait_for("the progress window to close",
                     lambda: not any(t.startswith("Progress") for _, t in self.x.visible()), 60)
        time.sleep(1.5)
        self.shot(2)
        fap.log("the library window after the migration")
        return library

    def open_project(self, library):
        window = mp.open_from_library(self, library)
        title = [t for w, t in self.x.visible() if w == window]
        fap.log(f"the project window is open: {title}")
        return window, title[0] if title else ""

    def show_quotation(self, window, title):
        """The project's document chosen in the document menu: its coded passage's bar and
        label stand in the margin beside the text."""
        self.x.focus(window)
        time.sleep(1)
        x, y, _, _ = self.x.geometry(window)
        mp.choose_document(self)
        marked = 0

        def drawn():
            nonlocal marked
            self.shot(3)
            left, top, width, height = mp.MARGIN_AREA
            result = subprocess.run(
                ["convert", os.path.join(self.out, "migration3.png"), "-crop",
                 f"{width}x{height}+{x + left}+{y + top}", "+repage", "-depth", "8", "rgb:-"],
                capture_output=True, timeout=15)
            area = result.stdout
            marked = sum(1 for i in range(0, len(area) - 2, 3) if area[i:i + 3] != b"\xff\xff\xff")
            return marked >= 300

        try:
            fap.wait_for("the quotation in the margin", drawn, 60, 1.0)
        except fap.Failure:
            raise fap.Failure(f"the margin beside the text draws only {marked} pixels")
        fap.log(f"{title}: the coded passage in the margin ({marked} pixels drawn)")

    def quit(self):
        self.x.key("ctrl+q")
        status = self.app.wait_exit(60)
        if status != 0:
            raise fap.Failure(f"the program quit with {status}")

    def check_stores(self):
        if self.record(self.data) != b"1005" or self.record(self.library) != b"1005":
            raise fap.Failure(f"the records after the run: {self.record(self.data)!r}, "
                              f"{self.record(self.library)!r}")
        problems = []
        for store in self.stores():
            path = os.path.join(self.data, store)
            if self.identifiers(path) != ["14"]:
                problems.append(f"{store} records {self.identifiers(path)}")
            check = fap.query(path, "PRAGMA integrity_check")
            if check != [("ok",)]:
                problems.append(f"{store}: {check}")
        if problems:
            raise fap.Failure("; ".join(problems))
        leftovers = [name for name in os.listdir(self.library)
                     if name == "Migration" or name.startswith(".")]
        if leftovers:
            raise fap.Failure(f"left over beside the data: {leftovers}")
        backup = os.path.join(self.library, "Data Backup")
        if self.record(backup) != b"569":
            raise fap.Failure(f"the backup's record is {self.record(backup)!r}")
        if self.projects(backup) != self.before:
            raise fap.Failure(f"the backup's projects differ: {self.projects(backup)}")
        # What the library window lists: each record's counts, as its project holds them.
        records = fap.query(os.path.join(self.data, "Library", "Library.sqlite"),
                            "SELECT a_name, a_numberOfDocuments, a_numberOfQuotations, "
                            "a_numberOfTags FROM T_Project")
        listed = {name: (documents, quotations, codes)
                  for name, documents, quotations, codes in records or []}
        wanted = {name: (held["documents"], held["quotations"], len(held["codes"]))
                  for name, held in self.before.items()}
        if listed != wanted:
            raise fap.Failure(f"the library's records list {listed}, the projects hold {wanted}")
        after = self.projects()
        if after != self.before:
            raise fap.Failure(f"the projects after the migration: {after}, before: {self.before}")
        fap.log(f"1005; {len(self.stores())} stores at 14, sound; the backup at 569; {after}")


def drive(path):
    path.make_library()
    path.migrate()
    library = path.library_window()
    window, title = path.open_project(library)
    path.show_quotation(window, title)
    path.quit()
    path.check_stores()


def main(argv):
    return fap.run_path(__file__, "MigrationPath", argv,
                        lambda executable, maker, out: MigrationPath(executable, maker, out),
                        drive, paths=("executable", "maker", "out"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
