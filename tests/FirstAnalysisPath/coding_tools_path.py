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
(coding9-split.png): "Early" and "Late" typed in the create-codes sheet after the name it offers
("Knowledge: "); Done, and Delete for the emptied original, leaves "Knowledge: Early" and
"Knowledge: Late" two passages each. After quit and start the auto-coding window is back at its frame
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
# The first line of the first transcript, as the project maker writes it.
FIRST_LINE = "Anna: We build knowledge together in the group. It takes time to trust each other."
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
# In the project window: the first line of the shown transcript, up to the end of its first
# sentence.
FIRST_SENTENCE = (268, 122, 300, 14)
CODE_ALL = (395, 277)
# Moved here, clear of the project window's menu bar and editor text.
WINDOW_PLACE = (900, 500)
# In the focus-group wizard: the document group choice of its first stage and its pop-up.
GROUP_SCOPE = (168, 202)
GROUP_POPUP = (451, 202)
# The redundant codings window, moved clear of the menu bar: the name column of its first code
# (and the middle of that name), the first and second rows of its pairs, and Merge Quotations.
REDUNDANT_PLACE = (360, 120)
REDUNDANT_FIRST_CODE = (40, 63, 200, 14)
REDUNDANT_FIRST_CODE_NAME = (60, 70)
REDUNDANT_FIRST_PAIR = (100, 311)
REDUNDANT_FIRST_PAIR_ROW = (10, 300, 300, 20)
REDUNDANT_SECOND_PAIR = (10, 325, 300, 20)
MERGE_QUOTATIONS = (319, 498)
# In the project window: the navigator's codes tab, its rows' left and the first row's middle,
# and the rows' height.
CODES_TAB = (130, 90)
CODE_ROW_X = 42
CODE_ROW_1 = 132
CODE_ROW_HEIGHT = 19
# "Split Code…" in a code's context menu, from the place clicked; in the split window (moved),
# Add Codes…, the first row's quotation, the rows' height and Done.
SPLIT_ITEM = (64, 100)
SPLIT_PLACE = (360, 120)
ADD_CODES = (512, 21)
SPLIT_ROWS = (220, 69)
SPLIT_ROW_HEIGHT = 16
SPLIT_DONE = (514, 437)


def coding_counts(store):
    """Each code's name and how many passages it codes, in the saved store."""
    found = fap.query(store, "SELECT t.a_name, COUNT(l.r_target) FROM T_Tag t "
                      "LEFT JOIN T_TagQuotationLink l ON l.r_source = t.pk GROUP BY t.pk")
    return dict(found) if found is not None else None


def passages(store, code):
    """The texts of the passages `code` codes in the saved store, sorted."""
    found = fap.query(store, "SELECT q.a_truncatedTextContent FROM T_Quotation q "
                      "JOIN T_TagQuotationLink l ON l.r_target = q.pk "
                      "JOIN T_Tag t ON t.pk = l.r_source WHERE t.a_name = ?", (code,))
    return sorted(r[0] or "" for r in found) if found is not None else None


class CodingToolsPath(wp.WordsPath):
    SHOTS = "coding"
    PROJECT = PROJECT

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
        # The first hit, the first transcript's first sentence, selected in its editor.
        selected = self.pixels_matching("2-next", self.project_window(), FIRST_SENTENCE,
                                        lambda r, g, b: b > 200 and r < 160 and g > 150)
        if selected < 1000:
            raise fap.Failure(f"Next does not show the first hit: {selected} selected pixels")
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
        store = self.saved()
        self.expect("the passages after Redo", coding_counts(store), {"Knowledge": 4, "Trust": 2})
        sentences = passages(store, "Knowledge")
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
        store = self.saved()
        self.expect("the codes after the focus-group coding", coding_counts(store),
                    {"Anna": 2, "Ben": 2, "Knowledge": 4, "Trust": 2})
        grouped = fap.query(store, "SELECT g.a_name, t.a_name FROM J_EntityGroup_includedTags j "
                            "JOIN T_Tag t ON t.pk = j.dst JOIN T_EntityGroup g ON g.pk = j.src "
                            "ORDER BY t.a_name")
        self.expect("the speakers' code group", grouped,
                    [("Focus Group Coding", "Anna"), ("Focus Group Coding", "Ben")])
        self.x.focus(wizard)
        self.x.key("Return")
        self.x.gone("^Focus Group Coding$", 20)
        fap.log("the focus groups coded: \"Anna\" and \"Ben\" two turns each, in their group")

    def redundant_codings(self):
        self.open_menu(MENU_TOOLS, ITEM_REDUNDANT_CODINGS)
        window = self.x.window("^Redundant Codings", 30)
        time.sleep(1.5)
        self.x.run("windowmove", str(window), str(REDUNDANT_PLACE[0]), str(REDUNDANT_PLACE[1]))
        time.sleep(1)
        self.shot("7-codes")
        if self.dark_pixels("7-codes", window, REDUNDANT_FIRST_CODE) < 20:
            raise fap.Failure("the redundant codings window lists no code")
        self.click_at(window, REDUNDANT_FIRST_CODE_NAME)
        time.sleep(1.5)
        self.click_at(window, REDUNDANT_FIRST_PAIR)
        time.sleep(1.5)
        self.shot("7-redundant")
        if self.dark_pixels("7-redundant", window, REDUNDANT_SECOND_PAIR) > 0:
            raise fap.Failure("the redundant codings window lists more than one pair")
        self.click_at(window, MERGE_QUOTATIONS)
        time.sleep(3)
        store = self.saved()
        self.expect("the codes after Merge Quotations", coding_counts(store),
                    {"Anna": 2, "Ben": 2, "Knowledge": 4, "Trust": 1})
        merged = passages(store, "Trust")
        # The two passages [6, 30) and [20, 52) as one.
        self.expect("the merged passage", merged, [FIRST_LINE[6:52]])
        # The pair left the list, and the code the list of codes with pairs.
        self.x.focus(window)
        time.sleep(1)
        fap.wait_for("the code to leave the list", lambda: (
            self.shot("8-merged"),
            self.dark_pixels("8-merged", window, REDUNDANT_FIRST_CODE) == 0)[1], 20, 1.0)
        if self.dark_pixels("8-merged", window, REDUNDANT_FIRST_PAIR_ROW) > 0:
            raise fap.Failure("the merged pair is still listed")
        fap.log(f"Merge Quotations: \"Trust\" codes {merged[0]!r}; the list is empty")
        self.x.focus(window)
        self.x.key("ctrl+w")
        self.x.gone("^Redundant Codings", 20)

    def split_code(self):
        """"Split Code…" on "Knowledge" in the codes navigator's context menu."""
        self.x.focus(self.project_window())
        self.click_in(CODES_TAB)
        time.sleep(1)
        row = (CODE_ROW_X, CODE_ROW_1 + 2 * CODE_ROW_HEIGHT)
        self.click_in(row)
        x, y = self.origin()
        self.x.click(x + row[0], y + row[1], 3)
        time.sleep(1)
        self.shot("9-menu")
        self.click_in((row[0] + SPLIT_ITEM[0], row[1] + SPLIT_ITEM[1]))
        window = self.x.window("^Split Code$", 30)
        time.sleep(1.5)
        self.x.run("windowmove", str(window), str(SPLIT_PLACE[0]), str(SPLIT_PLACE[1]))
        time.sleep(1)
        self.x.focus(window)
        self.click_at(window, ADD_CODES)
        time.sleep(1.5)
        self.x.type("Early")
        self.x.key("Tab")
        self.x.type("Late")
        time.sleep(0.5)
        self.shot("9-sheet")
        self.x.key("Return")
        time.sleep(1.5)
        # The first two passages to the first new code, the other two to the second (the keys
        # 1 and 2 tick the selected row's new codes).
        for row, key in enumerate(("1", "1", "2", "2")):
            self.click_at(window, (SPLIT_ROWS[0], SPLIT_ROWS[1] + row * SPLIT_ROW_HEIGHT))
            time.sleep(0.3)
            self.x.key(key)
            time.sleep(0.3)
        time.sleep(0.8)
        self.shot("9-split")
        self.click_at(window, SPLIT_DONE)
        time.sleep(1.5)
        # The original code no longer codes anything: the sheet "Delete original code?", whose
        # default button is Delete (the store below shows it was taken).
        self.shot("9-alert")
        self.x.key("Return")
        time.sleep(2)
        self.x.gone("^Split Code$", 20)
        counts = self.codings()
        self.expect("the codes after the split", counts,
                    {"Anna": 2, "Ben": 2, "Knowledge: Early": 2, "Knowledge: Late": 2,
                     "Trust": 1})
        fap.log("Split Code: \"Knowledge: Early\" and \"Knowledge: Late\" two passages each, "
                "the original deleted")

    def restart_window(self):
        window = self.auto_coding_window()
        geometry = self.x.geometry(window)
        self.saved()
        self.x.key("ctrl+q")
        status = self.app.wait_exit(60)
        if status != 0:
            raise fap.Failure(f"Tavrel quit with status {status}")
        self.start()
        self.project_window(90)
        window = self.auto_coding_window(60)
        time.sleep(2)
        self.shot("10-restart")
        self.expect("the window's frame after the restart", self.x.geometry(window), geometry)
        store = fap.saved_store(self.sandbox)
        self.expect("the codes after the restart", coding_counts(store),
                    {"Anna": 2, "Ben": 2, "Knowledge: Early": 2, "Knowledge: Late": 2,
                     "Trust": 1})
        self.expect("the store's integrity", fap.query(store, "PRAGMA integrity_check"),
                    [("ok",)])
        fap.log("the auto-coding window is back at its frame; the store is sound")

    def dark_pixels(self, step, window, area):
        """The pixels darker than mid-grey in `area` (left, top, width, height) of `window`, on
        the screenshot of `step`."""
        return self.pixels_matching(step, window, area, lambda r, g, b: r + g + b < 3 * 110)

    def pixels_matching(self, step, window, area, match):
        x, y, _, _ = self.x.geometry(window)
        left, top, width, height = area
        shot = os.path.join(self.out, f"coding{step}.png")
        result = subprocess.run(["convert", shot, "-crop",
                                 f"{width}x{height}+{x + left}+{y + top}", "+repage", "-depth", "8",
                                 "rgb:-"], capture_output=True, timeout=15)
        if result.returncode != 0:
            raise fap.Failure(f"cannot read {shot}")
        data = result.stdout
        return sum(1 for i in range(0, len(data) - 2, 3) if match(*data[i:i + 3]))


def drive(path):
    path.make_project()
    path.open_project()
    path.new_code()
    path.code_all()
    path.focus_groups()
    path.redundant_codings()
    path.split_code()
    path.restart_window()


def main(argv):
    # The run drives five tools and a restart: longer than the first session's limits.
    fap.HARD_LIMIT = 300
    fap.DEADLINE = time.monotonic() + 290
    return fap.run_path(__file__, "CodingToolsPath", argv, CodingToolsPath, drive,
                        paths=("executable", "maker", "out"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
