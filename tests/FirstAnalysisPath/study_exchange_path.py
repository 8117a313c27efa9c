#!/usr/bin/env python3
"""The mixed study's project exchanged with other programs, and two copies of it merged, in the
real executable on a virtual X server.

    study_exchange_path.py <Tavrel executable> <fixtures folder> <folder for screenshots and logs>
                           [exchange | merge]

Both runs go on from the project the import run of study_path.py kept after its step 3 ("Mixed
study": six documents of their kinds, five quotations coded "Trust"), on the same machinery.

exchange: the project is given a memo linked to Trust (dropped on the code's label in the
   interview's margin) and a new code Family grouped with Trust (the Code Manager's context
   menu); File > Export
   > Export Project to QDPX… writes a REFI-QDA archive whose project.qde passes the published
   schema (xs9-report.png: the conversion report); imported with File > "Import a Tavrel
   project…" it makes a new project equal to this one: documents, codes, quotations with their
   places, codings, memos, groups and links (xs9-qdpx.png). Then the peer files the QDPX run does
   not import: the NVivo export, the f4 project and the openqda code book, the last two zipped
   here with texts made for them, each with its counts (xs9-nvivo.png, xs9-f4.png,
   xs9-openqda.png); and File > Export > Export Project… read back with the same import
   (xs9-archive.png), equal again.
merge: the project is duplicated in the library window; in the copy Trust is renamed, a passage
   of the interview coded and the photo's quotation deleted, and the copy exported; in the
   original a memo is added; File > "Merge Project…" with the copy's archive: the difference window
   (xs10-differences.png, opened in xs10-quotations.png) lists exactly the new quotation, the
   renamed code and the new coding, read from the report its "Export Report…" saves
   (xs10-report-panel.png); the merge with the copy's values (xs10-alert.png) moves and renumbers
   no other quotation, the counts, and Edit > Undo gives back the original (xs10-undo.png).

Exit status 0 passes, 77 skips (a tool or an unprivileged user is missing), anything else fails
with the step that failed.
"""

import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402
import import_path  # noqa: E402
import merge_path  # noqa: E402
import qdpx_import_path  # noqa: E402
import study_path  # noqa: E402

fap.HARD_LIMIT = 400
fap.DEADLINE = time.monotonic() + 390

STUDY = "Mixed study"
COPY = "Mixed study copy"
merge_path.STUDY = STUDY
merge_path.COPY = COPY
MEMO = ("Exchange notes", "Trust comes up in every kind of source")
ORIGINAL_MEMO = ("Second reading", "Ask about the night shifts")
RENAMED = "Trust in care"
# The label of Trust's quotation in the Word interview's margin.
MARGIN_LABEL_TRUST = (815, 205)
# In the difference window (from its top left): the disclosure of its first row, that of the
# codes' heading once the first row is open and that of its changed code, and "Export Report…".
QUOTATIONS_ROW = (12, 37)
CODES_ROW = (12, 71)
CHANGED_CODE_ROW = (31, 88)
EXPORT_REPORT = (56, 399)
# The label of the photo's quotation in its margin.
MARGIN_LABEL_PHOTO = (815, 158)
# The interviewer's question, the line above the coded passage.
QUESTION_PASSAGE = (360, 173, 540, 173)
QUESTION = "How is the care at the clinic"
# Project > New Code(s)…, below New Memo; Delete Quotations, above Delete Codes.
ITEM_NEW_CODES = (fap.ITEM_NEW_MEMO[0], fap.ITEM_NEW_MEMO[1] + 22)
ITEM_DELETE_QUOTATIONS = (196, fap.ITEM_DELETE_CODES[1] - 22)
REPORT = qdpx_import_path.REPORT
SCHEMA = ("refi-qda", "Project-mrt2019.xsd")

# The peer files and what each makes (besides the super user, users "local" is the run's own).
NVIVO = "nvivo-mac15-export.qdpx"
F4 = "f4-export-project.qde"
OPENQDA = "openqda-example-codebook.qdc"
PEERS = {
    NVIVO: {"documents": 2, "quotations": 0, "codings": 0, "codes": 262, "memos": 0,
            "users": 3},
    F4: {"documents": 4, "quotations": 3, "codings": 2, "codes": 1, "memos": 3, "users": 1,
         "memo-quotation links": 2, "memo-code links": 1},
    OPENQDA: {"documents": 0, "quotations": 0, "codings": 0, "codes": 44, "memos": 0,
              "users": 1, "comments": 4},
}
F4_SOURCES = ["333e1cde-f6c3-46c8-98cb-6e92eb1169a1", "fb212a01-b4b5-41ba-bd9f-b66bb210b204",
              "834517f4-6e9f-4425-9bdd-a4be2d36e7a0", "87c38791-4e98-494a-a0f9-905a813921b4"]
F4_NOTES = ["768169b3-d336-4ef3-8060-83bcb776a23d", "7b5e2e19-bae9-4450-97d0-f548e3e4ec76",
            "b4352c05-1171-41d9-9d27-401fd25cd8e7"]


def f4_archive(fixtures, path):
    """The f4 project zipped with its four interviews (long enough for its selections) and the
    texts of its three notes."""
    text = "".join(f"Zeile {i} des Interviews.\n" for i in range(70))
    with zipfile.ZipFile(path, "w") as archive:
        archive.write(os.path.join(fixtures, "refi-qda", F4), "project.qde")
        for source in F4_SOURCES:
            archive.writestr(f"sources/{source}.txt", text)
        for note in F4_NOTES:
            archive.writestr(f"sources/{note}.txt", f"Memo {note}")


def openqda_archive(fixtures, path):
    """A project of nothing but the openqda code book's codes."""
    with open(os.path.join(fixtures, "refi-qda", OPENQDA), encoding="utf-8") as f:
        book = f.read()
    book = book.replace('<?xml version="1.0" encoding="UTF-8"?>', "")
    book = book.replace('xmlns="urn:QDA-XML:codebook:1.0"', "")
    project = ('<?xml version="1.0" encoding="UTF-8"?>\n'
               '<Project xmlns="urn:QDA-XML:project:1.0" name="Mood board">'
               f"{book}</Project>\n")
    with zipfile.ZipFile(path, "w") as archive:
        archive.writestr("project.qde", project)


def exchanged(quotation, refi=True):
    """A quotation as an exchange file carries it: areas in whole points or pixels and times in
    whole milliseconds. In a REFI-QDA project a PDF selection is a rectangle on its page, so a
    text quotation of a PDF comes back as an area of its page (the place is not compared) with no
    text of its own."""
    document, kind, place, text, codes = quotation
    if kind == "pdf text" and refi:
        return [document, "pdf area", [place[0], None], "", codes]
    if kind == "time":
        return [document, kind, [int(place[0] * 1000) / 1000, int(place[1] * 1000) / 1000],
                text, codes]
    return quotation


def order(quotation):
    """Quotations in the order of their document, kind and page (or start)."""
    document, kind, place = quotation[:3]
    return document, kind, round(place[0])


def near(found, expected):
    """Equal, numbers to within one unit (a rounded corner moves a size by one)."""
    if expected is None:
        return True
    if isinstance(expected, (int, float)) and isinstance(found, (int, float)):
        return abs(found - expected) <= 1.0001
    if isinstance(expected, list) and isinstance(found, list):
        return len(found) == len(expected) and all(near(a, b) for a, b in zip(found, expected))
    return found == expected


def counts(store):
    def count(sql):
        found = fap.query(store, sql)
        if found is None:
            raise fap.Failure(f"cannot read {store}: {sql}")
        return found[0][0]
    return {
        "documents": count("SELECT COUNT(*) FROM T_Document"),
        "quotations": count("SELECT COUNT(*) FROM T_Quotation"),
        "codings": count("SELECT COUNT(*) FROM T_TagQuotationLink"),
        "codes": count("SELECT COUNT(*) FROM T_Tag"),
        "memos": count("SELECT COUNT(*) FROM T_Memo"),
        # The super user is every project's, besides those the file names.
        "users": count("SELECT COUNT(*) FROM T_User") - 1,
        "memo-quotation links": count("SELECT COUNT(*) FROM T_MemoQuotationLink"),
        "memo-code links": count("SELECT COUNT(*) FROM T_MemoTagLink"),
        "comments": count("SELECT COUNT(*) FROM T_Comment"),
    }


class StudyExchange(study_path.StudyPath, merge_path.MergePath, qdpx_import_path.QDPXImportPath):
    """The kept study with the library's other projects beside it: every store is found by its
    folder, the study's by the one it was kept in."""

    def study_store(self):
        return self.store_of(self.study[0])

    def store(self):
        return self.current_store()

    def saved_project_store(self):
        return self.current_store()

    def resume(self):
        study_path.resume(self)
        merge_path.use(STUDY)
        self.study = fap.wait_for("the study's folder", self.folders, 30)
        if len(self.study) != 1:
            raise fap.Failure(f"the kept library holds {self.study}")

    def summary(self, store):
        """What the project holds, as another program's file can carry it: documents, codes,
        quotations with their places and codes, memos with their texts, groups and links."""
        made = fap.contents(store)
        return {
            "documents": self.documents_of(store),
            "codes": made["codes"],
            "quotations": sorted(study_path.normal(self.quotations(store))),
            "codings": made["codings"],
            "memos": fap.memo_texts(store),
            "memo links": made["memo links"],
            "code groups": made["code groups"],
        }

    def documents_of(self, store):
        rows = fap.query(store, "SELECT a_name, a_rendererType FROM T_Document")
        if rows is None:
            raise fap.Failure(f"cannot read the documents of {store}")
        return sorted(rows)

    def close_other(self, window):
        """Closes an imported project's window (by its id: it may bear the study's name); the
        study's stays. Closing it may bring the library window back: that goes too."""
        for _ in range(3):
            self.x.focus(window)
            time.sleep(0.3)
            self.x.key("ctrl+w")
            try:
                fap.wait_for("the imported project's window to close",
                             lambda: window not in [w for w, _ in self.x.visible()], 5)
                break
            except fap.Failure:
                pass
        else:
            raise fap.Failure("an imported project's window did not close with Ctrl+W")
        time.sleep(1)
        for library in self.x.windows("^Tavrel$"):
            self.x.focus(library)
            time.sleep(0.3)
            self.x.key("ctrl+w")
        fap.wait_for("the study's window alone", lambda: not self.others(), 15)

    def new_window(self, windows):
        """A project window (id, title) that opened besides `windows`."""
        found = [(w, t) for w, t in self.x.visible() if w not in windows
                 and t not in ("Tavrel", "", REPORT) and not t.startswith(("Choose folder",
                                                                           "Progress"))]
        return found[0] if found else None

    def import_new(self, file, shot):
        """Imports a project file with File > "Import a Tavrel project…": the new project's
        window and, for a REFI-QDA file, its conversion report, closed with Return; the name and
        store of the project it made. The new window is closed again."""
        before = self.projects()
        windows = set(w for w, _ in self.x.visible())
        self.import_file(file)
        if file.endswith(".qdpx"):
            # The recording is linked, not copied: its folder is asked for.
            found = fap.wait_for("the conversion report, the folder panel or the new project", (
                lambda: self.x.windows(f"^{re.escape(REPORT)}$") or self.folder_panel(windows)
                or self.new_window(windows)), 120)
            if found == self.folder_panel(windows):
                # The export wrote the recording into the media folder beside the archive.
                self.answer_folder_panel(found, self.media, f"{shot}-folder.png")
            # A conversion report comes when the import has something to say about what it read.
            report = fap.wait_for("the conversion report or the new project", lambda: (
                self.x.windows(f"^{re.escape(REPORT)}$") or self.new_window(windows)), 120)
            time.sleep(2)
            report = self.x.windows(f"^{re.escape(REPORT)}$")
            if report:
                self.x.focus(report[0])
                time.sleep(0.5)
                self.x.screenshot(os.path.join(self.out, f"{shot}-report.png"))
                self.x.key("Return")
                fap.wait_for("the report to close",
                             lambda: not self.x.windows(f"^{re.escape(REPORT)}$"), 30)
            else:
                fap.log(f"no conversion report for {os.path.basename(file)}")
        folder, store = self.new_store(before)
        opened = fap.wait_for("the new project's window", lambda: self.new_window(windows), 60)
        time.sleep(1.5)
        self.x.screenshot(os.path.join(self.out, f"{shot}.png"))
        self.close_other(opened[0])
        return opened[1], store

    def expect_quotations(self, what, found, expected):
        if len(found) != len(expected) or not all(
                near(a, b) for a, b in zip(sorted(found, key=order),
                                           sorted(expected, key=order))):
            raise fap.Failure(f"the quotations read back from {what}: {found}, expected "
                              f"{expected}")

    # 9a. A memo linked to Trust and a code group, so that the exchange has them to carry.
    def give_memo_group_link(self):
        self.new_memo(MEMO[1], MEMO[0])
        self.open_document(1)
        self.click_in(fap.MEMOS_TAB)
        time.sleep(1)
        self.drop_from_list(fap.LIST_ROW_1, MARGIN_LABEL_TRUST)
        self.click_in(fap.CODES_TAB)
        time.sleep(1)
        # A group holds two codes or more: Family beside Trust.
        self.new_code("Family")
        self.group_codes()
        made = self.save()
        self.expect("the memo's links", made["memo links"], [(MEMO[0], "Trust")])
        self.expect("the code groups", [codes for _, codes in made["code groups"]],
                    [["Family", "Trust"]])
        self.x.screenshot(os.path.join(self.out, "xs9-given.png"))
        fap.log(f"step 9: the study has the memo {MEMO[0]} linked to Trust and the group "
                f"{made['code groups']}")

    def new_code(self, name):
        """Project > New Code(s)…: the code named in its sheet."""
        window = self.project_window()
        self.menu(fap.MENU_PROJECT, ITEM_NEW_CODES)
        sheet = self.dialog(window, "the new codes sheet")
        time.sleep(0.7)
        self.x.focus(sheet)
        self.x.type(name)
        self.x.key("Return")
        self.no_dialog(window, "the new codes sheet")
        self.edited(f"the new code {name}")

    # 9b. The QDPX export, valid, read back as a new project equal to the study.
    def exchange_qdpx(self):
        self.original = self.summary(self.study_store())
        found = self.export_qdpx("xs9")
        with zipfile.ZipFile(found) as archive:
            document = archive.read("project.qde")
        schema = os.path.join(self.fixtures, *SCHEMA)
        checked = subprocess.run(["xmllint", "--noout", "--nonet", "--schema", schema, "-"],
                                 input=document, capture_output=True)
        if checked.returncode != 0:
            raise fap.Failure(f"xmllint refuses project.qde: {checked.stderr.decode()[:600]}")
        self.media = os.path.splitext(found)[0] + " Media"
        fap.log(f"exported {found}; its media folder holds {sorted(os.listdir(self.media))}")
        self.qdpx = os.path.join(self.files, "Mixed study.qdpx")
        shutil.copyfile(found, self.qdpx)
        shutil.copyfile(found, os.path.join(self.out, "Mixed study.qdpx"))
        self.sandbox.chown_tree(self.files)
        name, store = self.import_new(self.qdpx, "xs9-qdpx")
        back = self.summary(store)
        fap.log(f"the study: {self.original}")
        fap.log(f"read back from QDPX as {name}: {back}")
        for key in self.original:
            if key != "quotations":
                self.expect(f"the {key} read back from the QDPX archive", back[key],
                            self.original[key])
        expected = [exchanged(q) for q in self.original["quotations"]]
        self.expect_quotations("the QDPX archive", back["quotations"], expected)
        fap.log(f"step 9: QDPX export valid against the schema and read back equal as {name}")

    # 9c. The peer files the QDPX run does not import, each with its counts.
    def import_peers(self):
        archives = {NVIVO: os.path.join(self.files, NVIVO),
                    F4: os.path.join(self.files, "f4 project.qdpx"),
                    OPENQDA: os.path.join(self.files, "openqda code book.qdpx")}
        shutil.copyfile(os.path.join(self.fixtures, "refi-qda", NVIVO), archives[NVIVO])
        f4_archive(self.fixtures, archives[F4])
        openqda_archive(self.fixtures, archives[OPENQDA])
        self.sandbox.chown_tree(self.files)
        shots = {NVIVO: "xs9-nvivo", F4: "xs9-f4", OPENQDA: "xs9-openqda"}
        for peer, expected in PEERS.items():
            name, store = self.import_new(archives[peer], shots[peer])
            found = counts(store)
            self.expect(f"the counts of {peer}", {k: found[k] for k in expected}, expected)
            fap.log(f"step 9: {peer} imported as {name}: {found}")

    # 9d. The program's own exchange archive read back equal.
    def exchange_archive(self):
        self.export()
        self.archive = shutil.copyfile(self.archive,
                                       os.path.join(self.files, "Mixed study.vrqproj"))
        self.sandbox.chown_tree(self.files)
        name, store = self.import_new(self.archive, "xs9-archive")
        back = self.summary(store)
        for key in self.original:
            if key != "quotations":
                self.expect(f"the {key} read back from the exchange archive", back[key],
                            self.original[key])
        self.expect_quotations("the exchange archive", back["quotations"],
                               [exchanged(q, refi=False) for q in self.original["quotations"]])
        fap.log(f"step 9: the exchange archive read back equal as {name}")

    def close_project(self, name):
        """Ctrl+W until the project window goes: each closes an editor's tab first, the last
        the window; the library window is back."""
        title = f"^{re.escape(name)}( \u2014 Edited)?$"
        for _ in range(12):
            found = self.x.windows(title)
            if not found:
                break
            self.x.focus(found[0])
            time.sleep(0.3)
            self.x.key("ctrl+w")
            time.sleep(1)
        else:
            raise fap.Failure(f"the window /{name}/ did not close with Ctrl+W")
        library = self.library()
        time.sleep(1)
        return library

    # 10a. The study duplicated; in the copy a code renamed, a passage coded, the photo's
    # quotation deleted; the copy exported and closed.
    def duplicate_and_edit(self):
        self.base_before = fap.contents(self.study_store())
        self.close_project(STUDY)
        self.duplicate()
        self.open_from_library(merge_path.LIBRARY_ROW_1, COPY)
        self.open_document(1)
        self.click_in(fap.CODES_TAB)
        time.sleep(1)
        shown = self.inspector()
        self.click_in(fap.LIST_ROW_1)
        self.inspector_changed("Trust clicked in the code list", shown)
        self.rename_in_inspector(RENAMED)
        self.code(QUESTION_PASSAGE, RENAMED)
        self.x.screenshot(os.path.join(self.out, "xs10-coded.png"))
        # The photo's rectangle, chosen by its label in the photo's margin: the command deletes
        # the quotations of the editor in front.
        self.open_document(5)
        self.click_in(MARGIN_LABEL_PHOTO)
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "xs10-chosen.png"))
        self.menu(fap.MENU_PROJECT, ITEM_DELETE_QUOTATIONS)
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "xs10-deleting.png"))
        if self.others():
            # The question whether to delete them: its default deletes.
            self.x.screenshot(os.path.join(self.out, "xs10-delete.png"))
            self.x.focus(self.others()[0])
            self.x.key("Return")
        self.edited("deleting the photo's quotation")
        self.copied = self.save()
        fap.log(f"the copy: {self.copied}")
        self.expect("the copy's codes", self.copied["codes"], [RENAMED])
        self.expect("the copy's quotations", self.copied["quotations"],
                    self.base_before["quotations"])
        # The photo's rectangle has no text: one blank less, the question more.
        self.expect("the copy's quotation texts", self.copied["quotation texts"],
                    sorted(self.base_before["quotation texts"][1:] + [QUESTION]))
        self.copy_quotations = self.quotations()
        self.expect("the copy's kinds", sorted(k for _, k, *_ in self.copy_quotations),
                    sorted(["text", "text", "pdf text", "pdf area", "time"]))
        self.export()
        self.close_project(COPY)
        fap.log(f"step 10: {COPY} made and edited: {self.copied}")

    def quotation_numbers(self):
        """Each saved quotation as (its document's number, its number)."""
        rows = fap.query(self.store(), """
            SELECT d.a_number, q.a_number FROM T_Quotation q JOIN T_Layer l ON l.pk = q.r_layer
            JOIN T_Document d ON d.pk = l.r_document""")
        if rows is None:
            raise fap.Failure("cannot read the quotation numbers")
        return sorted((int(document), int(number)) for document, number in rows)

    def difference_list(self, sheet):
        """The rows of the difference window's tree, as its "Export Report…" writes them: the
        report is saved as a Word document and read back as text."""
        x, y, _, _ = self.x.geometry(sheet)
        before = set(w for w, _ in self.x.visible())
        self.x.click(x + EXPORT_REPORT[0], y + EXPORT_REPORT[1])
        panel = fap.wait_for("the report's save panel", lambda: [
            w for w, _ in self.x.visible() if w not in before], 15)[0]
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "xs10-report-panel.png"))
        target = os.path.join(self.files, "merge-report.doc")
        self.x.focus(panel)
        self.x.key("ctrl+a")
        self.x.type(target)
        self.x.key("Return")
        fap.wait_for("the merge report", lambda: os.path.isfile(target)
                     and os.path.getsize(target) > 0, 120)
        fap.wait_for("the report's progress to end", lambda: not [
            w for w, _ in self.x.visible() if w not in before], 60)
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run(["soffice", f"-env:UserInstallation=file://{folder}/profile",
                            "--headless", "--convert-to", "txt:Text (encoded):UTF8",
                            "--outdir", folder, target], check=True, timeout=120,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with open(os.path.join(folder, "merge-report.txt"), encoding="utf-8-sig") as f:
                text = f.read()
        rows = [line.strip(" \t\u2022\u25e6\u25aa\u00b7-*") for line in text.splitlines()]
        rows = [row for row in rows if row]
        fap.log(f"the difference window's rows: {rows}")
        return rows

    # 10b. A memo in the original, then the merge with the copy's values, then undo.
    def merge_copy(self):
        self.open_from_library(merge_path.LIBRARY_ROW_2, STUDY)
        self.new_memo(ORIGINAL_MEMO[1], ORIGINAL_MEMO[0])
        self.base = fap.contents(self.study_store())
        self.base_quotations = self.quotations()
        base_numbers = self.quotation_numbers()
        sheet = self.merge_file()
        time.sleep(1.5)
        self.x.screenshot(os.path.join(self.out, "xs10-differences.png"))
        x, y, _, _ = self.x.geometry(sheet)
        # The rows of the quotations, then of the codes, opened.
        self.x.click(x + QUOTATIONS_ROW[0], y + QUOTATIONS_ROW[1])
        time.sleep(0.7)
        self.x.click(x + CODES_ROW[0], y + CODES_ROW[1])
        time.sleep(0.7)
        self.x.click(x + CHANGED_CODE_ROW[0], y + CHANGED_CODE_ROW[1])
        time.sleep(0.7)
        self.x.screenshot(os.path.join(self.out, "xs10-quotations.png"))
        # The window lists exactly what the copy changed: the new quotation and its coding, the
        # renamed code. The quotation the copy deleted and the memo the original gained are
        # not differences (a merge adds and changes, it never deletes).
        self.expect("the difference window's list", self.difference_list(sheet), [
            "Quotations (1)", f'Added quotation (1:2)"{QUESTION}"',
            "Codes (1)", 'Changed code "Trust"', f'Changed name from "Trust" to "{RENAMED}"',
            "Codings (1)", f'Added link "{RENAMED}" -> (1:2)"{QUESTION}"'])
        self.x.click(x + merge_path.TAKE_OVER[0], y + merge_path.TAKE_OVER[1])
        time.sleep(0.5)
        self.x.screenshot(os.path.join(self.out, "xs10-take-over.png"))
        before = set(self.x.windows("^Tavrel$"))
        self.x.click(x + merge_path.MERGE_BUTTON[0], y + merge_path.MERGE_BUTTON[1])
        self.x.gone("^Merge Project$", 30)
        alert = fap.wait_for("the alert after the merge", lambda: [
            w for w in self.x.windows("^Tavrel$") if w not in before], 60)[0]
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "xs10-alert.png"))
        self.x.focus(alert)
        self.x.key("Return")
        fap.wait_for("the alert to close", lambda: alert not in self.x.windows("^Tavrel$"), 15)
        self.merged = self.save()
        fap.log(f"merged: {self.merged}; quotations {self.quotations()}")
        self.expect("the codes after the merge", self.merged["codes"], [RENAMED])
        self.expect("the memos after the merge", self.merged["memos"], [ORIGINAL_MEMO[0]])
        # The copy's new quotation and its coding come in; a quotation the copy lacks stays
        # (a merge adds and changes, it never deletes).
        self.expect("the quotations and codings after the merge",
                    (self.merged["quotations"], self.merged["codings"]),
                    (self.base["quotations"] + 1, self.base["codings"] + 1))
        self.expect("the quotation texts after the merge", self.merged["quotation texts"],
                    sorted(self.base["quotation texts"] + [QUESTION]))
        # Taking the copy's values over moves and renumbers none of the quotations it left as
        # they were: each keeps its place and its number in its document.
        places = [quotation[:4] for quotation in self.quotations()]
        self.expect("the places of the original's quotations after the merge",
                    [quotation[:4] for quotation in self.base_quotations
                     if quotation[:4] not in places], [])
        self.expect("the quotation numbers after the merge", self.quotation_numbers(),
                    sorted(base_numbers + [(1, 2)]))
        self.menu(fap.MENU_EDIT, fap.ITEM_UNDO)
        self.edited("undoing the merge")
        undone = self.save()
        self.x.screenshot(os.path.join(self.out, "xs10-undo.png"))
        self.expect("the study after undoing the merge", undone, self.base)
        self.expect("the quotations after undoing the merge", self.quotations(),
                    self.base_quotations)
        fap.log("step 10: merged, and undo gave the original back")


RUNS = {"exchange": ("resume", "give_memo_group_link", "exchange_qdpx", "import_peers",
                     "exchange_archive"),
        "merge": ("resume", "duplicate_and_edit", "merge_copy")}


def main(argv):
    def make(executable, fixtures, out, run="exchange"):
        path = StudyExchange(executable, out)
        path.fixtures = fixtures
        path.steps = RUNS[run]
        return path

    def drive(path):
        for step in path.steps:
            getattr(path, step)()

    return fap.run_path(__file__, "StudyExchange", argv, make, drive, tools=("xmllint",),
                        paths=("executable", "fixtures", "out"), words=tuple(RUNS))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
