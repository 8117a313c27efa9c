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
error alert names the archive and the library's projects stay as they were. A copy whose
project holds a linked recording asks first: "This project contains linked documents." is
answered with Choose Folder and the folder panel with a folder of the run, where the recording is
written under its digest; the project opens with one document more. A copy that repeats its
project entry at the end is imported with one warning: the alert "The project was imported with 1
warnings." comes before the project opens, which holds what the first import held and the code
the copy adds. Screenshots:
import1.png (the imported project), import2.png (the alert), import3.png (the linked-documents
question), import4.png (the folder panel), import5.png (the warnings alert). Exit status 0
passes, 77 skips, anything else fails with the step that failed.
"""

import hashlib
import os
import re
import sys
import time
import warnings
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402

# In the project window at its first size: File > "Import a Tavrel project…".
ITEM_IMPORT_PROJECT = (157, 231)
IMPORTED = "Imported study"
# The imported project takes the name its project element holds, made unique in the library.
IMPORTED_NAME = "Interview study (2)"
# The later imports of the same project element, in their order.
LINKED_NAME = "Interview study (3)"
WARNED_NAME = "Interview study (4)"
# The code the warned copy adds to its project document.
WARNED_CODE = "Warned code"
# The linked recording the linked copy adds: a sound the library stores as bytes.
LINKED_SOUND = b"RIFF" + b"s" * 200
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

    def new_store(self, before):
        """The store of the one project the import added to the library."""
        def placed():
            found = self.projects()
            return found if any(name not in before and not name.startswith(".")
                                for name in found) else None
        after = fap.wait_for("the imported project's folder", placed, 60)
        # A project being built stands in a hidden folder until it is in place.
        made = [name for name in after if name not in before
                and not name.endswith(" Working Copy") and not name.startswith(".")]
        if len(made) != 1:
            raise fap.Failure(f"the import left {made} in Projects")
        for folder, _, files in os.walk(self.sandbox.root):
            if os.path.basename(folder) == made[0] and "Project.sqlite" in files:
                return made[0], os.path.join(folder, "Project.sqlite")
        raise fap.Failure(f"the imported project's folder {made[0]} holds no store")

    def folder_panel(self, windows):
        """The folder panel for linked documents, if one opened besides `windows`."""
        found = [w for w, name in self.x.visible() if w not in windows
                 and "Choose folder for linked documents" in name]
        return found[0] if found else None

    def answer_folder_panel(self, panel, folder, shot):
        """Chooses `folder` in the folder panel for linked documents (screenshot `shot`)."""
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, shot))
        for attempt in range(3):
            self.x.focus(panel)
            time.sleep(0.5)
            self.x.key("ctrl+a")
            self.x.type(folder)
            self.x.key("Return")
            try:
                fap.wait_for("the folder panel to close",
                             lambda: panel not in [w for w, _ in self.x.visible()], 10)
                return
            except fap.Failure:
                # The panel went into the folder: choosing it is the next Return.
                self.x.key("Return")
                try:
                    fap.wait_for("the folder panel to close",
                                 lambda: panel not in [w for w, _ in self.x.visible()], 10)
                    return
                except fap.Failure:
                    continue
        raise fap.Failure("the folder panel did not take the folder")

    def new_windows(self, windows):
        """The windows that opened besides `windows`, progress windows left out."""
        return [w for w, name in self.x.visible()
                if w not in windows and not name.startswith("Progress")]

    def counts(self, store):
        def count(table):
            found = fap.query(store, f"SELECT COUNT(*) FROM {table}")
            return found[0][0] if found else None
        return {"documents": count("T_Document"), "codes": count("T_Tag"),
                "quotations": count("T_Quotation"), "codings": count("T_TagQuotationLink")}

    def variant(self, name, edit=None, extra=(), repeat=None):
        """A copy of the exported archive as `name`.vrqproj: its project document changed by
        `edit`, the entries `extra` added, and the entry `repeat` written once more at the end
        with other bytes."""
        with zipfile.ZipFile(self.archive) as source:
            entries = [(info.filename, source.read(info.filename)) for info in source.infolist()]
        path = os.path.join(self.files, f"{name}.vrqproj")
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # the repeated name
            with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
                for entry, data in entries:
                    if edit and re.search(r"\.(vrqx|hprx)$", entry):
                        data = edit(data.decode("utf-8")).encode("utf-8")
                    out.writestr(entry, data)
                for entry, data in extra:
                    out.writestr(entry, data)
                if repeat:
                    out.writestr(repeat, b"<a later copy, never read/>")
        self.sandbox.chown_tree(self.files)
        return path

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
        made, store = self.new_store(before)
        if not re.fullmatch(r"[0-9A-F-]{36}", made, re.I):
            raise fap.Failure(f"the import left {made} in Projects")
        self.imported_counts = self.counts(store)
        fap.log(f"step 1: {IMPORTED} imported as {IMPORTED_NAME} into {made} and open: "
                f"{self.imported_counts}")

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

    def import_linked(self):
        digest = hashlib.md5(LINKED_SOUND).hexdigest().upper()

        def add_linked(xml):
            for section in ("contents", "media", "documents"):
                xml = xml.replace(f"<{section}/>", f"<{section}></{section}>")
            xml = xml.replace("</contents>", f'<content id="cnt_linked" loc="linked" '
                              f'type="audio" md5="{digest}" size="{len(LINKED_SOUND)}"/>'
                              "</contents>", 1)
            xml = xml.replace("</media>", '<medium id="med_linked" content="cnt_linked" '
                              'ext="wav" name="Sound" linked="true"/></media>', 1)
            return xml.replace("</documents>", '<document id="doc_linked" name="Sound" '
                               'medium="med_linked"/></documents>', 1)
        archive = self.variant("Linked study", add_linked,
                               [("contents/linked/content", LINKED_SOUND)])
        folder = os.path.join(self.files, "Linked recordings")
        os.makedirs(folder, exist_ok=True)
        self.sandbox.chown_tree(self.files)
        before = self.projects()
        windows = set(w for w, _ in self.x.visible())
        self.import_file(archive)
        alert = fap.wait_for("the linked-documents question",
                             lambda: self.new_windows(windows), 60)[0]
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "import3.png"))
        # "Choose Folder" is the default button.
        self.x.focus(alert)
        self.x.key("Return")
        panel = fap.wait_for("the folder panel for the linked documents",
                             lambda: self.folder_panel(windows), 60)
        self.answer_folder_panel(panel, folder, "import4.png")
        self.x.window(f"^{re.escape(LINKED_NAME)}$", 60)
        made, store = self.new_store(before)
        written = sorted(os.listdir(folder))
        if [name.upper() for name in written] != [f"{digest}.WAV"]:
            raise fap.Failure(f"the linked recording was written as {written}")
        with open(os.path.join(folder, written[0]), "rb") as f:
            if f.read() != LINKED_SOUND:
                raise fap.Failure("the linked recording's bytes differ")
        expected = dict(self.imported_counts)
        expected["documents"] += 1
        self.expect("the linked copy's counts", self.counts(store), expected)
        fap.log(f"step 3: the linked copy imported into {made}, {written[0]} written in the "
                "chosen folder")

    def import_warned(self):
        # One code more than the exported project holds: what the first entry adds is what the
        # imported store must hold, so a copy that lost its project's contents cannot pass.
        def add_code(xml):
            xml = xml.replace("<tags/>", "<tags></tags>")
            if "</tags>" not in xml:
                raise fap.Failure("the exported project document has no codes section")
            return xml.replace("</tags>", f'<tag id="t_warned" name="{WARNED_CODE}"/></tags>',
                               1)
        archive = self.variant("Warned study", add_code, repeat="project.vrqx")
        before = self.projects()
        windows = set(w for w, _ in self.x.visible())
        self.import_file(archive)
        alert = fap.wait_for("the warnings alert",
                             lambda: [w for w in self.new_windows(windows)
                                      if not self.x.windows(f"^{re.escape(WARNED_NAME)}$")],
                             60)[0]
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "import5.png"))
        if self.x.windows(f"^{re.escape(WARNED_NAME)}$"):
            raise fap.Failure("the project opened before its warnings were shown")
        self.x.focus(alert)
        self.x.key("Return")
        self.x.window(f"^{re.escape(WARNED_NAME)}$", 60)
        made, store = self.new_store(before)
        expected = dict(self.imported_counts)
        expected["codes"] += 1
        self.expect("the warned copy's counts", self.counts(store), expected)
        if not fap.query(store, "SELECT 1 FROM T_Tag WHERE a_name = ?", (WARNED_CODE,)):
            raise fap.Failure(f"the warned copy holds no code {WARNED_CODE}")
        fap.log(f"step 4: the copy with a repeated entry imported into {made} after its warning")


def drive(path):
    path.step1()
    path.export()
    path.import_archive()
    path.import_broken()
    path.import_linked()
    path.import_warned()


def main(argv):
    return fap.run_path(__file__, "ImportPath", argv, ImportPath, drive)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
