#!/usr/bin/env python3
"""The mixed study's data: what a researcher brings from other programs into the project the
import run kept ("Mixed study" after its codings), and what the project gives back to them, in
the real executable on a virtual X server.

    study_data_path.py <Tavrel executable> <folder for screenshots and logs> [data | exports]

The run "data" goes on from the project the import run of study_path.py kept
(`study_path.resume`) and keeps its own account in turn (study-data-project/) for the run
"exports".

The run "data":
- File > Import Transcript… beside the recording "Recording.wav": a focus-group transcript with
  time marks becomes a text document with one synchro entry a mark (data1-transcript.png);
- Tools > Code Focus Groups… codes the transcript by speaker: one code a speaker, each on the
  speaker's turns (data2-wizard.png, data2-speakers.png, data2-summary.png);
- File > Import Data > Import a Survey…, twice: respondents 1 to 100 as CSV, 101 to 200 as XLSX
  (written by the headless office), an open answer and a closed one each, two attributes: 200
  documents, each answer coded with its question, the attributes' document groups counting both
  files' respondents (data3-survey.png);
- the new code "Bus" and Tools > Auto Coding… of the word "bus" in every document, extended to
  its sentence: the open answers that name the bus, and nothing else, coded "Bus"
  (data4-window.png, data4-auto.png);
- File > Import Data > Import from Reference Manager…: 20 references of a reference manager's
  XML export become 20 documents named by author, year and title, in the group of their
  publication type (data5-settings.png, data5-report.png, data5-references.png);
- File > Import Data > Import a Codebook…: the REFI-QDA code book of tests/fixtures/refi-qda, its
  44 codes beside the project's own (data6-report.png, data6-codebook.png).
Each step is checked in the saved store, opened read only, which passes PRAGMA integrity_check
after every save; what the import run made stays as it was.

The run "exports", on the project the run "data" left:
- File > Export > Export Codebook…: the QDC is valid against Codebook.xsd (xmllint) and names
  the project's codes (stepdx-codebook.png);
- File > Export > Export SPSS…: the sheet (data13-spss-sheet.png), its save panel
  (data13-spss-panel.png); `pspp -b` runs the syntax with "LIST." after it without an error;
- Tools > Quotation Manager, Actions > Export as Spreadsheet (data13-manager.png,
  data13-actions.png, data13-list-panel.png): the workbook read back holds the store's
  quotations, each with its document and codes;
- Reports > Quotations by Code… (data13-report.png), Save… as DOCX (data13-report-panel.png):
  the document's text holds every code that codes something and every coded passage;
- a new project "Codebook check" and the exported code book imported into it: the same codes
  (data13-codebook-again.png).
The exports change nothing in the store.

Exit status 0 passes, 77 skips (a tool or an unprivileged user is missing), anything else fails
with the step that failed.
"""

import os
import re
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402
import study_path as sp  # noqa: E402
from coding_tools_path import (ALL_DOCUMENTS, CODE_ALL, CODE_POPUP, EXTENSION_POPUP,  # noqa: E402
                               ITEM_AUTO_CODING, ITEM_FOCUS_GROUPS, ITEM_NEW_CODES, MENU_PROJECT,
                               MENU_TOOLS, WINDOW_PLACE, CodingToolsPath, coding_counts,
                               passages)
from data_import_path import (FIXTURE as CODEBOOK_FIXTURE, CODEBOOK, CODEBOOK_CODES,  # noqa: E402
                              ITEM_IMPORT_CODEBOOK, ITEM_IMPORT_DATA, ITEM_IMPORT_SURVEY,
                              ITEM_IMPORT_TRANSCRIPT,
                              DataImportPath, store_check, write_csv, write_xlsx)
from data_export_path import DataExportPath, xlsx_rows  # noqa: E402

# The importers' converter runs and the office's XLSX on a loaded machine: the run stops and
# cleans up before CTest's timeout (420 s) kills it.
fap.HARD_LIMIT = 390
fap.DEADLINE = time.monotonic() + 380

ITEM_IMPORT_REFERENCES = (475, 273)
# The Export submenu's Export Codebook… and Export SPSS… (22 pixels below Export Code List…
# and Export Statistical Data…).
ITEM_EXPORT_CODEBOOK = (450, 346)
ITEM_EXPORT_SPSS = (450, 390)
ITEM_QUOTATION_MANAGER = (250, 51)
CHECK_PROJECT = "Codebook check"
# The Format pull-down of the report's save panel.
REPORT_FORMAT = (338, 358)
MENU_REPORTS = (255, 8)
ITEM_QUOTATIONS_BY_CODE = (330, 99)
# The quotation manager's Actions pull-down, on the screen where the manager opens.
MANAGER_ACTIONS = (688, 35)
CODEBOOK_XSD = os.path.join(os.path.dirname(CODEBOOK_FIXTURE), "Codebook.xsd")
# The recording's tab, the last of the editors' four.
RECORDING_TAB = (862, 89)
TRANSCRIPT = "Focus group.txt"
TURNS = [
    ("00:00:05", "Moderator", "Welcome, everyone. What does care at the clinic mean to you?"),
    ("00:01:10", "Ana", "Care means the nurses know my name."),
    ("00:02:30", "Ben", "Care is time, and the doctors never have enough of it."),
    ("00:04:00", "Moderator", "And where does trust come from?"),
    ("00:05:20", "Ana", "Trust comes when the same nurse comes back the next day."),
]
SPEAKERS = {"Moderator": 2, "Ana": 2, "Ben": 1}
SURVEY_CSV = "clinic survey 1.csv"
SURVEY_XLSX = "clinic survey 2.xlsx"
RESPONDENTS = 200
QUESTIONS = ["How do you get to the clinic?", "Are you satisfied with the care?"]
WAYS = ["We take the bus and walk the last street", "On foot, it is close",
        "By car with my son", "My neighbour drives me"]
# A case is known by its row and its answers: respondents of the two files in the same row answer
# differently (their trip's minutes).
WORD = "bus"
CODE = "Bus"
REFERENCES = "library.xml"
# Where the data run keeps its account for the exports run (CTest's fixture "StudyData").
KEPT = "study-data-project"
REFERENCE_COUNT = 20


def respondent(n):
    """The row of respondent `n`: its name, its two attributes, an open and a closed answer."""
    return [f"Respondent {n:03d}", "North" if n % 2 else "South", f"{20 + 10 * (n % 5)}s",
            f"{WAYS[n % len(WAYS)]}, {10 + n // 4} minutes.", "Yes" if n % 3 else "No"]


def survey(first, last):
    return [["#name", "!Region", "!Age"] + QUESTIONS] + [respondent(n)
                                                          for n in range(first, last + 1)]


def transcript_text():
    return "".join(f"[{mark}] {speaker}: {text}\n" for mark, speaker, text in TURNS)


def reference_xml(count):
    """A reference manager's XML export of `count` journal articles."""
    def escape(text):
        return text.replace("&", "&amp;").replace("<", "&lt;")
    records = []
    for n in range(1, count + 1):
        records.append(
            "<record><database name=\"Care.enl\">Care.enl</database>"
            "<source-app name=\"Manager\">Manager</source-app>"
            "<ref-type name=\"Journal Article\">17</ref-type>"
            f"<contributors><authors><author>Author{n:02d}, Kim</author>"
            "<author>Second, Lee</author></authors></contributors>"
            f"<titles><title>{escape(f'Care & trust in clinics, part {n}')}</title></titles>"
            "<periodical><full-title>Journal of Care</full-title></periodical>"
            f"<keywords><keyword>{'trust' if n % 2 else 'care'}</keyword></keywords>"
            f"<dates><year>{2000 + n % 4}</year></dates>"
            f"<abstract>Study {n} of how patients come to rely on their nurses.</abstract>"
            "</record>")
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xml><records>\n"
            + "\n".join(records) + "\n</records></xml>\n")


class StudyDataPath(sp.StudyPath):
    # The data imports' open panels and separator alerts (data_import_path.py).
    open_import = DataImportPath.open_import
    choose_file = DataImportPath.choose
    progress = DataImportPath.progress

    close_report = DataImportPath.close_report
    # The coding tools' menus and windows (coding_tools_path.py).
    click_at = CodingToolsPath.click_at
    open_menu = CodingToolsPath.open_menu

    def saved(self):
        """File > Save; the saved store, which passes its integrity check."""
        found = self.save()
        found.update(store_check(self.store()))
        return found

    def shot_of(self, name):
        self.x.screenshot(os.path.join(self.out, f"data{name}.png"))

    def write(self, name, text):
        with open(os.path.join(self.files, name), "w", encoding="utf-8") as f:
            f.write(text)
        self.sandbox.chown_tree(self.files)

    def kept_unchanged(self, found):
        """What the import run made is still there: its documents and the five quotations
        coded "Trust" at their places."""
        documents = dict(self.documents())
        for name, kind in sp.EXPECTED_DOCUMENTS:
            if documents.get(name) != kind:
                raise fap.Failure(f"the import run's document {name!r} is gone or changed")
        trust = [q for q in sp.normal(self.quotations()) if "Trust" in q[4].split(",")]
        self.expect("the import run's quotations", trust, self.places)

    # The transcript beside the recording, the active document of the kept project.
    def transcript(self):
        self.write(TRANSCRIPT, transcript_text())
        before = self.saved()
        self.click_in(RECORDING_TAB)
        time.sleep(1)
        self.choose_file(self.open_import(None, "the transcript", ITEM_IMPORT_TRANSCRIPT),
                         TRANSCRIPT, "the transcript", separator=False)
        self.edited("importing the transcript")
        self.no_dialog(None, "the progress of importing the transcript", 60)
        time.sleep(2)
        self.shot_of("1-transcript")
        found = self.saved()
        self.expect("the documents after the transcript", found["documents"],
                    before["documents"] + 1)
        self.expect("the synchro lists", found["synchro lists"], 1)
        self.expect("the synchro entries", found["synchro entries"], len(TURNS))
        self.expect("the transcript's document", fap.query(
            self.store(), "SELECT a_rendererType FROM T_Document WHERE a_name = ?",
            (TRANSCRIPT,)), [("VKTRendererTypeText",)])
        fap.log("the transcript is imported beside the recording")

    def focus_groups(self):
        self.open_menu(MENU_TOOLS, ITEM_FOCUS_GROUPS)
        wizard = self.x.window("^Focus Group Coding$", 30)
        time.sleep(1.5)
        self.shot_of("2-wizard")
        self.x.focus(wizard)
        self.x.key("Return")
        time.sleep(2)
        self.shot_of("2-speakers")
        self.x.focus(wizard)
        self.x.key("Return")
        time.sleep(2.5)
        self.shot_of("2-summary")
        self.x.focus(wizard)
        self.x.key("Return")
        self.x.gone("^Focus Group Coding$", 20)
        self.saved()
        store = self.store()
        counts = coding_counts(store)
        self.expect("the speakers' codes", {s: counts.get(s) for s in SPEAKERS}, SPEAKERS)
        for speaker, mark_text in ((s, t) for _, s, t in TURNS):
            if not any(mark_text in p for p in passages(store, speaker)):
                raise fap.Failure(f"{speaker}'s turn {mark_text!r} is not coded with the speaker")
        fap.log("the focus group is coded by speaker")

    def survey(self):
        write_csv(os.path.join(self.files, SURVEY_CSV), survey(1, RESPONDENTS // 2))
        write_xlsx(self.files, SURVEY_XLSX, survey(RESPONDENTS // 2 + 1, RESPONDENTS))
        self.sandbox.chown_tree(self.files)
        before = self.saved()
        for name, separator in ((SURVEY_CSV, True), (SURVEY_XLSX, False)):
            self.choose_file(self.open_import(ITEM_IMPORT_SURVEY, f"the survey {name}"), name,
                             f"the survey {name}", separator=separator)
            self.edited(f"importing the survey {name}")
            self.no_dialog(None, f"the progress of importing the survey {name}", 90)
        time.sleep(2)
        self.shot_of("3-survey")
        found = self.saved()
        self.expect("the documents after the surveys", found["documents"],
                    before["documents"] + RESPONDENTS)
        counts = coding_counts(self.store())
        self.expect("the surveys' questions as codes", {q: counts.get(q) for q in QUESTIONS},
                    {q: RESPONDENTS for q in QUESTIONS})
        groups = dict(found["document groups"])
        expected = {"Region: North": RESPONDENTS // 2, "Region: South": RESPONDENTS // 2}
        for n in range(1, RESPONDENTS + 1):
            age = f"Age: {respondent(n)[2]}"
            expected[age] = expected.get(age, 0) + 1
        self.expect("the attributes' document groups", {g: groups.get(g) for g in expected},
                    expected)
        closed = passages(self.store(), QUESTIONS[1])
        self.expect("the closed answers", sorted(set(closed)), ["No", "Yes"])
        fap.log("the two survey files are imported: 200 respondents")

    def auto_coding(self):
        self.open_menu(MENU_PROJECT, ITEM_NEW_CODES)
        time.sleep(1.5)
        self.x.type(CODE)
        self.x.key("Return")
        time.sleep(1.5)
        self.saved()
        self.expect("the new code", coding_counts(self.store()).get(CODE), 0)
        self.open_menu(MENU_TOOLS, ITEM_AUTO_CODING)
        window = self.x.window("^Auto Coding$", 30)
        self.x.run("windowmove", str(window), str(WINDOW_PLACE[0]), str(WINDOW_PLACE[1]))
        time.sleep(1.5)
        self.x.focus(window)
        self.x.type(WORD)
        self.click_at(window, ALL_DOCUMENTS)
        # Extended to the sentence (the pop-up's third item); the code found by its name in the
        # pop-up's list.
        self.click_at(window, EXTENSION_POPUP)
        time.sleep(0.6)
        self.x.key("Down", "Down", "Return")
        time.sleep(0.5)
        self.click_at(window, CODE_POPUP)
        time.sleep(0.6)
        self.x.type(CODE)
        self.x.key("Return")
        time.sleep(0.8)
        self.shot_of("4-window")
        self.click_at(window, CODE_ALL)
        time.sleep(3)
        self.shot_of("4-auto")
        self.saved()
        store = self.store()
        coded = passages(store, CODE)
        expected = sorted(f"{r[3]}" for r in (respondent(n) for n in range(1, RESPONDENTS + 1))
                          if WORD in r[3].lower())
        self.expect("the answers coded by the auto coding", coded, expected)
        # Each passage is an answer to the open question, in its respondent's document.
        documents = fap.query(store, """
            SELECT d.a_name, q.a_truncatedTextContent FROM T_Quotation q
            JOIN T_Layer l ON l.pk = q.r_layer JOIN T_Document d ON d.pk = l.r_document
            JOIN T_TagQuotationLink c ON c.r_target = q.pk JOIN T_Tag t ON t.pk = c.r_source
            WHERE t.a_name = ? ORDER BY d.a_name""", (CODE,))
        for name, text in documents:
            n = int(name.split()[-1])
            if text != respondent(n)[3]:
                raise fap.Failure(f"{name}'s passage coded {CODE!r}: {text!r}")
        self.close_window("^Auto Coding$")
        fap.log(f"the auto coding coded {len(coded)} answers with {CODE!r}")

    def references(self):
        self.write(REFERENCES, reference_xml(REFERENCE_COUNT))
        before = self.saved()
        window = self.project_window()
        self.menu(fap.MENU_FILE, ITEM_IMPORT_DATA)
        time.sleep(1.0)
        self.click_in(ITEM_IMPORT_REFERENCES)
        sheet = self.dialog(window, "the reference manager's settings", 15)
        time.sleep(1)
        self.shot_of("5-settings")
        # Its Import button, in the sheet's bottom right corner.
        x, y, width, height = self.x.geometry(sheet)
        self.x.click(x + width - 50, y + height - 20)
        panel = fap.wait_for("the open panel of the references",
                             lambda: [w for w in self.others() if w != sheet], 20)[0]
        self.choose_file(panel, REFERENCES, "the references", separator=False)
        self.edited("importing the references")
        # The records name no files: the report lists them, each made from its title and
        # abstract.
        report = self.x.window("^Reference manager data imported with warnings", 90)
        time.sleep(1)
        self.shot_of("5-report")
        self.close_report(report, "the references' report")
        time.sleep(1)
        self.shot_of("5-references")
        found = self.saved()
        self.expect("the documents after the references", found["documents"],
                    before["documents"] + REFERENCE_COUNT)
        # Named by their first author, year and title, grouped by their publication type.
        made = sorted(r[0].replace("\u2013", "-") for r in fap.query(
            self.store(), "SELECT a_name FROM T_Document WHERE a_name LIKE 'Author%'"))
        self.expect("the references' documents", made, sorted(
            f"Author{n:02d}, Kim ({2000 + n % 4}) - Care & trust in clinics, part {n}"
            for n in range(1, REFERENCE_COUNT + 1)))
        groups = dict(found["document groups"])
        fap.log(f"the document groups: {sorted(groups)}")
        if REFERENCE_COUNT not in groups.values():
            raise fap.Failure(f"no group of the 20 references' publication type: {groups}")

    def codebook(self):
        shutil.copy(CODEBOOK_FIXTURE, os.path.join(self.files, CODEBOOK))
        self.sandbox.chown_tree(self.files)
        before = self.saved()
        self.choose_file(self.open_import(ITEM_IMPORT_CODEBOOK, "the code book"), CODEBOOK,
                         "the code book", separator=False)
        self.edited("importing the code book")
        # Its identifiers are no GUIDs: the report of the replaced ones comes up.
        report = self.dialog(self.project_window(), "the code book's report", 60)
        time.sleep(1)
        self.shot_of("6-report")
        self.close_report(report, "the code book's report")
        self.click_in(fap.CODES_TAB)
        time.sleep(2)
        self.shot_of("6-codebook")
        found = self.saved()
        added = sorted(set(found["codes"]) - set(before["codes"]))
        self.expect("the code book's codes", len(added), CODEBOOK_CODES)
        self.expect("the project's own codes beside them", sorted(set(found["codes"]) - set(added)),
                    before["codes"])
        self.expect("the codings beside the code book", found["codings"], before["codings"])
        self.kept_unchanged(found)
        fap.log(f"the code book is imported: {len(added)} codes beside {len(before['codes'])}")
        self.made = {key: found[key] for key in fap.contents(self.store())}

    def drive_data(self):
        sp.resume(self)
        self.transcript()
        self.focus_groups()
        self.survey()
        self.auto_coding()
        self.references()
        self.codebook()
        # The account as the steps left it, for the exports.
        self.keep(KEPT)


class StudyExportsPath(StudyDataPath):
    # The exports' save panels and the files they write (data_export_path.py).
    export = DataExportPath.export
    exported = DataExportPath.exported
    existing = DataExportPath.existing

    def export_codebook(self):
        made = self.saved()
        qdc = self.export(ITEM_EXPORT_CODEBOOK, "Export Codebook", "codebook", ".qdc")
        checked = subprocess.run(["xmllint", "--noout", "--nonet", "--schema", CODEBOOK_XSD, qdc],
                                 capture_output=True, timeout=60)
        if checked.returncode != 0:
            raise fap.Failure(f"{qdc} is not valid against Codebook.xsd: "
                              f"{checked.stderr.decode()[:400]}")
        root = ElementTree.parse(qdc).getroot()
        # A nested code stands for "Parent::Child" in the project.
        named = []

        def walk(element, parent):
            for child in element:
                name = parent
                if child.tag.endswith("}Code"):
                    name = f"{parent}::{child.get('name')}" if parent else child.get("name")
                    named.append(name)
                walk(child, name)
        walk(root, "")
        named.sort()
        self.expect("the codes of the exported code book", named, made["codes"])
        self.codebook_file = qdc
        self.made_codes = made["codes"]
        fap.log(f"the code book {os.path.basename(qdc)} is valid and holds the project's codes")
        return qdc

    def export_spss(self):
        made = self.saved()
        before = self.existing()
        self.menu(fap.MENU_FILE, fap.ITEM_EXPORT)
        time.sleep(0.7)
        self.click_in(ITEM_EXPORT_SPSS)
        sheet = self.dialog(self.project_window(), "the SPSS sheet")
        time.sleep(1)
        self.shot_of("13-spss-sheet")
        self.x.focus(sheet)
        self.x.key("Return")
        panel = fap.wait_for("the save panel of the SPSS syntax",
                             lambda: [w for w in self.others() if w != sheet], 20)[0]
        time.sleep(1)
        self.shot_of("13-spss-panel")
        self.x.focus(panel)
        self.x.key("Return")
        syntax = fap.wait_for("the SPSS syntax", self.exported(".sps", before), 60)
        self.no_dialog(self.project_window(), "the SPSS export to end", 60)
        time.sleep(0.5)
        refused = os.path.join(self.out, "refused.sps")
        if os.path.exists(refused):  # an earlier run's
            os.remove(refused)
        work = os.path.join(self.sandbox.root, "pspp")
        os.makedirs(work, exist_ok=True)
        listed = os.path.join(work, "listed.sps")
        with open(syntax, encoding="utf-8") as f, open(listed, "w", encoding="utf-8") as g:
            g.write(f.read() + "\nLIST.\n")
        ran = subprocess.run(["pspp", "-b", listed], capture_output=True, timeout=120, cwd=work)
        output = (ran.stdout + ran.stderr).decode(errors="replace")
        if ran.returncode != 0 or "error:" in output:
            shutil.copy(syntax, refused)
            errors = [line for line in output.splitlines() if "error" in line.lower()]
            raise fap.Failure(f"pspp does not run {syntax} (status {ran.returncode}, kept as "
                              f"refused.sps): {errors[:8]}")
        fap.log(f"pspp runs {os.path.basename(syntax)}: {len(output.splitlines())} lines listed")
        self.expect("the store after the SPSS export", fap.contents(self.store()),
                    {k: made[k] for k in fap.contents(self.store())})
        return syntax, output

    def export_quotations(self):
        self.open_menu(MENU_TOOLS, ITEM_QUOTATION_MANAGER)
        manager = self.x.window("Quotation Manager$", 30)
        time.sleep(2)
        self.shot_of("13-manager")
        before = self.existing()
        # Its Actions pull-down, then its first item, Export as Spreadsheet.
        self.x.click(*MANAGER_ACTIONS)
        time.sleep(0.8)
        self.shot_of("13-actions")
        self.x.click(MANAGER_ACTIONS[0] + 40, MANAGER_ACTIONS[1] + 26)
        panel = fap.wait_for("the save panel of the quotation list",
                             lambda: [w for w in self.others() if w != manager], 20)[0]
        time.sleep(1)
        self.shot_of("13-list-panel")
        self.x.focus(panel)
        self.x.key("Return")
        sheet = fap.wait_for("the quotation list's workbook", self.exported(".xlsx", before), 60)
        time.sleep(1)
        rows = xlsx_rows(sheet)
        fap.log(f"the quotation list: {rows[:3]}")
        header = rows[0]
        def codes(text):
            return ",".join(sorted(c.strip() for c in re.split(r"[,\n]", text) if c.strip()))
        listed = sorted((row[header.index("Document")], codes(row[header.index("Codes")]))
                        for row in rows[1:] if any(row))
        stored = sorted((document, codes(names))
                        for document, _, _, _, names in self.quotations())
        self.expect("the quotation list's rows (document, codes)", listed, stored)
        self.close_window("Quotation Manager$")
        fap.log(f"the quotation list {os.path.basename(sheet)} holds the {len(listed)} quotations")

    def export_report(self):
        """Reports > Quotations by Code…: the report shows the codes with their quotations;
        Save… writes it as DOCX, whose text holds every code and coded passage."""
        made = self.saved()
        self.menu(MENU_REPORTS, ITEM_QUOTATIONS_BY_CODE)
        sheet = self.dialog(self.project_window(), "the report's options", 30)
        time.sleep(4)
        self.shot_of("13-report")
        before = self.existing()
        # Save…, in the sheet's bottom right corner, enabled once the report is shown.
        x, y, width, height = self.x.geometry(sheet)
        for attempt in range(4):
            self.x.click(x + width - 51, y + height - 21)
            try:
                panel = fap.wait_for("the save panel of the report",
                                     lambda: [w for w in self.others() if w != sheet], 10)[0]
                break
            except fap.Failure:
                if attempt == 3:
                    raise
        time.sleep(1)
        # Its Format pull-down offers DOC first, DOCX second.
        x, y, _, _ = self.x.geometry(panel)
        self.x.click(x + REPORT_FORMAT[0], y + REPORT_FORMAT[1])
        time.sleep(0.8)
        self.x.key("Down", "Return")
        time.sleep(0.8)
        self.shot_of("13-report-panel")
        self.x.focus(panel)
        self.x.key("Return")
        # The file the panel named, not the converter's work files on the way to it.
        document = fap.wait_for("the report's DOCX", self.exported(
            f"{fap.PROJECT} - Quotations by Code.docx", before), 120)
        self.no_dialog(self.project_window(), "the report's sheet to end", 60)
        time.sleep(0.5)
        with zipfile.ZipFile(document) as archive:
            body = archive.read("word/document.xml").decode("utf-8")
        text = "".join(re.findall(r"<w:t(?: [^>]*)?>([^<]*)</w:t>", body))
        text = (text.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">")
                .replace("&quot;", '"').replace("&apos;", "'"))
        coded = fap.query(self.store(), """
            SELECT DISTINCT q.a_truncatedTextContent FROM T_Quotation q
            JOIN T_TagQuotationLink c ON c.r_target = q.pk
            WHERE q.a_truncatedTextContent <> ''""")
        missing = [name for name in made["codes"] if name not in text
                   and coding_counts(self.store()).get(name)]
        missing += [passage for passage, in coded if passage not in text]
        if missing:
            raise fap.Failure(f"the report's DOCX lacks {missing[:5]} ({len(missing)} in all)")
        fap.log(f"the report {os.path.basename(document)} holds the {len(coded)} coded passages")
        self.expect("the store after the report", fap.contents(self.store()),
                    {k: made[k] for k in fap.contents(self.store())})
        return document

    def reimport_codebook(self):
        """The exported code book into a new project: the same codes."""
        own = self.store()
        self.x.focus(self.project_window())
        self.x.key("ctrl+n")
        dialog = self.x.window("^New Project$", 30)
        self.x.focus(dialog)
        # A dialog just mapped takes keys once its name field has the focus: on a loaded machine
        # that is a moment after the window shows.
        time.sleep(0.5)
        self.x.type(CHECK_PROJECT)
        self.x.key("Return")
        titles = (fap.PROJECT, CHECK_PROJECT)
        fap.PROJECT = CHECK_PROJECT
        try:
            window = self.project_window()
            time.sleep(2)

            def others():
                return [w for w, name in self.x.visible()
                        if not re.match(f"^({'|'.join(map(re.escape, titles))})"
                                        "( \u2014 Edited)?$", name)]
            for _ in range(3):
                self.menu_in(window, ITEM_IMPORT_DATA, ITEM_IMPORT_CODEBOOK)
                try:
                    panel = fap.wait_for("the code book's open panel", others, 10)[0]
                    break
                except fap.Failure:
                    self.x.key("Escape", "Escape")
            else:
                raise fap.Failure("the code book's open panel did not open in the new project")
            self.x.focus(panel)
            time.sleep(0.5)
            self.x.type(f'"{self.codebook_file}"')
            self.x.key("Return")
            self.x.window(f"^{re.escape(CHECK_PROJECT)} \u2014 Edited$", 60)
            time.sleep(2)
            for leftover in others():
                self.x.focus(leftover)
                self.x.key("Escape")
            self.click_in(fap.CODES_TAB)
            time.sleep(1.5)
            self.shot_of("13-codebook-again")
            self.x.focus(self.project_window())
            self.x.key("ctrl+s")
            self.x.window(f"^{re.escape(CHECK_PROJECT)}$", 30)
        finally:
            fap.PROJECT = titles[0]
        root = os.path.dirname(os.path.dirname(own))
        stores = [os.path.join(root, name, "Project.sqlite") for name in sorted(os.listdir(root))
                  if not name.endswith(" Working Copy")]
        other = [store for store in stores if os.path.isfile(store) and store != own]
        if len(other) != 1:
            raise fap.Failure(f"the new project's store: {other}")
        codes = sorted(r[0] for r in fap.query(other[0], "SELECT a_name FROM T_Tag"))
        self.expect("the codes of the code book imported again", codes, self.made_codes)
        fap.log(f"the code book imported into a new project gives the same {len(codes)} codes")

    def menu_in(self, window, item, subitem):
        self.x.focus(window)
        time.sleep(0.5)
        self.click_in(fap.MENU_FILE)
        time.sleep(0.8)
        self.click_in(item)
        time.sleep(1.0)
        self.click_in(subitem)


def make_path(executable, out, run="data"):
    # Only the exports run drives pspp: without it that run alone is skipped.
    if run == "exports" and not shutil.which("pspp"):
        raise fap.SkipRun("pspp is missing (scripts/install-deps)")
    path = (StudyDataPath if run == "data" else StudyExportsPath)(executable, out)
    path.run = run
    return path


def drive(path):
    if path.run == "data":
        path.drive_data()
    else:
        sp.resume(path, KEPT)
        path.export_codebook()
        path.export_spss()
        path.export_quotations()
        path.export_report()
        path.reimport_codebook()


def main(argv):
    return fap.run_path(__file__, "StudyPath", argv, make_path, drive,
                        tools=("soffice", "xmllint"), words=("data", "exports"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
