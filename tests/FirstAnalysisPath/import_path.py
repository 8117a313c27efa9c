#!/usr/bin/env python3
"""A project exchange archive imported in the real executable on a virtual X server.

    import_path.py <Tavrel executable> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. The program makes the project "Interview study" and exports it with File >
Export > Export Project…; a copy of the archive named "Imported study.vrqproj" is imported with
File > "Import a Tavrel project…": its project window opens under the name the archive's project
element holds, beside the first one ("Interview study (2)"), and the library holds one more
project, built in place (no half-made folder stays). A copy cut in half is imported next: the
error alert names the archive and the library's projects stay as they were. Screenshots:
import1.png (the imported project), import2.png (the alert). Exit status 0 passes, 77 skips,
anything else fails with the step that failed.
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402

# In the project window at its first size: File > "Import a Tavrel project…".
ITEM_IMPORT_PROJECT = (157, 231)
IMPORTED = "Imported study"
# The imported project takes the name its project element holds, made unique in the library.
IMPORTED_NAME = "Interview study (2)"
# In an imported project's window: the navigator's "Documents" disclosure and the row below it.
DOCUMENTS_DISCLOSURE = (23, 150)
FIRST_DOCUMENT = (110, 168)


class ImportPath(fap.Path):
    def open_first_document(self, title, shot):
        """The first document of the project window named `title` (or "… — Edited") chosen in
        its navigator: the text shows (screenshot `shot`) and no alert comes over the window."""
        window = fap.wait_for("the imported project's window",
                              lambda: self.x.windows(f"^{re.escape(title)}( \u2014 Edited)?$"),
                              10)[0]
        x, y, _, _ = self.x.geometry(window)
        windows = set(w for w, _ in self.x.visible())
        self.x.focus(window)
        # The navigator's "Documents" row opened, then its document.
        self.x.click(x + DOCUMENTS_DISCLOSURE[0], y + DOCUMENTS_DISCLOSURE[1])
        time.sleep(1)
        self.x.click(x + FIRST_DOCUMENT[0], y + FIRST_DOCUMENT[1])
        self.x.click(x + FIRST_DOCUMENT[0], y + FIRST_DOCUMENT[1])
        # The text is shown: no alert comes over the window.
        time.sleep(3)
        self.x.screenshot(os.path.join(self.out, shot))
        others = [name for w, name in self.x.visible() if w not in windows]
        if others:
            raise fap.Failure(f"choosing the document opened {others}")

    def projects(self):
        for folder, dirs, files in os.walk(self.sandbox.root):
            if folder.endswith(os.sep + "Projects"):
                return sorted(dirs + files)
        return []

    def export(self):
        self.menu(fap.MENU_FILE, fap.ITEM_EXPORT)
        time.sleep(0.7)
        self.click_in(fap.ITEM_EXPORT_PROJECT)
        panel = self.dialog(self.project_window(), "the export panel")
        time.sleep(1)
        self.x.focus(panel)
        self.x.key("Return")
        found = fap.wait_for("the exported archive", self.exported_archive, 60)
        fap.wait_for("the export to end", lambda: not self.others(self.project_window()), 60)
        with open(found, "rb") as archive:
            data = archive.read()
        self.archive = os.path.join(self.files, f"{IMPORTED}.vrqproj")
        self.broken = os.path.join(self.files, "Broken study.vrqproj")
        with open(self.archive, "wb") as copy:
            copy.write(data)
        with open(self.broken, "wb") as copy:
            copy.write(data[: len(data) // 2])
        self.sandbox.chown_tree(self.files)
        fap.log(f"exported {found} ({len(data)} bytes)")

    def import_file(self, file):
        before = set(w for w, _ in self.x.visible())
        self.menu(fap.MENU_FILE, ITEM_IMPORT_PROJECT)
        panel = fap.wait_for("the open panel",
                             lambda: [w for w, _ in self.x.visible() if w not in before], 15)[0]
        for attempt in range(3):
            self.x.focus(panel)
            time.sleep(0.5)
            if attempt:
                self.x.key("ctrl+a")
            self.x.type(f'"{file}"')
            self.x.key("Return")
            try:
                fap.wait_for("the open panel to take the name",
                             lambda: panel not in [w for w, _ in self.x.visible()], 15)
                return
            except fap.Failure:
                continue
        raise fap.Failure("the open panel did not take the archive's name")

    def import_archive(self):
        before = self.projects()
        self.import_file(self.archive)
        fap.wait_for("the imported project's window",
                     lambda: self.x.windows(f"^{re.escape(IMPORTED_NAME)}$"), 60)
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "import1.png"))
        after = fap.wait_for("the imported project's folder",
                             lambda: self.projects() if len(self.projects()) > len(before)
                             else None, 30)
        # An opened project has its working copy beside its folder.
        made = [name for name in after if name not in before
                and not name.endswith(" Working Copy")]
        if len(made) != 1 or not re.fullmatch(r"[0-9A-F-]{36}", made[0], re.I):
            raise fap.Failure(f"the import left {made} in Projects")
        store = None
        for folder, _, files in os.walk(self.sandbox.root):
            if os.path.basename(folder) == made[0] and "Project.sqlite" in files:
                store = os.path.join(folder, "Project.sqlite")
        if not store:
            raise fap.Failure(f"the imported project's folder {made[0]} holds no store")
        fap.log(f"step 1: {IMPORTED} imported as {IMPORTED_NAME} into {made[0]} and open")

    def import_refused(self, file, shot):
        """Imports `file`, which the program refuses: its error alert (shown in `shot`) is
        dismissed and the library's projects stay as they were."""
        before = self.projects()
        windows = set(w for w, _ in self.x.visible())
        self.import_file(file)
        alert = fap.wait_for("the error alert",
                             lambda: [w for w, _ in self.x.visible() if w not in windows], 30)[0]
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, shot))
        self.x.focus(alert)
        self.x.key("Return")
        time.sleep(1)
        if self.projects() != before:
            raise fap.Failure(f"the failed import changed Projects: {before} -> {self.projects()}")

    def import_broken(self):
        self.import_refused(self.broken, "import2.png")
        fap.log("step 2: the broken archive was refused; Projects unchanged")


def drive(path):
    path.step1()
    path.export()
    path.import_archive()
    path.import_broken()


def main(argv):
    return fap.run_path(__file__, "ImportPath", argv, ImportPath, drive)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
