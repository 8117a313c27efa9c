#!/usr/bin/env python3
"""The first session's project given back as a code book, SPSS syntax and reports, in the real
executable on a virtual X server.

    reports_path.py <Tavrel executable> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. After the first session's codings (its steps 1 to 5: Coping and Family on
four quotations of the interview, saved):
- File > Export > Export Codebook…: the save panel proposes "Interview study - Codebook"
  (stepdx-codebook.png), Return writes the QDC, valid against Codebook.xsd (xmllint) with the
  project's codes;
- File > Export > Export SPSS…: the sheet (reports-spss-sheet.png), Export, its save panel
  (reports-spss-panel.png), Return: `pspp -b` runs the syntax with "LIST." after it without an
  error and lists one case a quotation;
- Reports > Quotations by Code…: the sheet previews the codes with their quotations
  (reports-report.png); Save… as DOCX (reports-report-panel.png): python-docx reads the document
  back, its text holds both codes and every coded passage;
- Reports > Code Cloud…: the preview window shows the codes with the stylesheet's picture
  (reports-cloud.png); Save… (reports-cloud-panel.png) writes the page with its images/ and
  styles/ folders beside it, every file the page names among them;
- a new project "Codebook check" and the exported code book imported into it: the same codes
  (reports-codebook-again.png).
The exports change nothing in the store. Exit status 0 passes, 77 skips, anything else fails
with the step that failed.
"""

import os
import re
import subprocess
import sys
import time
from html.parser import HTMLParser

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402
from data_export_path import DataExportPath  # noqa: E402
from study_data_path import (ITEM_EXPORT_CODEBOOK, StudyDataPath,  # noqa: E402
                             StudyExportsPath)
import study_path as sp  # noqa: E402

# The first session's project (the study's scripts, imported for their steps, name their own).
fap.PROJECT = "Interview study"
# The codings, the converter's DOCX and a second project on a loaded machine: the run stops and
# cleans up before CTest's timeout (330 s) kills it.
fap.HARD_LIMIT = 310
fap.DEADLINE = time.monotonic() + 300

MENU_REPORTS = (255, 8)
# The Reports menu's Code Cloud… (the first item after the fifth separator: 22 pixels an item,
# 4 a separator, measured on reports-menu.png).
ITEM_CODE_CLOUD = (330, 423)
# Python with python-docx, the system's (the tests' own interpreter may be another).
DOCX_PYTHON = "/usr/bin/python3"
READ_DOCX = """
import sys, docx
document = docx.Document(sys.argv[1])
texts = [p.text for p in document.paragraphs]
for table in document.tables:
    for row in table.rows:
        for cell in row.cells:
            texts.extend(p.text for p in cell.paragraphs)
sys.stdout.write("\\n".join(texts))
"""


class PageFiles(HTMLParser):
    """The local files a page names: pictures, style sheets and scripts."""

    def __init__(self):
        super().__init__()
        self.files = []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("src", "href") and value and not re.match(r"^[a-z]+:|#", value):
                self.files.append(value)


class ReportsPath(DataExportPath):
    # The study's exports, on this project (study_data_path.py).
    saved = StudyDataPath.saved
    store = sp.StudyPath.store
    export_spss = StudyExportsPath.export_spss
    export_report = StudyExportsPath.export_report
    reimport_codebook = StudyExportsPath.reimport_codebook
    menu_in = StudyExportsPath.menu_in

    def shot_of(self, name):
        # The study's names ("13-…") without its step number.
        self.x.screenshot(os.path.join(self.out, f"reports{re.sub(r'^[0-9]+', '', name)}.png"))

    def export_codebook(self):
        qdc = StudyExportsPath.export_codebook(self)
        self.expect("the code book's name", os.path.basename(qdc),
                    f"{fap.PROJECT} - Codebook.qdc")

    def spss(self):
        made = self.saved()
        syntax, output = self.export_spss()
        # LIST's table, titled "Data List": a rule, the variables' names, a rule, one row a
        # case, a rule (a table too wide for the page goes on below with the same rows).
        lines = output.splitlines()
        title = next((i for i, line in enumerate(lines) if line.strip() == "Data List"), None)
        if title is None:
            raise fap.Failure(f"pspp lists no cases of {syntax}: {lines[-12:]}")
        cases = []
        for line in lines[title + 4:]:
            if not line.startswith("|"):
                break
            cases.append(line)
        self.expect("the cases pspp lists", len(cases), made["quotations"])
        fap.log(f"pspp lists {len(cases)} cases, one a quotation")

    def report(self):
        document = self.export_report()
        read = subprocess.run([DOCX_PYTHON, "-c", READ_DOCX, document], capture_output=True,
                              timeout=60)
        if read.returncode != 0:
            raise fap.Failure(f"python-docx does not read {document}: "
                              f"{read.stderr.decode(errors='replace')[-400:]}")
        text = read.stdout.decode("utf-8")
        store = self.store()
        coded = [passage for passage, in fap.query(store, """
            SELECT DISTINCT q.a_truncatedTextContent FROM T_Quotation q
            JOIN T_TagQuotationLink c ON c.r_target = q.pk""")]
        missing = [name for name in fap.contents(store)["codes"] if name not in text]
        missing += [passage for passage in coded if passage not in text]
        if missing:
            raise fap.Failure(f"python-docx finds no {missing} in {document}")
        fap.log(f"python-docx reads {os.path.basename(document)}: both codes and the "
                f"{len(coded)} coded passages")

    def code_cloud(self):
        made = self.saved()
        self.menu(MENU_REPORTS, ITEM_CODE_CLOUD)
        preview = self.x.window("^Code Cloud$", 60)
        # The page and its picture load in the web view.
        time.sleep(4)
        self.shot_of("-cloud")
        before = self.existing()
        x, y, width, height = self.x.geometry(preview)
        # Save…, left of Close in the window's bottom right corner.
        for attempt in range(4):
            self.x.focus(preview)
            self.x.click(x + width - 130, y + height - 22)
            try:
                panel = fap.wait_for("the save panel of the code cloud",
                                     lambda: [w for w in self.others()
                                              if w != preview], 10)[0]
                break
            except fap.Failure:
                if attempt == 3:
                    raise
        time.sleep(1)
        self.shot_of("-cloud-panel")
        self.x.focus(panel)
        self.x.key("Return")
        page = fap.wait_for("the code cloud's page", self.exported(".html", before), 60)
        fap.wait_for("the save panel to close",
                     lambda: not [w for w in self.others() if w != preview], 30)
        time.sleep(0.5)
        beside = os.path.dirname(page)
        with open(page, encoding="utf-8") as f:
            html = f.read()
        for code in made["codes"]:
            if code not in html:
                raise fap.Failure(f"the code cloud's page does not name {code!r}")
        folders = {}
        for folder in ("images", "styles"):
            path = os.path.join(beside, folder)
            files = sorted(os.listdir(path)) if os.path.isdir(path) else []
            if not files:
                raise fap.Failure(f"no {folder}/ beside {page}: {sorted(os.listdir(beside))}")
            folders[folder] = files
        named = PageFiles()
        named.feed(html)
        absent = [name for name in named.files if not os.path.isfile(os.path.join(beside, name))]
        if not named.files or absent:
            raise fap.Failure(f"the page names {named.files}; not beside it: {absent}")
        self.close_window("^Code Cloud$")
        self.expect("the store after the code cloud", fap.contents(self.store()),
                    {k: made[k] for k in fap.contents(self.store())})
        fap.log(f"the code cloud {os.path.basename(page)} names {made['codes']}; beside it "
                f"{folders}; the page's files {named.files} are there")


def drive(path):
    for step in (1, 2, 3, 4, 5):
        getattr(path, f"step{step}")()
    path.export_codebook()
    path.spss()
    path.report()
    path.code_cloud()
    path.reimport_codebook()


def main(argv):
    return fap.run_path(__file__, "FirstAnalysisPathReports", argv,
                        lambda executable, out: ReportsPath(executable, out), drive,
                        tools=("xmllint", "pspp", "soffice"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
