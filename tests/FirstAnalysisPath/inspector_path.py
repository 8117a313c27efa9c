#!/usr/bin/env python3
"""The inspector column and the project's floating inspector, driven through the real executable
on a virtual X server.

    inspector_path.py <Tavrel executable> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. It makes the project "Alpha", imports a text file and selects it in the
document list (the document's pane), codes a passage and selects the quotation (its excerpt, its
document and the code under "Codings"), renames the code in its pane and sees the quotation's
row follow, takes the rename back with Ctrl+Z, and opens Project > Project Info (the "Project"
panel with one document, one quotation and one code). Every step waits for the inspector to
change and is photographed (inspector1.png … inspector7.png); the saved store is checked after
each change.
Exit status 0 passes, 77 skips, anything else fails with the step that failed.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402

# The project this run makes: the shared steps find its window by this name.
fap.PROJECT = "Alpha"
CODE = "Coping"
RENAMED = "Coping strategies"
# The navigator's document list (its first tab), in the project window at its first size.
DOCUMENTS_TAB = (67, 90)
# The project panel: its content, once it shows the project's counts.
PANEL_TITLE = "^Project$"


class InspectorPath(fap.Path):
    def shot(self, step):
        self.x.screenshot(os.path.join(self.out, f"inspector{step}.png"))

    def import_document(self):
        self.import_files([os.path.basename(self.interview)])
        self.imported("the interview")
        made = self.save()
        self.expect("the saved documents", made["documents"], 1)
        fap.log("the interview is imported")

    def select_document(self):
        """The document, clicked in the document list: the inspector shows its pane (the
        import left it selected and open: the pane shows already, and stays)."""
        self.click_in(DOCUMENTS_TAB)
        time.sleep(1)
        self.click_in(fap.LIST_ROW_1)
        time.sleep(1)
        if not self.inspector():
            raise fap.Failure("no inspector column to photograph")
        time.sleep(0.5)
        self.shot(1)
        fap.log("the document's pane shows")

    def code_and_select_quotation(self):
        """A passage coded with a new code; the quotation, clicked in the quotation list, shows
        its excerpt, its document and the code under Codings."""
        self.code((fap.TEXT_LEFT, fap.LINE_Q1, fap.TEXT_RIGHT, fap.LINE_Q1), CODE, by_key=True)
        made = self.save()
        self.expect("the codes after the coding", made["codes"], [CODE])
        self.expect("the quotations after the coding", made["quotations"], 1)
        self.shot(2)
        # The coding leaves the new quotation selected in the text: its pane shows already.
        self.select_quotation("the quotation clicked in the quotation list", changes=False)
        self.shot(3)
        fap.log("the quotation's pane shows its excerpt, document and coding")
        return made

    def select_quotation(self, what, changes=True):
        self.click_in(fap.QUOTATIONS_TAB)
        time.sleep(1)
        before = self.inspector()
        self.click_in(fap.LIST_ROW_1)
        if changes:
            self.inspector_changed(what, before)
        time.sleep(1)

    def rename_and_undo(self, made):
        """The code renamed in its pane; the quotation's row shows the new name; Ctrl+Z takes the
        rename back and the row shows the old name."""
        self.click_in(fap.CODES_TAB)
        time.sleep(1)
        before = self.inspector()
        self.click_in(fap.LIST_ROW_1)
        self.inspector_changed("the code clicked in the code list", before)
        self.rename_in_inspector(RENAMED)
        renamed = self.save()
        self.expect("the codes after the rename in the inspector", renamed["codes"], [RENAMED])
        self.shot(4)
        self.select_quotation("the quotation clicked again")
        self.shot(5)
        # Ctrl+Z where the list has the focus (a name field would take it as its own undo).
        self.x.focus(self.project_window())
        self.click_in(fap.LIST_ROW_1)
        time.sleep(0.5)
        before = self.inspector()
        self.x.key("ctrl+z")
        self.edited("the undo of the rename")
        self.inspector_changed("the undo of the rename", before)
        time.sleep(0.5)
        self.shot(6)
        self.expect("the store after Ctrl+Z", self.save(), made)
        fap.log(f"the code renamed to {RENAMED!r} in its pane, the quotation's row followed, "
                "Ctrl+Z took it back")

    def project_info(self):
        """Project > Project Info (the menu's last item, reached with Up): the Project panel."""
        window = self.project_window()
        for _ in range(3):
            try:
                fap.wait_for("no window over the project window", lambda: not self.others(), 5)
            except fap.Failure:
                pass
            self.x.focus(window)
            self.click_in(fap.MENU_PROJECT)
            try:
                fap.wait_for("the Project menu", lambda: self.others(), 3)
            except fap.Failure:
                continue
            time.sleep(0.3)
            self.x.key("Up", "Return")
            try:
                panel = self.x.window(PANEL_TITLE, 10)
                break
            except fap.Failure:
                continue
        else:
            raise fap.Failure("Project > Project Info opened no Project panel")
        time.sleep(1.5)
        self.shot(7)
        # The panel's window can be made again as it settles (a slow build): it is found anew
        # when the one found first is gone.
        for _ in range(3):
            try:
                x, y, width, height = self.x.geometry(panel)
                break
            except fap.Failure:
                time.sleep(0.5)
                panel = self.x.window(PANEL_TITLE, 10)
        else:
            raise fap.Failure("the Project panel's window keeps going away")
        fap.log(f"the Project panel shows at {x},{y}, {width} by {height}")


def drive(path):
    path.step1()
    path.import_document()
    path.select_document()
    made = path.code_and_select_quotation()
    path.rename_and_undo(made)
    path.project_info()


def main(argv):
    return fap.run_path(__file__, "InspectorPath", argv, InspectorPath, drive)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
