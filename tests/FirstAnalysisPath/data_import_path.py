#!/usr/bin/env python3
"""A code list and a survey imported through the real executable on a virtual X server.

    data_import_path.py <Tavrel executable> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py). It makes a project,
opens File > Import Data (import1.png: "Import a Code List…" and "Import Document Groups…"
enabled), chooses a code list of a header and two codes in "Import a Code List…"'s open panel
(import2.png, with its header and update options), takes the separator alert's ";", and shows the
project explorer with the two codes and their group (import3.png); the saved store must hold the
two codes in the group "Feelings". Edit > Undo takes the import back: the saved store holds no
code. Then "Import a Survey…" with a sheet of three cases: three documents, their answers coded
with the question (import4.png); the same sheet again brings the alert of known cases
(import5.png) and changes nothing.
Exit status 0 passes, 77 skips, anything else fails with the step that failed.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402

CODE_LIST = "codes.csv"
ITEM_IMPORT_DATA = (145, 185)
ITEM_IMPORT_SURVEY = (475, 185)
ITEM_IMPORT_CODE_LIST = (475, 207)
SURVEY = "survey.csv"


class DataImportPath(fap.Path):
    def open_import(self, item, what):
        """File > Import Data > \a item: its open panel, once it shows."""
        window = self.project_window()
        for _ in range(3):
            self.menu(fap.MENU_FILE, ITEM_IMPORT_DATA)
            time.sleep(1.0)
            self.click_in(item)
            try:
                return self.dialog(window, f"the open panel of {what}", 10)
            except fap.Failure:
                self.x.key("Escape")
                self.x.key("Escape")
        raise fap.Failure(f"the open panel of {what} did not open")

    def choose(self, panel, name, what):
        """Types the file into the panel, then takes the separator alert's ";"."""
        window = self.project_window()
        self.x.focus(panel)
        time.sleep(0.5)
        self.x.type(f'"{self.files}/{name}"')
        self.x.key("Return")
        fap.wait_for("the open panel to close",
                     lambda: panel not in [w for w, _ in self.x.visible()], 15)
        alert = self.dialog(window, f"the separator alert of {what}", 30)
        self.x.focus(alert)
        self.x.key("Return")

    def import_survey(self):
        with open(os.path.join(self.files, SURVEY), "w", encoding="utf-8") as f:
            f.write("#name;!Region;How are you?\nAnn;North;Fine\nBob;South;Tired\n"
                    "Cem;North;Good\n")
        self.sandbox.chown_tree(self.files)
        self.choose(self.open_import(ITEM_IMPORT_SURVEY, "the survey"), SURVEY, "the survey")
        self.edited("importing the survey")
        self.no_dialog(None, "the progress of importing the survey", 60)
        found = self.save()
        self.expect("the saved documents of the survey", found["documents"], 3)
        self.expect("the saved codes of the survey", found["codes"], ["How are you?"])
        self.expect("the saved codings of the survey", found["codings"], 3)
        time.sleep(2)
        self.x.screenshot(os.path.join(self.out, "import4.png"))
        fap.log("the survey is imported")
        # Again: every case is known, the alert says so and nothing changes.
        self.choose(self.open_import(ITEM_IMPORT_SURVEY, "the survey again"), SURVEY,
                    "the survey again")
        alert = self.dialog(self.project_window(), "the alert of known cases", 60)
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "import5.png"))
        self.x.focus(alert)
        self.x.key("Return")
        self.no_dialog(None, "the alert of known cases", 30)
        self.expect("the documents after the second survey",
                    self.unchanged("the second survey")["documents"], 3)
        fap.log("the survey's second import finds every case known")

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
        self.x.focus(panel)
        time.sleep(0.5)
        self.x.type(f'"{self.files}/{CODE_LIST}"')
        self.x.key("Return")
        fap.wait_for("the open panel to close",
                     lambda: panel not in [w for w, _ in self.x.visible()], 15)
        # The separator alert: its ";" is the file's.
        alert = self.dialog(window, "the separator alert", 30)
        self.x.focus(alert)
        self.x.key("Return")
        self.edited("importing the code list")
        self.no_dialog(None, "the progress of importing the code list", 60)
        found = self.save()
        self.expect("the saved codes", found["codes"], ["Anger", "Joy"])
        self.expect("the saved code groups", found["code groups"],
                    [("Feelings", ["Anger", "Joy"])])
        time.sleep(2)
        self.x.screenshot(os.path.join(self.out, "import3.png"))
        fap.log("the code list is imported")

    def undo_import(self):
        self.menu(fap.MENU_EDIT, fap.ITEM_UNDO)
        self.edited("undoing the import")
        self.expect("the codes after Undo", self.save()["codes"], [])
        fap.log("Undo takes the code list back")


def drive(path):
    path.step1()
    path.import_code_list()
    path.undo_import()
    path.import_survey()


def main(argv):
    return fap.run_path(__file__, "DataImportPath", argv, DataImportPath, drive)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
