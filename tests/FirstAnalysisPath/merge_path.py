#!/usr/bin/env python3
"""Two copies of one project edited apart and merged back, in the real executable on a virtual
X server.

    merge_path.py <Tavrel executable> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. The program makes the project "Study" with the interview and its first
passage coded "Coping"; the project is closed and duplicated in the library window as "Study
copy". In the copy a second passage is coded "Trust" and "Coping" is renamed "Coping strategies"
in the inspector; the copy is exported with File > Export > Export Project… and closed. "Study" is
opened again and the archive chosen with File > "Merge Project…": the difference window lists the
two codes (merge1-sheet.png); Escape closes it and the project stays as it was. The second time
"Take over the values of the merged project" is chosen and Merge pressed: the "Merge Successful"
alert (merge2-alert.png); the code list shows "Coping strategies" and "Trust"
(merge3-codes.png), Trust on one quotation. Edit > "Undo Merge Project" (merge4-edit-menu.png)
gives back the project as it was (merge4-undo.png), redo brings the merge back; after Quit the
saved store holds the merged rows and no transient project is left in the library. Exit status
0 passes, 77 skips, anything else fails with the step that failed.
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402

STUDY = "Study"
COPY = "Study copy"
RENAMED = "Coping strategies"
# The run drives two projects and the library window between them: more time than the others.
fap.HARD_LIMIT = 280
fap.DEADLINE = time.monotonic() + 270
# In the project window at its first size: File > "Merge Project…" (above "Import a Tavrel
# project…").
ITEM_MERGE_PROJECT = (157, 207)
# In the library window (from its top left corner): the projects' first two rows, the latest
# changed first.
LIBRARY_ROW_1 = (400, 23)
LIBRARY_ROW_2 = (400, 69)
# In the context menu of a library row (from its top left): "Duplicate…".
MENU_DUPLICATE = (60, 57)
# In the difference window (from its top left, at its first size): the disclosures of the tree's
# second row ("Codes (2)") and of its first child, the label of the radio button that takes over
# the merged project's values, and the Merge button.
CODES_ROW = (12, 54)
CHANGED_CODE_ROW = (31, 71)
TAKE_OVER = (80, 372)
MERGE_BUTTON = (505, 399)
# In the project window: the navigator's documents tab.
DOCUMENTS_TAB = (66, 90)


def use(name):
    """The project the shared steps find by its window title."""
    fap.PROJECT = name


class MergePath(fap.Path):
    def projects_root(self):
        return os.path.join(self.sandbox.env["XDG_DATA_HOME"], "Tavrel", "Data", "Projects")

    def folders(self):
        root = self.projects_root()
        if not os.path.isdir(root):
            return []
        return sorted(name for name in os.listdir(root)
                      if not name.endswith(" Working Copy") and not name.startswith("."))

    def store_of(self, folder):
        return os.path.join(self.projects_root(), folder, "Project.sqlite")

    def current_store(self):
        """The saved store of the project whose window the steps drive."""
        return self.store_of(self.copy if fap.PROJECT == COPY else self.study[0])

    # The shared save and check read the first store of the library: here the project's own.
    def save(self):
        for attempt in range(3):
            self.menu(fap.MENU_FILE, fap.ITEM_SAVE)
            try:
                self.x.window(f"^{re.escape(fap.PROJECT)}$", 10 if attempt < 2 else 30)
                break
            except fap.Failure:
                if attempt == 2:
                    raise
                fap.log("the title still says edited after File > Save: saving again")
        return fap.contents(self.current_store())

    def save_by_key(self):
        self.x.key("ctrl+s")
        self.x.window(f"^{re.escape(fap.PROJECT)}$", 30)
        if not getattr(self, "study", None):
            self.study = self.folders()
        return fap.contents(self.current_store())

    def unchanged(self, what, hold=2.0):
        self.x.window(f"^{re.escape(fap.PROJECT)}$", 10)
        edited = f"^{re.escape(fap.PROJECT)} \u2014 Edited$"
        end = time.monotonic() + hold
        while time.monotonic() < end:
            if self.x.windows(edited):
                raise fap.Failure(f"the title says edited after {what}, which changed nothing")
            time.sleep(0.1)
        return fap.contents(self.current_store())

    def library(self):
        return fap.wait_for("the library window",
                            lambda: self.x.windows("^Tavrel$"), 60)[0]

    def close_project(self, name):
        self.close_window(f"^{re.escape(name)}$")
        library = self.library()
        time.sleep(1)
        return library

    def open_from_library(self, row, name):
        library = self.library()
        x, y, _, _ = self.x.geometry(library)
        self.x.focus(library)
        self.x.click(x + row[0], y + row[1])
        time.sleep(0.3)
        self.x.key("Return")
        use(name)
        self.project_window(60)
        time.sleep(2)

    # 1. "Study": the interview, its first passage coded Coping, saved; the project closed.
    def make_study(self):
        use(STUDY)
        self.step1()
        self.import_files([os.path.basename(self.interview)])
        self.imported("the interview")
        self.x.key("ctrl+s")
        self.x.window(f"^{re.escape(STUDY)}$", 30)
        self.study = fap.wait_for("Study's folder", self.folders, 30)
        self.expect("the saved documents of Study",
                    fap.contents(self.current_store())["documents"], 1)
        time.sleep(1)
        self.code((fap.TEXT_LEFT, fap.LINE_Q1, fap.TEXT_RIGHT, fap.LINE_Q1), "Coping",
                  by_key=True)
        made = self.save_by_key()
        self.expect("the codes of Study", made["codes"], ["Coping"])
        if len(self.study) != 1:
            raise fap.Failure(f"Projects holds {self.study} after making Study")
        self.base = fap.contents(self.store_of(self.study[0]))
        self.close_project(STUDY)
        fap.log(f"step 1: Study made ({made['codes']}, {made['quotations']} quotation) and "
                "closed")

    # 2. The library window's context menu duplicates Study as "Study copy".
    def duplicate(self):
        library = self.library()
        x, y, _, _ = self.x.geometry(library)
        self.x.screenshot(os.path.join(self.out, "merge0-library.png"))
        self.x.click(x + LIBRARY_ROW_1[0], y + LIBRARY_ROW_1[1])
        time.sleep(0.3)
        self.x.click(x + LIBRARY_ROW_1[0], y + LIBRARY_ROW_1[1], 3)
        menu = fap.wait_for("the library's context menu",
                            lambda: [w for w, t in self.x.visible() if w != library], 10)[0]
        time.sleep(0.5)
        self.x.screenshot(os.path.join(self.out, "merge0-menu.png"))
        mx, my, _, _ = self.x.geometry(menu)
        self.x.click(mx + MENU_DUPLICATE[0], my + MENU_DUPLICATE[1])
        sheet = self.x.window("^Duplicate Project$", 15)
        self.x.focus(sheet)
        time.sleep(0.5)
        self.x.key("ctrl+a")
        self.x.type(COPY)
        self.x.key("Return")
        fap.wait_for("the copy's folder", lambda: len(self.folders()) == 2, 60)
        self.copy = [f for f in self.folders() if f not in self.study][0]
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "merge0-duplicated.png"))
        fap.log(f"step 2: Study duplicated as {COPY} ({self.copy})")

    # 3. In the copy: Trust on a second passage, Coping renamed in the inspector; the copy
    # exported and closed.
    def edit_copy(self):
        self.open_from_library(LIBRARY_ROW_1, COPY)
        # The copy opens without an editor: the interview is opened from the documents list.
        self.click_in(DOCUMENTS_TAB)
        time.sleep(1)
        x, y = self.origin()
        self.x.move(x + fap.LIST_ROW_1[0], y + fap.LIST_ROW_1[1])
        self.x.run("click", "--repeat", "2", "1")
        time.sleep(2)
        self.shot("3-copy")
        self.code((fap.TEXT_LEFT, fap.LINE_Q3, fap.TEXT_RIGHT, fap.LINE_Q3), "Trust")
        self.click_in(fap.CODES_TAB)
        time.sleep(1)
        shown = self.inspector()
        self.click_in(fap.LIST_ROW_1)
        self.inspector_changed("Coping clicked in the code list", shown)
        self.rename_in_inspector(RENAMED)
        edited = self.save()
        self.expect("the copy's codes", edited["codes"], [RENAMED, "Trust"])
        self.export()
        self.close_project(COPY)
        fap.log(f"step 3: the copy holds {edited['codes']}, exported as {self.archive}")

    def export(self):
        self.menu(fap.MENU_FILE, fap.ITEM_EXPORT)
        time.sleep(0.7)
        self.click_in(fap.ITEM_EXPORT_PROJECT)
        panel = self.dialog(self.project_window(), "the export panel")
        time.sleep(1)
        self.x.focus(panel)
        self.x.key("Return")
        self.archive = fap.wait_for("the exported archive", self.exported_archive, 60)
        fap.wait_for("the export to end", lambda: not self.others(self.project_window()), 60)
        time.sleep(1)

    def merge_file(self):
        before = set(w for w, _ in self.x.visible())
        self.menu(fap.MENU_FILE, ITEM_MERGE_PROJECT)
        panel = fap.wait_for("the open panel",
                             lambda: [w for w, _ in self.x.visible() if w not in before], 15)[0]
        for attempt in range(3):
            self.x.focus(panel)
            time.sleep(0.5)
            if attempt:
                self.x.key("ctrl+a")
            self.x.type(f'"{self.archive}"')
            self.x.key("Return")
            try:
                fap.wait_for("the open panel to take the name",
                             lambda: panel not in [w for w, _ in self.x.visible()], 15)
                break
            except fap.Failure:
                continue
        return self.x.window("^Merge Project$", 60)

    # 4. Study again: the difference window, Escape, nothing changed.
    def review_and_cancel(self):
        self.open_from_library(LIBRARY_ROW_2, STUDY)
        sheet = self.merge_file()
        time.sleep(1.5)
        x, y, width, height = self.x.geometry(sheet)
        fap.log(f"the difference window at {x},{y}, {width} by {height}")
        self.x.click(x + CODES_ROW[0], y + CODES_ROW[1])
        time.sleep(0.7)
        self.x.click(x + CHANGED_CODE_ROW[0], y + CHANGED_CODE_ROW[1])
        time.sleep(0.7)
        self.x.screenshot(os.path.join(self.out, "merge1-sheet.png"))
        self.x.focus(sheet)
        self.x.key("Escape")
        self.x.gone("^Merge Project$", 15)
        found = self.unchanged("the cancelled merge", 3)
        self.expect("Study after the cancelled merge", found, self.base)
        fap.wait_for("the transient project to go", lambda: self.folders() == sorted(
            self.study + [self.copy]), 30)
        fap.log("step 4: the difference window listed the changes; Escape left Study as it was")

    # 5. Again, the merged project's values taken over: the alert, the code list.
    def merge(self):
        sheet = self.merge_file()
        time.sleep(1.5)
        x, y, _, _ = self.x.geometry(sheet)
        self.x.click(x + TAKE_OVER[0], y + TAKE_OVER[1])
        time.sleep(0.5)
        self.x.screenshot(os.path.join(self.out, "merge1-take-over.png"))
        before = set(self.x.windows("^Tavrel$"))
        self.x.click(x + MERGE_BUTTON[0], y + MERGE_BUTTON[1])
        self.x.gone("^Merge Project$", 30)
        # The alert ("Merge Successful", "Succesfully incorporated the changes.", OK and Report)
        # is a window of the application's name.
        alert = fap.wait_for("the alert after the merge", lambda: [
            w for w in self.x.windows("^Tavrel$") if w not in before], 60)[0]
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "merge2-alert.png"))
        self.x.focus(alert)
        self.x.key("Return")
        fap.wait_for("the alert to close", lambda: alert not in self.x.windows("^Tavrel$"), 15)
        self.click_in(fap.CODES_TAB)
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "merge3-codes.png"))
        self.merged = self.save()
        self.expect("Study's codes after the merge", self.merged["codes"], [RENAMED, "Trust"])
        self.expect("Study's quotations after the merge", self.merged["quotations"],
                    self.base["quotations"] + 1)
        self.expect("Trust's quotations", self.trust_quotations(), 1)
        fap.log(f"step 5: merged: {self.merged['codes']}, {self.merged['quotations']} "
                "quotations")

    def trust_quotations(self):
        found = fap.query(self.store_of(self.study[0]),
                          "SELECT COUNT(*) FROM T_TagQuotationLink l JOIN T_Tag t "
                          "ON t.pk = l.r_target WHERE t.a_name = 'Trust'")
        return found[0][0] if found else None

    # 6. Undo and redo from the Edit menu, each checked in the store.
    def undo_redo(self):
        # The Edit menu names the step: "Undo Merge Project" (merge4-edit-menu.png).
        self.x.focus(self.project_window())
        self.click_in(fap.MENU_EDIT)
        fap.wait_for("the Edit menu", lambda: self.others(), 5)
        time.sleep(0.5)
        self.x.screenshot(os.path.join(self.out, "merge4-edit-menu.png"))
        self.click_in(fap.ITEM_UNDO)
        self.edited("undoing the merge")
        undone = self.save()
        self.x.screenshot(os.path.join(self.out, "merge4-undo.png"))
        self.expect("Study after undoing the merge", undone, self.base)
        self.menu(fap.MENU_EDIT, fap.ITEM_REDO)
        self.edited("redoing the merge")
        self.expect("Study after redoing the merge", self.save(), self.merged)
        fap.log("step 6: undo gave Study back as it was, redo brought the merge back")

    # 7. Quit: the saved store holds the merged rows, sound; no transient project is left.
    def quit(self):
        self.x.focus(self.project_window())
        self.x.key("ctrl+q")
        status = self.app.wait_exit(60)
        if status != 0:
            raise fap.Failure(f"Tavrel quit with status {status}")
        store = self.store_of(self.study[0])
        check = fap.query(store, "PRAGMA integrity_check")
        if check != [("ok",)]:
            raise fap.Failure(f"integrity check of {store}: {check}")
        self.expect("the store after quitting", fap.contents(store), self.merged)
        self.expect("the library's projects", self.folders(), sorted(self.study + [self.copy]))
        fap.log("step 7: after Quit the store holds the merged rows and is sound")


def drive(path):
    path.make_study()
    path.duplicate()
    path.edit_copy()
    path.review_and_cancel()
    path.merge()
    path.undo_redo()
    path.quit()


def main(argv):
    return fap.run_path(__file__, "MergePath", argv, MergePath, drive)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
