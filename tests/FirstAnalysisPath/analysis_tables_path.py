#!/usr/bin/env python3
"""The analysis tables, driven in the real executable on a virtual X server.

    analysis_tables_path.py <Tavrel executable> <TablesProjectMaker> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py, margin_path.py): its own
display under `xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool
for the pointer and the keys. TablesProjectMaker makes the project "Table study" beforehand: two
texts, the codes Anger, Fear, Hope and Joy on overlapping passages and the code group Feelings.
Tools > Code Co-Occurrence Table: Anger and Fear checked as columns, Fear, Hope and Joy as rows
with the mouse (tables1-cooccurrence.png), the coefficients switched on in the options
(tables2-options.png), the cell of Anger and Hope chosen (tables3-cell.png); Tools > Code-Document
Table: the four codes, the group and both documents checked (tables4-document.png), the
column-relative values switched on (tables5-document-options.png) and a cell chosen
(tables6-document-cell.png); saved, quit and started again, both windows come back
(tables7-restart.png) and the store's rows are as the maker left them. Exit status 0 passes, 77
skips, anything else fails with the step that failed.
"""

import os
import re
import subprocess
import sys
import time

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
SHOWS_COEFFICIENTS = (538, 566)
# In the code-document window: the four codes, the group Feelings and both documents.
DOCUMENT_CHECKS = [(15, 56), (15, 74), (15, 92), (15, 110), (172, 56), (12, 392), (12, 410)]
DOCUMENT_OPTIONS_BUTTON = (815, 702)
DOCUMENT_COLUMN_RELATIVE = (639, 554)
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


    def store_rows(self):
        store = fap.saved_store(self.sandbox)
        if not store:
            raise fap.Failure("no saved store")
        found = {table: fap.query(store, f"SELECT COUNT(*) FROM {table}")
                 for table in ("T_Document", "T_Tag", "T_Quotation", "T_TagQuotationLink",
                               "T_EntityGroup")}
        return {table: rows[0][0] if rows else None for table, rows in found.items()}

    def restart(self):
        """Quit and started again: both windows back with their checks and options; the
        store's rows as the maker left them."""
        before = self.store_rows()
        window = self.project_window()
        self.x.focus(window)
        self.x.key("ctrl+s")
        time.sleep(1)
        self.x.key("ctrl+q")
        status = self.app.wait_exit(60)
        if status != 0:
            raise fap.Failure(f"Tavrel quit with status {status}")
        self.start()
        self.project_window(90)
        for title in ("^Code Co-Occurrence Table", "^Code-Document Table"):
            self.x.window(title, 60)
        time.sleep(3)
        self.shot("7-restart")
        fap.log(f"after the restart: {self.x.titles()}")
        after = self.store_rows()
        self.expect("the store's rows", after, before)
        store = fap.saved_store(self.sandbox)
        self.expect("the store's integrity", fap.query(store, "PRAGMA integrity_check"),
                    [("ok",)])
        fap.log(f"the store is unchanged: {after}")


def drive(path):
    path.make_project()
    path.open_project()
    path.explore()
    path.restart()


def main(argv):
    return fap.run_path(__file__, "TablesPath", argv, TablesPath, drive,
                        paths=("executable", "maker", "out"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
