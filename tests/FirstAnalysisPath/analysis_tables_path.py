#!/usr/bin/env python3
"""The analysis tables, driven in the real executable on a virtual X server.

    analysis_tables_path.py <Tavrel executable> <TablesProjectMaker> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py, margin_path.py): its own
display under `xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool
for the pointer and the keys. TablesProjectMaker makes the project "Table study" beforehand: two
texts, the codes Anger, Fear, Hope and Joy on overlapping passages and the code group Feelings.
Tools > Code Co-Occurrence Table: Anger and Fear checked as columns, Fear, Hope and Joy as rows
with the mouse (tables1-cooccurrence.png), the coefficients switched on in the options
(tables2-options.png), the cell of Anger and Hope chosen (tables3-cell.png) and the table exported
as a workbook whose counts and coefficients are the ones the passages give; Tools > Code-Document
Table: the four codes, the group and both documents checked (tables4-document.png), the
column-relative values switched on (tables5-document-options.png), a cell chosen
(tables6-document-cell.png) and the table exported with the counts, shares and totals the
passages give; Interview A's first words coded Hope in the project window, unsaved
(tables8-coded.png): both exported tables count the new quotation; saved, quit and started again,
both windows come back (tables7-restart.png), export the same workbooks (their checks and options
kept) and the store holds the maker's rows and the one coding. Exit status 0 passes, 77 skips,
anything else fails with the step that failed.
"""

import os
import re
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402
import margin_path as mp  # noqa: E402

PROJECT = "Table study"
MENU_TOOLS = (203, 8)
ITEM_TAG_DOCUMENT_TABLE = (278, 365)
ITEM_COOCCURRENCE_TABLE = (291, 387)
# In the co-occurrence window (at the screen's top left): the check boxes of the codes in the
# "Columns" and "Rows" lists, listed by name (Anger, Fear, Hope, Joy).
COLUMN_CHECKS = {"Anger": (15, 56), "Fear": (15, 74), "Hope": (15, 92), "Joy": (15, 110)}
ROW_CHECKS = {"Anger": (15, 370), "Fear": (15, 388), "Hope": (15, 406), "Joy": (15, 424)}
OPTIONS_BUTTON = (715, 662)
EXPORT_BUTTON = (913, 662)
SHOWS_COEFFICIENTS = (538, 566)
# In the code-document window: the four codes, the group Feelings and both documents.
DOCUMENT_CHECKS = [(15, 56), (15, 74), (15, 92), (15, 110), (172, 56), (12, 392), (12, 410)]
DOCUMENT_OPTIONS_BUTTON = (815, 702)
DOCUMENT_EXPORT_BUTTON = (1013, 702)
DOCUMENT_COLUMN_RELATIVE = (639, 554)
# In the project window's editor, Interview A's first words ("I felt anger"): over Anger's and
# Fear's first passage.
FIRST_WORDS = (269, 128, 342, 128)
# Interview A against Feelings, in rows of two lines.
DOCUMENT_CELL = (584, 228)
# The cell of Anger (column) and Hope (row).
CELL = (380, 100)


class TablesPath(mp.MarginPath):
    def shot(self, step):
        self.x.screenshot(os.path.join(self.out, f"tables{step}.png"))

    def project_window(self, timeout=60.0):
        return self.x.window(f"^{re.escape(PROJECT)}( \u2014 Edited)?$", timeout)

    def make_project(self):
        env = dict(self.sandbox.env, QT_QPA_PLATFORM="offscreen")
        result = subprocess.run(self.sandbox.drop + [self.maker], env=env, cwd=self.sandbox.home,
                                capture_output=True, text=True, timeout=60)
        if result.returncode != 0 or f"made {PROJECT}" not in result.stdout:
            raise fap.Failure(f"the project was not made ({result.returncode}): "
                              f"{result.stdout.strip()} {result.stderr.strip()[-2000:]}")
        fap.log(f"the project {PROJECT!r} is made")

    def click_at(self, window, point, button=1):
        x, y, _, _ = self.x.geometry(window)
        self.x.click(x + point[0], y + point[1], button)

    def open_tool(self, item, title):
        self.x.focus(self.project_window())
        self.click_in(MENU_TOOLS)
        time.sleep(0.8)
        self.shot("0-menu")
        self.click_in(item)
        window = self.x.window(title, 30)
        self.x.focus(window)
        time.sleep(1.5)
        fap.log(f"{title}: geometry {self.x.geometry(window)}")
        return window

    def explore(self):
        window = self.open_tool(ITEM_COOCCURRENCE_TABLE, "^Code Co-Occurrence Table")
        self.shot("1-cooccurrence-empty")
        for name in ("Anger", "Fear"):
            self.click_at(window, COLUMN_CHECKS[name])
            time.sleep(0.3)
        for name in ("Fear", "Hope", "Joy"):
            self.click_at(window, ROW_CHECKS[name])
            time.sleep(0.3)
        time.sleep(1.5)
        self.shot("1-cooccurrence")
        self.click_at(window, OPTIONS_BUTTON)
        time.sleep(1)
        self.shot("2-options")
        self.click_at(window, SHOWS_COEFFICIENTS)
        time.sleep(0.5)
        self.x.key("Escape")
        time.sleep(0.5)
        self.click_at(window, CELL)
        time.sleep(2)
        self.shot("3-cell")
        self.export_cooccurrence(window)
        self.x.run("windowmove", str(window), "600", "320")
        time.sleep(0.5)
        document = self.open_tool(ITEM_TAG_DOCUMENT_TABLE, "^Code-Document Table")
        self.shot("4-document-empty")
        for point in DOCUMENT_CHECKS:
            self.click_at(document, point)
            time.sleep(0.3)
        time.sleep(2)
        self.shot("4-document")
        self.click_at(document, DOCUMENT_OPTIONS_BUTTON)
        time.sleep(1)
        self.click_at(document, DOCUMENT_COLUMN_RELATIVE)
        time.sleep(0.5)
        self.shot("5-document-options")
        self.x.key("Escape")
        time.sleep(0.5)
        self.click_at(document, DOCUMENT_CELL)
        time.sleep(2)
        self.shot("6-document-cell")
        rows = self.export_table(document, DOCUMENT_EXPORT_BUTTON, "Statistics", 6)
        # Per document the quotations and their share of the document's column (Feelings
        # counts a quotation coded with both its codes once), then the row's total; the totals
        # row counts the group beside its codes.
        self.document = row_numbers(rows)
        self.expect("the exported code-document counts", self.document, {
            "Anger": [1.0, 0.17, 1.0, 0.25, 2.0],
            "Fear": [2.0, 0.33, 0.0, 0.0, 2.0],
            "Hope": [1.0, 0.17, 1.0, 0.25, 2.0],
            "Joy": [0.0, 0.0, 1.0, 0.25, 1.0],
            "Feelings": [2.0, 0.33, 1.0, 0.25, 3.0],
            "Totals": [6.0, 1.0, 4.0, 1.0, 10.0],
        })

    def open_interview(self):
        window = self.project_window()
        self.x.focus(window)
        mp.choose_document(self)
        fap.wait_for("Interview A in the editor",
                     lambda: self.x.windows(f"^{re.escape(PROJECT)}( \u2014 Edited)?$"), 30)
        time.sleep(3)

    def code_passage(self, passage, name):
        """Selects a passage of the open text with the mouse and codes it through the Add
        Coding sheet."""
        window = self.project_window()
        self.x.focus(window)
        self.x.run("windowraise", str(window))
        time.sleep(0.5)
        x0, y0, x1, y1 = passage
        self.x.drag(x0, y0, x1, y1)
        time.sleep(0.5)
        before = {w for w, _ in self.x.visible()}
        self.click_in(fap.ADD_CODING)
        sheet = fap.wait_for("the Add Coding sheet",
                             lambda: [w for w, _ in self.x.visible() if w not in before], 30)[0]
        self.x.focus(sheet)
        self.x.type(name)
        time.sleep(0.5)
        # With the suggestion list open the first Return closes the list.
        for _ in range(3):
            self.x.key("Return")
            time.sleep(0.7)
            if sheet not in [w for w, _ in self.x.visible()]:
                break
        else:
            raise fap.Failure(f"the Add Coding sheet stayed open for {name}")
        fap.wait_for("the title to say edited after the coding",
                     lambda: self.x.windows(f"^{re.escape(PROJECT)} \u2014 Edited$"), 30)

    def follow_coding(self):
        """Interview A's first words coded Hope in the project window, not saved: the
        co-occurrence table counts the new quotation against Anger's first passage, and the
        code-document table counts it in Interview A."""
        cooccurrence = self.x.window("^Code Co-Occurrence Table", 10)
        document = self.x.window("^Code-Document Table", 10)
        # Both aside from the editor, their bars on the screen.
        self.x.run("windowmove", str(cooccurrence), "600", "320")
        self.x.run("windowmove", str(document), "400", "260")
        time.sleep(0.5)
        self.open_interview()
        self.code_passage(FIRST_WORDS, "Hope")
        time.sleep(2)
        self.shot("8-coded")
        for window in (cooccurrence, document):
            self.x.run("windowraise", str(window))
            self.x.focus(window)
            time.sleep(1.5)
            if window == cooccurrence:
                numbers = row_numbers(self.export_table(
                    window, EXPORT_BUTTON, "Code Co-Occurrence Table", 8))
                self.expect("Anger against Hope after the coding", numbers["Hope"][0], 2.0)
                self.expect("Anger against Joy after the coding", numbers["Joy"][:2], [1.0, 0.5])
                self.cooccurrence = numbers
            else:
                numbers = row_numbers(self.export_table(
                    window, DOCUMENT_EXPORT_BUTTON, "Statistics", 9))
                self.expect("Hope in the interviews after the coding",
                            [numbers["Hope"][0], numbers["Hope"][2]], [2.0, 1.0])
                self.expect("the grand total after the coding", numbers["Totals"][-1], 11.0)
                self.document = numbers

    def exported_workbook(self):
        for folder, _, files in os.walk(self.sandbox.root):
            for name in files:
                if name.endswith(".xlsx") and not name.startswith("."):
                    path = os.path.join(folder, name)
                    if os.path.getsize(path) > 0:
                        return path
        return None

    def export_table(self, window, button, sheet, step):
        """Export as Spreadsheet…, Return in the save panel: the rows of the workbook's table
        sheet. The workbook is moved aside, so that the next export asks nothing."""
        before = {w for w, _ in self.x.visible()}
        self.click_at(window, button)
        panel = fap.wait_for("the export's save panel",
                             lambda: [w for w, _ in self.x.visible() if w not in before], 30)[0]
        time.sleep(1)
        self.shot(f"{step}-export-panel")
        self.x.focus(panel)
        self.x.key("Return")
        found = fap.wait_for("the exported workbook", self.exported_workbook, 60)
        fap.wait_for("the save panel to close",
                     lambda: panel not in [w for w, _ in self.x.visible()], 30)
        # The writer renames its finished file into place: read once the name is there.
        rows = workbook_rows(found, sheet)
        os.replace(found, os.path.join(self.out, f"tables{step}-export.xlsx"))
        fap.log(f"the exported table {os.path.basename(found)}: {rows}")
        return rows

    def export_cooccurrence(self, window):
        rows = self.export_table(window, EXPORT_BUTTON, "Code Co-Occurrence Table", 3)
        # Each row code's count and coefficient under Anger, then under Fear (the self cell
        # zero): the pairs and c = P / (A + B - P) the maker's passages give.
        self.cooccurrence = row_numbers(rows)
        self.expect("the exported counts and coefficients", self.cooccurrence, {
            "Fear": [2.0, 1.0, 0.0, 0.0],
            "Hope": [1.0, 0.33, 1.0, 0.33],
            "Joy": [1.0, 0.5, 0.0, 0.0],
        })

    def store_rows(self):
        store = fap.saved_store(self.sandbox)
        if not store:
            raise fap.Failure("no saved store")
        found = {table: fap.query(store, f"SELECT COUNT(*) FROM {table}")
                 for table in ("T_Document", "T_Tag", "T_Quotation", "T_TagQuotationLink",
                               "T_EntityGroup")}
        return {table: rows[0][0] if rows else None for table, rows in found.items()}

    def restart(self):
        """Saved, quit and started again: both windows back with their checks and options; the
        store's rows as they were saved."""
        window = self.project_window()
        self.x.focus(window)
        self.x.run("windowraise", str(window))
        time.sleep(0.5)
        self.x.key("ctrl+s")
        self.x.window(f"^{re.escape(PROJECT)}$", 30)
        before = self.store_rows()
        self.x.key("ctrl+q")
        status = self.app.wait_exit(60)
        if status != 0:
            raise fap.Failure(f"Tavrel quit with status {status}")
        self.start()
        self.project_window(90)
        windows = [self.x.window(title, 60)
                   for title in ("^Code Co-Occurrence Table", "^Code-Document Table")]
        time.sleep(3)
        self.shot("7-restart")
        fap.log(f"after the restart: {self.x.titles()}")
        # The same checks and options give the same workbooks.
        for window, button, sheet, step, expected in (
                (windows[0], EXPORT_BUTTON, "Code Co-Occurrence Table", "7a", self.cooccurrence),
                (windows[1], DOCUMENT_EXPORT_BUTTON, "Statistics", "7b", self.document)):
            self.x.run("windowraise", str(window))
            self.x.focus(window)
            time.sleep(0.5)
            self.expect(f"the {sheet} sheet after the restart",
                        row_numbers(self.export_table(window, button, sheet, step)), expected)
        after = self.store_rows()
        self.expect("the store's rows", after, before)
        store = fap.saved_store(self.sandbox)
        self.expect("the store's integrity", fap.query(store, "PRAGMA integrity_check"),
                    [("ok",)])
        fap.log(f"the store is unchanged: {after}")


CODES = ("Anger", "Fear", "Hope", "Joy")
SHEET_NS = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
RELS_NS = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"


def row_numbers(rows):
    """The numbers of each content row by its title's first line (without a code's colour
    mark), rounded to two decimals."""
    numbers = {}
    for row in rows:
        if row and isinstance(row[0], str):
            name = row[0].split("\n")[0].strip("\u25cf\u25cb ")
            numbers[name] = [round(v, 2) for v in row[1:] if isinstance(v, float)]
    return numbers


def workbook_rows(path, sheet_name):
    """The rows of the named sheet of an XLSX workbook: texts and numbers (floats) by column,
    None for a missing cell."""
    with zipfile.ZipFile(path) as archive:
        names = archive.namelist()
        shared = []
        if "xl/sharedStrings.xml" in names:
            for item in ElementTree.fromstring(archive.read("xl/sharedStrings.xml")):
                shared.append("".join(t.text or "" for t in item.iter(f"{SHEET_NS}t")))
        relations = {
            r.get("Id"): r.get("Target")
            for r in ElementTree.fromstring(archive.read("xl/_rels/workbook.xml.rels"))}
        target = None
        for sheet in ElementTree.fromstring(archive.read("xl/workbook.xml")).iter(
                f"{SHEET_NS}sheet"):
            if sheet.get("name") == sheet_name:
                target = relations.get(sheet.get(f"{RELS_NS}id"))
        if not target:
            raise fap.Failure(f"no sheet {sheet_name!r} in the exported workbook")
        target = target.lstrip("/")
        sheet_path = target if target.startswith("xl/") else "xl/" + target
        rows = []
        for row in ElementTree.fromstring(archive.read(sheet_path)).iter(f"{SHEET_NS}row"):
            cells = []
            for cell in row.iter(f"{SHEET_NS}c"):
                column = 0
                for letter in re.match(r"[A-Z]+", cell.get("r")).group(0):
                    column = column * 26 + ord(letter) - ord("A") + 1
                while len(cells) < column - 1:
                    cells.append(None)
                kind, value = cell.get("t"), cell.find(f"{SHEET_NS}v")
                if kind == "s" and value is not None:
                    cells.append(shared[int(value.text)])
                elif kind == "inlineStr":
                    cells.append("".join(t.text or "" for t in cell.iter(f"{SHEET_NS}t")))
                elif kind in ("str", "b", "e"):
                    cells.append(value.text if value is not None else "")
                else:
                    cells.append(float(value.text) if value is not None else None)
            rows.append(cells)
        return rows


def drive(path):
    path.make_project()
    path.open_project()
    path.explore()
    path.follow_coding()
    path.restart()


def main(argv):
    return fap.run_path(__file__, "TablesPath", argv, TablesPath, drive,
                        paths=("executable", "maker", "out"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
