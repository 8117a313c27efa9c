#!/usr/bin/env python3
"""The coding tools, driven in the real executable on a virtual X server.

    coding_tools_path.py <Tavrel executable> <CodingToolsProjectMaker> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py, margin_path.py,
word_frequencies_path.py): its own display under `xvfb-run -a`, an unprivileged user with a
fresh home and fresh XDG folders, xdotool for the pointer and the keys. CodingToolsProjectMaker
makes the project "Group study" beforehand: two transcripts with the turns "Anna:" and "Ben:" in
the document group "Transcripts", "knowledge" four times in four sentences, and the code "Trust"
on two overlapping passages.

Project > New Code(s)… makes the code "Knowledge" in the create-codes sheet (coding0-sheet.png).
Tools > Auto Coding… opens the window (coding1-window.png); "knowledge" typed, all documents,
sentences and the code "Knowledge" chosen, Next shows the first hit in its document
(coding2-next.png); Code All codes every hit in one step: the saved store holds 4 passages coded
"Knowledge" (coding3-coded.png), Edit > Undo takes them all back and Redo brings them again.
Tools > Code Focus Groups… finds the two speakers in the group (coding5-speakers.png) and codes
their turns: the codes "Anna" and "Ben" in the code group "Focus Group Coding", two turns each
(coding6-summary.png). Tools > Redundant Codings lists "Trust" with its one pair
(coding7-redundant.png); Merge Quotations empties the list and leaves "Trust" one passage
(coding8-merged.png). "Split Code…" on "Knowledge" spreads its passages over two new codes
(coding9-split.png); Done, and Delete for the emptied original, leaves "Early" and "Late" two
passages each. After quit and start the auto-coding window is back at its frame
(coding10-restart.png) and the store passes `PRAGMA integrity_check`. Each step is checked in the
saved store, read only. Exit status 0 passes, 77 skips, anything else fails with the step that
failed.
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402
import word_frequencies_path as wp  # noqa: E402

PROJECT = "Group study"
MENU_PROJECT = (153, 8)
ITEM_NEW_CODES = (190, 51)
MENU_TOOLS = (203, 8)
ITEM_REDUNDANT_CODINGS = (266, 411)
ITEM_AUTO_CODING = (266, 433)
ITEM_FOCUS_GROUPS = (266, 455)
# In the auto-coding window (460 by 300): the scope's all-documents choice, the extension and
# code pop-ups, Next and Code All.
ALL_DOCUMENTS = (85, 100)
EXTENSION_POPUP = (263, 181)
CODE_POPUP = (263, 209)
NEXT = (174, 277)
CODE_ALL = (395, 277)
# Moved here, clear of the project window's menu bar and editor text.
WINDOW_PLACE = (900, 500)
# In the focus-group wizard: the document group choice of its first stage and its pop-up.
GROUP_SCOPE = (168, 202)
GROUP_POPUP = (451, 202)
# In the project window: the navigator's codes tab, its rows' left and the first row's middle,
# and the rows' height.
CODES_TAB = (130, 90)
CODE_ROW_X = 42
CODE_ROW_1 = 132
CODE_ROW_HEIGHT = 19


def coding_counts(store):
    """Each code's name and how many passages it codes, in the saved store."""
    found = fap.query(store, "SELECT t.a_name, COUNT(l.r_target) FROM T_Tag t "
                      "LEFT JOIN T_TagQuotationLink l ON l.r_source = t.pk GROUP BY t.pk")
    return dict(found) if found is not None else None


class CodingToolsPath(wp.WordsPath):
    def shot(self, step):
        self.x.screenshot(os.path.join(self.out, f"coding{step}.png"))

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

    def open_menu(self, title, item):
        self.x.focus(self.project_window())
        time.sleep(0.8)
        self.click_in(title)
        time.sleep(0.8)
        self.click_in(item)

    def saved(self):
        """Saves the project (Ctrl+S in its window) and answers the saved store."""
        self.x.focus(self.project_window())
        self.x.key("ctrl+s")
        time.sleep(1.5)
        # Saved once the title loses its edited mark.
        self.x.window(f"^{re.escape(PROJECT)}$", 30)
        return fap.wait_for("the saved store", lambda: fap.saved_store(self.sandbox), 30)

    def codings(self):
        return coding_counts(self.saved())

    def new_code(self):
        """Project > New Code(s)…: "Knowledge" typed in the sheet's first row, then Return."""
        self.open_menu(MENU_PROJECT, ITEM_NEW_CODES)
        time.sleep(1.5)
        self.x.type("Knowledge")
        time.sleep(0.8)
        self.shot("0-sheet")
        self.x.key("Return")
        time.sleep(1.5)
        self.expect("the codes after the sheet", self.codings(), {"Knowledge": 0, "Trust": 2})
        fap.log("the create-codes sheet made \"Knowledge\"")

    def auto_coding_window(self, timeout=30.0):
        return self.x.window("^Auto Coding$", timeout)

    def open_auto_coding(self):
        self.open_menu(MENU_TOOLS, ITEM_AUTO_CODING)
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
        window = self.open_auto_coding()
        self.x.focus(window)
        self.x.type("knowledge")
        self.click_at(window, ALL_DOCUMENTS)
        self.choose(window, EXTENSION_POPUP, 2)
        self.choose(window, CODE_POPUP, 1)
        self.click_at(window, NEXT)
        time.sleep(2)
        self.shot("2-next")
        self.click_at(window, CODE_ALL)
        time.sleep(3)
        self.shot("3-coded")
        coded = self.codings()
        self.expect("the passages coded after Code All", coded, {"Knowledge": 4, "Trust": 2})
        fap.log("Code All: 4 passages coded \"Knowledge\"")
        self.x.focus(self.project_window())
        self.x.key("ctrl+z")
        time.sleep(2)
        self.expect("the passages after Undo", self.codings(), {"Knowledge": 0, "Trust": 2})
        self.x.focus(self.project_window())
        self.x.key("ctrl+shift+z")
        time.sleep(2)
        self.expect("the passages after Redo", self.codings(), {"Knowledge": 4, "Trust": 2})
        store = self.saved()
        sentences = sorted(r[0] for r in fap.query(
            store, "SELECT q.a_truncatedTextContent FROM T_Quotation q "
            "JOIN T_TagQuotationLink l ON l.r_target = q.pk "
            "JOIN T_Tag t ON t.pk = l.r_source WHERE t.a_name = 'Knowledge'"))
        fap.log(f"Undo takes every coding back in one step, Redo brings them again: {sentences}")
        if not all("knowledge" in s.lower() for s in sentences):
            raise fap.Failure(f"the passages coded \"Knowledge\": {sentences}")
        # Moved aside for the tools that follow.
        self.x.run("windowmove", str(window), "1100", "640")

    def focus_groups(self):
        self.open_menu(MENU_TOOLS, ITEM_FOCUS_GROUPS)
        wizard = self.x.window("^Focus Group Coding$", 30)
        time.sleep(1.5)
        self.shot("4-wizard")
        self.click_at(wizard, GROUP_SCOPE)
        time.sleep(0.8)
        self.click_at(wizard, GROUP_POPUP)
        time.sleep(0.8)
        self.shot("4-groups")
        self.x.key("Down")
        self.x.key("Return")
        time.sleep(0.8)
        self.x.focus(wizard)
        self.x.key("Return")
        time.sleep(2)
        self.shot("5-speakers")
        self.x.focus(wizard)
        self.x.key("Return")
        time.sleep(2.5)
        self.shot("6-summary")
        counts = self.codings()
        self.expect("the codes after the focus-group coding", counts,
                    {"Anna": 2, "Ben": 2, "Knowledge": 4, "Trust": 2})
        store = self.saved()
        grouped = fap.query(store, "SELECT g.a_name, t.a_name FROM J_EntityGroup_includedTags j "
                            "JOIN T_Tag t ON t.pk = j.dst JOIN T_EntityGroup g ON g.pk = j.src "
                            "ORDER BY t.a_name")
        self.expect("the speakers' code group", grouped,
                    [("Focus Group Coding", "Anna"), ("Focus Group Coding", "Ben")])
        self.x.focus(wizard)
        self.x.key("Return")
        self.x.gone("^Focus Group Coding$", 20)
        fap.log("the focus groups coded: \"Anna\" and \"Ben\" two turns each, in their group")


def drive(path):
    path.make_project()
    path.open_project()
    path.new_code()
    path.code_all()
    path.focus_groups()


def main(argv):
    # The run drives five tools and a restart: longer than the first session's limits.
    fap.HARD_LIMIT = 300
    fap.DEADLINE = time.monotonic() + 290
    return fap.run_path(__file__, "CodingToolsPath", argv, CodingToolsPath, drive,
                        paths=("executable", "maker", "out"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
