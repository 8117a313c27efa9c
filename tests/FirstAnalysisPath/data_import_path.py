#!/usr/bin/env python3
"""The data imports through the real executable on a virtual X server.

    data_import_path.py <Tavrel executable> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py). It makes a project,
opens File > Import Data (import1.png: "Import a Code List…" and "Import Document Groups…"
enabled), chooses a code list of a header and two codes in "Import a Code List…"'s open panel
(import2.png, with its header and update options), takes the separator alert's ";", and shows the
project explorer with the two codes and their group (import3.png); the saved store must hold the
two codes in the group "Feelings". Edit > Undo takes the import back: the saved store holds no
code.

Then "Import a Survey…" with a sheet of 50 cases written as XLSX by the headless office: 50
documents, each answer a quotation coded with its question, the attribute's two document groups
"Region: North" and "Region: South" (import4.png, the progress window when it is caught;
import5.png, the project explorer with the two codes and the two groups opened). The same sheet again brings the alert of
known cases (import6.png) and changes nothing. A survey of 2,000 cases (CSV) is cancelled from
its progress window as soon as it shows (import7.png, just after the click): nothing of it is saved.

"Import a Codebook…" with the third-party REFI-QDA code book of tests/fixtures/refi-qda: its 44
codes in "Parent::Child" form with their colours (import8.png: the explorer's codes opened, after
the report of replaced identifiers is closed). A 5-s WAV is imported, opens in the media editor, and File > Import
Transcript… takes a text with the marks "[00:00:01]" and "[00:00:03]": one synchro list of two
entries (import9.png). Edit > Undo takes back the transcript, the
recording, the code book and the survey, one at a time, each checked in the saved store; after
every save the store passes PRAGMA integrity_check.
Exit status 0 passes, 77 skips, anything else fails with the step that failed.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402

# Office conversions, a survey of 2,000 cases and five imports take longer than the first path.
fap.HARD_LIMIT = 330
fap.DEADLINE = time.monotonic() + 320

CODE_LIST = "codes.csv"
ITEM_IMPORT_TRANSCRIPT = (145, 163)
ITEM_IMPORT_DATA = (145, 185)
ITEM_IMPORT_SURVEY = (475, 185)
ITEM_IMPORT_CODE_LIST = (475, 207)
ITEM_IMPORT_CODEBOOK = (475, 229)
# The disclosure triangles of the project explorer's Codes and Document Groups, closed.
EXPLORER_CODES = (23, 167)
EXPLORER_DOCUMENT_GROUPS = (23, 221)
SURVEY = "survey.xlsx"
LONG_SURVEY = "long survey.csv"
CASES = 50
LONG_CASES = 2000
QUESTIONS = ["How do you get to school?", "Do you like it?"]
CODEBOOK = "openqda-example-codebook.qdc"
CODEBOOK_CODES = 44
RECORDING = "talk.wav"
TRANSCRIPT = "talk.txt"
SOURCE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(SOURCE, "..", "fixtures", "refi-qda", CODEBOOK)


def survey_rows(count):
    rows = [["#name", "!Region"] + QUESTIONS]
    for n in range(1, count + 1):
        rows.append([f"Pupil {n}", "North" if n % 2 else "South",
                     f"By bus, {n} stops and a walk of {n % 7 + 1} minutes",
                     "Yes" if n % 3 else "No"])
    return rows


def write_csv(path, rows):
    with open(path, "w", encoding="utf-8") as f:
        for row in rows:
            f.write(";".join(row) + "\n")


def write_xlsx(folder, name, rows):
    """The sheet as XLSX, written by the headless office from a CSV of the same rows."""
    work = tempfile.mkdtemp(prefix="survey-fixture-")
    try:
        source = os.path.join(work, os.path.splitext(name)[0] + ".csv")
        write_csv(source, rows)
        profile = os.path.join(work, "profile")
        subprocess.run(["soffice", "--headless", "--norestore",
                        f"-env:UserInstallation=file://{profile}", "--infilter=CSV:59,34,76,1",
                        "--convert-to", "xlsx", "--outdir", folder, source],
                       check=True, timeout=120, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if not os.path.exists(os.path.join(folder, name)):
        raise fap.Failure("the office did not write the survey's XLSX")


def write_wav(path, seconds=5, rate=8000):
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes(b"\x00\x10" * (rate * seconds))


def store_check(store):
    """PRAGMA integrity_check of the saved store, and the rows the path looks at."""
    found = fap.query(store, "PRAGMA integrity_check")
    if found != [("ok",)]:
        raise fap.Failure(f"the saved store fails its integrity check: {found}")
    def count(sql):
        rows = fap.query(store, sql)
        if rows is None:
            raise fap.Failure(f"cannot read {store}: {sql}")
        return rows
    return {
        "document groups": sorted(
            (name, n) for name, n in count(
                "SELECT g.a_name, (SELECT COUNT(*) FROM J_Document_entityGroupsIncludedIn j "
                "WHERE j.dst = g.pk) FROM T_EntityGroup g WHERE g.a_itemEntityType = 3")),
        "synchro entries": count("SELECT COUNT(*) FROM T_SynchroListEntry")[0][0],
        "synchro lists": count("SELECT COUNT(*) FROM T_SynchroList")[0][0],
        "colours": sorted(set(r[0] for r in count(
            "SELECT r_color FROM T_Tag WHERE a_name LIKE '%::%'"))),
    }


class DataImportPath(fap.Path):
    def checked_save(self):
        """File > Save; the saved store's contents and checks."""
        found = self.save()
        found.update(store_check(fap.saved_store(self.sandbox)))
        return found

    def open_import(self, item, what, menu_item=ITEM_IMPORT_DATA):
        """File > Import Data > \a item (or the File menu's own \a menu_item): its open panel,
        once it shows."""
        window = self.project_window()
        for _ in range(3):
            self.menu(fap.MENU_FILE, menu_item)
            if item:
                time.sleep(1.0)
                self.click_in(item)
            try:
                return self.dialog(window, f"the open panel of {what}", 10)
            except fap.Failure:
                self.x.key("Escape")
                self.x.key("Escape")
        raise fap.Failure(f"the open panel of {what} did not open")

    def choose(self, panel, name, what, separator=True):
        """Types the file into the panel; a CSV's separator alert takes its ";"."""
        window = self.project_window()
        self.x.focus(panel)
        time.sleep(0.5)
        self.x.type(f'"{self.files}/{name}"')
        self.x.key("Return")
        fap.wait_for("the open panel to close",
                     lambda: panel not in [w for w, _ in self.x.visible()], 15)
        if separator:
            alert = self.dialog(window, f"the separator alert of {what}", 30)
            self.x.focus(alert)
            self.x.key("Return")

    def close_report(self, report, what):
        """Closes an import's report of warnings: Escape, or Ctrl+W where Escape does not."""
        self.x.focus(report)
        self.x.key("Escape")
        try:
            self.no_dialog(None, what, 10)
        except fap.Failure:
            self.x.key("ctrl+w")
            self.no_dialog(None, what, 20)

    def progress(self, what, timeout=60):
        """The progress window of a run, once it shows."""
        def probe():
            return [w for w, name in self.x.visible() if name.startswith("Progress")]
        return fap.wait_for(f"the progress window of {what}", probe, timeout)[0]

    def import_code_list(self):
        with open(os.path.join(self.files, CODE_LIST), "w", encoding="utf-8") as f:
            f.write("Name;Colour;Groups;Comment\nJoy;#FF8000;Feelings;Glad & well\n"
                    "Anger;#CC0000;Feelings;\n")
        self.sandbox.chown_tree(self.files)
        window = self.project_window()
        for attempt in range(3):
            self.menu(fap.MENU_FILE, ITEM_IMPORT_DATA)
            time.sleep(1.0)
            if attempt == 0:
                self.x.screenshot(os.path.join(self.out, "import1.png"))
            self.click_in(ITEM_IMPORT_CODE_LIST)
            try:
                panel = self.dialog(window, "the open panel", 10)
                break
            except fap.Failure:
                self.x.key("Escape")
                self.x.key("Escape")
        else:
            raise fap.Failure("the code list's open panel did not open")
        time.sleep(1.0)
        self.x.screenshot(os.path.join(self.out, "import2.png"))
        self.choose(panel, CODE_LIST, "the code list")
        self.edited("importing the code list")
        self.no_dialog(None, "the progress of importing the code list", 60)
        found = self.checked_save()
        self.expect("the saved codes", found["codes"], ["Anger", "Joy"])
        self.expect("the saved code groups", found["code groups"],
                    [("Feelings", ["Anger", "Joy"])])
        time.sleep(2)
        self.x.screenshot(os.path.join(self.out, "import3.png"))
        fap.log("the code list is imported")
        self.undo("the code list")
        self.expect("the codes after Undo", self.checked_save()["codes"], [])
        fap.log("Undo takes the code list back")

    def undo(self, what):
        self.menu(fap.MENU_EDIT, fap.ITEM_UNDO)
        self.edited(f"undoing {what}")

    def import_survey(self):
        write_xlsx(self.files, SURVEY, survey_rows(CASES))
        self.sandbox.chown_tree(self.files)
        self.choose(self.open_import(ITEM_IMPORT_SURVEY, "the survey"), SURVEY, "the survey",
                    separator=False)
        try:
            self.progress("the survey", 20)
            self.x.screenshot(os.path.join(self.out, "import4.png"))
        except fap.Failure:
            fap.log("the survey's progress window was gone before it was caught")
        self.edited("importing the survey")
        self.no_dialog(None, "the progress of importing the survey", 60)
        found = self.checked_save()
        self.expect("the saved documents of the survey", found["documents"], CASES)
        self.expect("the saved codes of the survey", found["codes"], sorted(QUESTIONS))
        self.expect("the saved codings of the survey", found["codings"], CASES * len(QUESTIONS))
        self.expect("the saved document groups of the survey", found["document groups"],
                    [("Region: North", CASES // 2), ("Region: South", CASES // 2)])
        # The explorer's groups, then its codes (above them) opened.
        self.click_in(EXPLORER_DOCUMENT_GROUPS)
        time.sleep(0.5)
        self.click_in(EXPLORER_CODES)
        time.sleep(2)
        self.x.screenshot(os.path.join(self.out, "import5.png"))
        self.click_in(EXPLORER_CODES)
        time.sleep(0.5)
        self.click_in(EXPLORER_DOCUMENT_GROUPS)
        fap.log("the survey is imported")
        # Again: every case is known, the alert says so and nothing changes.
        self.choose(self.open_import(ITEM_IMPORT_SURVEY, "the survey again"), SURVEY,
                    "the survey again", separator=False)
        alert = self.dialog(self.project_window(), "the alert of known cases", 60)
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "import6.png"))
        self.x.focus(alert)
        self.x.key("Return")
        self.no_dialog(None, "the alert of known cases", 30)
        self.expect("the documents after the second survey",
                    self.unchanged("the second survey")["documents"], CASES)
        fap.log("the survey's second import finds every case known")

    def cancel_long_survey(self):
        write_csv(os.path.join(self.files, LONG_SURVEY), survey_rows(LONG_CASES))
        self.sandbox.chown_tree(self.files)
        self.choose(self.open_import(ITEM_IMPORT_SURVEY, "the long survey"), LONG_SURVEY,
                    "the long survey")
        window = self.progress("the long survey")
        # The converter's run first, then the cases. The whole run takes only a couple of seconds
        # on an idle machine, so Cancel comes as soon as the window is caught, before the
        # screenshot: in the converter's run or among the first cases (both cancel; the middle
        # case is the unit tests' cancel).
        x, y, width, height = self.x.geometry(window)
        self.x.click(x + width - 60, y + height - 34)
        self.x.screenshot(os.path.join(self.out, "import7.png"))
        self.no_dialog(None, "the progress of the cancelled survey", 60)
        found = self.unchanged("the cancelled survey")
        self.expect("the documents after the cancel", found["documents"], CASES)
        self.expect("the codings after the cancel", found["codings"], CASES * len(QUESTIONS))
        fap.log("Cancel leaves the project as it was")

    def import_codebook(self):
        shutil.copy(FIXTURE, os.path.join(self.files, CODEBOOK))
        self.sandbox.chown_tree(self.files)
        self.choose(self.open_import(ITEM_IMPORT_CODEBOOK, "the code book"), CODEBOOK,
                    "the code book", separator=False)
        self.edited("importing the code book")
        # Its identifiers are no GUIDs: the report of the replaced ones comes up.
        report = self.dialog(self.project_window(), "the code book's report", 60)
        time.sleep(1)
        self.close_report(report, "the code book's report")
        found = self.checked_save()
        nested = [c for c in found["codes"] if "::" in c]
        self.expect("the saved codes of the code book",
                    len(found["codes"]) - len(QUESTIONS), CODEBOOK_CODES)
        if not nested or None in found["colours"] or len(found["colours"]) < 2:
            raise fap.Failure(f"the code book's nested codes and colours: {nested}, "
                              f"{found['colours']}")
        self.click_in(EXPLORER_CODES)
        time.sleep(2)
        self.x.screenshot(os.path.join(self.out, "import8.png"))
        self.click_in(EXPLORER_CODES)
        fap.log(f"the code book is imported: {len(nested)} nested codes")

    def import_transcript(self):
        write_wav(os.path.join(self.files, RECORDING))
        with open(os.path.join(self.files, TRANSCRIPT), "w", encoding="utf-8") as f:
            f.write("[00:00:01] Hello, and welcome.\n[00:00:03] Thank you.\n")
        self.sandbox.chown_tree(self.files)
        self.import_files([RECORDING])
        self.imported("the recording")
        self.expect("the documents with the recording", self.checked_save()["documents"],
                    CASES + 1)
        time.sleep(2)
        self.choose(self.open_import(None, "the transcript", ITEM_IMPORT_TRANSCRIPT), TRANSCRIPT,
                    "the transcript", separator=False)
        self.edited("importing the transcript")
        self.no_dialog(None, "the progress of importing the transcript", 60)
        found = self.checked_save()
        self.expect("the saved synchro lists", found["synchro lists"], 1)
        self.expect("the saved synchro entries", found["synchro entries"], 2)
        time.sleep(2)
        self.x.screenshot(os.path.join(self.out, "import9.png"))
        fap.log("the transcript is imported")

    def undo_imports(self):
        self.undo("the transcript")
        found = self.checked_save()
        self.expect("the synchro lists after Undo", found["synchro lists"], 0)
        self.expect("the documents after undoing the transcript", found["documents"], CASES + 1)
        self.undo("the recording")
        self.expect("the documents after undoing the recording",
                    self.checked_save()["documents"], CASES)
        self.undo("the code book")
        self.expect("the codes after undoing the code book", self.checked_save()["codes"],
                    sorted(QUESTIONS))
        self.undo("the survey")
        found = self.checked_save()
        self.expect("the documents after undoing the survey", found["documents"], 0)
        self.expect("the codes after undoing the survey", found["codes"], [])
        self.expect("the document groups after undoing the survey", found["document groups"], [])
        fap.log("Undo takes every import back")


def drive(path):
    path.step1()
    path.import_code_list()
    path.import_survey()
    path.cancel_long_survey()
    path.import_codebook()
    path.import_transcript()
    path.undo_imports()


def main(argv):
    return fap.run_path(__file__, "DataImportPath", argv, DataImportPath, drive,
                        tools=("soffice",))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
