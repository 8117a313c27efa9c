#!/usr/bin/env python3
"""Auto coding, driven in the real executable on a virtual X server.

    coding_tools_path.py <Tavrel executable> <WordsProjectMaker> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py, margin_path.py,
word_frequencies_path.py): its own display under `xvfb-run -a`, an unprivileged user with a
fresh home and fresh XDG folders, xdotool for the pointer and the keys. WordsProjectMaker makes
the project "Word study" beforehand: two texts ("The the THE" and more) and the code "Places" on
one passage. Tools > Auto Coding… opens the window (coding1-window.png); "the" typed, all
documents, words and the code "Places" chosen, Next shows the first hit in its document
(coding2-next.png); Code All codes every hit in one step: the saved store holds more passages
coded "Places" (coding3-coded.png), Edit > Undo takes them all back and Redo brings them again;
after quit and start the window is back at its frame (coding4-restart.png) and the store passes
`PRAGMA integrity_check`. Exit status 0 passes, 77 skips, anything else fails with the step that
failed.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402
import word_frequencies_path as wp  # noqa: E402

ITEM_AUTO_CODING = (266, 433)
# In the auto-coding window (460 by 300): the scope's all-documents choice, the extension and
# code pop-ups, Next and Code All.
ALL_DOCUMENTS = (85, 100)
EXTENSION_POPUP = (263, 181)
CODE_POPUP = (263, 209)
NEXT = (174, 277)
CODE_ALL = (395, 277)
# Moved here, clear of the project window's menu bar and editor text.
WINDOW_PLACE = (900, 500)


class CodingToolsPath(wp.WordsPath):
    SHOTS = "coding"

    def coded_places(self):
        """The passages coded "Places" in the saved store, after a save."""
        self.x.focus(self.project_window())
        self.x.key("ctrl+s")
        time.sleep(1.5)
        # Saved once the title loses its edited mark.
        self.x.window(f"^{wp.re.escape(wp.PROJECT)}$", 30)
        found = fap.query(fap.saved_store(self.sandbox),
                          "SELECT COUNT(*) FROM T_TagQuotationLink l JOIN T_Tag t "
                          "ON t.pk = l.r_source WHERE t.a_name = 'Places'")
        return found[0][0] if found else None

    def auto_coding_window(self, timeout=30.0):
        return self.x.window("^Auto Coding$", timeout)

    def open_window(self):
        self.x.focus(self.project_window())
        time.sleep(1)
        self.click_in(wp.MENU_TOOLS)
        time.sleep(0.8)
        self.click_in(ITEM_AUTO_CODING)
        window = self.auto_coding_window()
        self.x.run("windowmove", str(window), str(WINDOW_PLACE[0]), str(WINDOW_PLACE[1]))
        time.sleep(1)
        self.shot("1-window")
        return window

    def choose(self, window, popup, downs):
        self.click_at(window, popup)
        time.sleep(0.6)
        for _ in range(downs):
            self.x.key("Down")
        self.x.key("Return")
        time.sleep(0.5)

    def code_all(self):
        before = self.coded_places()
        window = self.open_window()
        self.x.focus(window)
        self.x.type("the")
        self.click_at(window, ALL_DOCUMENTS)
        # Words: "The the THE" gives three passages beside the one coded already.
        self.choose(window, EXTENSION_POPUP, 1)
        self.choose(window, CODE_POPUP, 1)
        self.click_at(window, NEXT)
        time.sleep(2)
        self.shot("2-next")
        self.click_at(window, CODE_ALL)
        time.sleep(3)
        self.shot("3-coded")
        coded = self.coded_places()
        if coded is None or before is None or coded <= before:
            raise fap.Failure(f"Code All coded nothing: {before} before, {coded} after")
        fap.log(f"Code All: {coded - before} more passages coded \"Places\"")
        self.x.focus(self.project_window())
        self.x.key("ctrl+z")
        time.sleep(2)
        self.expect("the passages after Undo", self.coded_places(), before)
        self.x.focus(self.project_window())
        self.x.key("ctrl+shift+z")
        time.sleep(2)
        self.expect("the passages after Redo", self.coded_places(), coded)
        fap.log("Undo takes every coding back in one step, Redo brings them again")

    def restart_window(self):
        window = self.auto_coding_window()
        geometry = self.x.geometry(window)
        self.x.focus(self.project_window())
        self.x.key("ctrl+s")
        time.sleep(1.5)
        self.x.key("ctrl+q")
        status = self.app.wait_exit(60)
        if status != 0:
            raise fap.Failure(f"Tavrel quit with status {status}")
        self.start()
        self.project_window(90)
        window = self.auto_coding_window(60)
        time.sleep(2)
        self.shot("4-restart")
        self.expect("the window's frame after the restart", self.x.geometry(window), geometry)
        self.expect("the store's integrity",
                    fap.query(fap.saved_store(self.sandbox), "PRAGMA integrity_check"),
                    [("ok",)])
        fap.log("the window is back at its frame; the store is sound")


def drive(path):
    path.make_project()
    path.open_project()
    path.code_all()
    path.restart_window()


def main(argv):
    return fap.run_path(__file__, "CodingToolsPath", argv, CodingToolsPath, drive,
                        paths=("executable", "maker", "out"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
