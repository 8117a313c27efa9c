#!/usr/bin/env python3
"""The intercoder agreement mode switched in the real executable on a virtual X server.

    agreement_mode_path.py <Tavrel executable> <AgreementProjectMaker> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py, agreement_window_path.py):
its own display under `xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG
folders, xdotool for the pointer and the keys. AgreementProjectMaker makes the project
"Agreement study" beforehand, in the intercoder agreement mode, with the coders Ann and Bob.
Project > Intercoder Agreement Mode… asks with its sheet "Disable Intercoder Functionality"
(mode1-sheet.png); Escape cancels it and the project stays as it was (its title not edited, the
store in the mode). Asked again (mode2-leave.png), Return takes the sheet's default button,
Disable: the project leaves the mode (mode2-off.png) and, saved, the store says so. Edit's undo (Ctrl+Z) takes the switch back in one step (mode3-undone.png): saved,
the store is in the mode again. Ctrl+Q; the store passes `PRAGMA integrity_check` and holds the
maker's rows. Exit status 0 passes, 77 skips, anything else fails with the step that failed.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import agreement_window_path as aw  # noqa: E402
import first_analysis_path as fap  # noqa: E402

# In the project menu: the mode's item, above Calculate Intercoder Agreement.
ITEM_AGREEMENT_MODE = (252, 323)


class AgreementModePath(aw.AgreementPath):
    SHOTS = "mode"

    def in_mode(self):
        """The mode as the saved store holds it."""
        rows = fap.query(self.store(), "SELECT a_allowsDuplicateTagQuotationLinks FROM T_Project")
        return [bool(r[0]) for r in rows]

    def sheet(self, step):
        """Project > Intercoder Agreement Mode…: its sheet over the project window."""
        window = self.project_window()
        self.menu(fap.MENU_PROJECT, ITEM_AGREEMENT_MODE)
        sheet = self.dialog(window, "the intercoder agreement mode's sheet")
        time.sleep(1)
        self.shot(step)
        self.x.focus(sheet)
        return window

    def cancel(self):
        """Escape on the sheet: nothing changes."""
        self.expect("the maker's project's mode", self.in_mode(), [True])
        window = self.sheet("1-sheet")
        self.x.key("Escape")
        self.no_dialog(window, "the mode's sheet")
        self.unchanged("cancelling the mode's sheet")
        self.expect("the store's mode after Cancel", self.in_mode(), [True])
        fap.log("Escape on the sheet left the project in the mode")

    def leave(self):
        """Return on the sheet: the project leaves the mode."""
        window = self.sheet("2-leave")
        self.x.key("Return")
        self.no_dialog(window, "the mode's sheet")
        self.edited("turning the mode off")
        time.sleep(1)
        self.shot("2-off")
        self.save()
        self.expect("the store's mode after leaving it", self.in_mode(), [False])
        fap.log("the project left the intercoder agreement mode")

    def undo(self):
        """Ctrl+Z in the project window: the switch undone in one step."""
        self.x.focus(self.project_window())
        time.sleep(0.5)
        self.x.key("ctrl+z")
        self.edited("undoing the switch")
        time.sleep(1)
        self.shot("3-undone")
        self.save()
        self.expect("the store's mode after the undo", self.in_mode(), [True])
        fap.log("one undo step took the project back into the mode")

    def finish(self):
        self.quit_by_key()
        store = self.store()
        self.expect("the store's integrity", fap.query(store, "PRAGMA integrity_check"), [("ok",)])
        counts = self.row_counts()
        changed = {t: (self.counts.get(t), n) for t, n in counts.items()
                   if self.counts.get(t) != n and t != "T_Project"}
        self.expect("the tables the switch changed", changed, {})
        fap.log("the store is sound and holds the maker's rows")


def drive(path):
    path.make_project()
    path.open_project()
    path.cancel()
    path.leave()
    path.undo()
    path.finish()


def main(argv):
    return fap.run_path(__file__, "AgreementModePath", argv, AgreementModePath, drive,
                        paths=("executable", "maker", "out"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
