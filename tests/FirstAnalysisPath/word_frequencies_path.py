#!/usr/bin/env python3
"""Word frequencies and word lists, driven in the real executable on a virtual X server.

    word_frequencies_path.py <Tavrel executable> <WordsProjectMaker> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py, margin_path.py): its own
display under `xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool
for the pointer and the keys. WordsProjectMaker makes the project "Word study" beforehand: two
texts ("The the THE", numbers, hyphenated and accented words) and the code "Places" on a passage.
In Tools > Word Lists a stop list "Interview stop words" gets the words "and" and "or" and the
numbers exclusion (words1-lists.png); in Tools > Word Frequencies both texts are counted, "the"
3 times (words2-count.png), then with the new list in force (words3-filtered.png); "interview"
is added to the list from the table's menu and goes; a double-click on a word brings the
project window's search forward with the word's hit (words5-search.png); "Open in Word Frequencies" on the code
opens a second window counting its passage (words7-code.png); after a save, quit and start both
windows are back and the store holds the list (words8-restart.png). The shown words are read
as the table copies them (WordsProjectMaker clipboard). Exit status 0 passes, 77 skips, anything else fails with the step that failed.
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402
import margin_path as mp  # noqa: E402
import search_path as sp  # noqa: E402

PROJECT = "Word study"
MENU_TOOLS = (203, 8)
ITEM_WORD_FREQUENCIES = (266, 297)
ITEM_WORD_LISTS = (243, 319)
# In the word lists window (820 by 560 at the screen's top left): the list and word buttons
# under the two tables and the numbers exclusion.
LISTS_ADD = (51, 537)
WORDS_ADD = (480, 537)
EXCLUDE_NUMBERS = (703, 108)
LIST_NAME = "Interview stop words"
# In the word frequencies window (900 by 640 at the screen's top left): the check boxes of the
# two documents, the table, the minimum count and the list choices of the options pane.
CHECK_FIRST = (11, 89)
CHECK_SECOND = (11, 107)
TABLE = (530, 200)
MINIMUM_COUNT = (289, 494)
STOP_LIST_RADIO = (329, 466)
STOP_LIST_POPUP = (647, 466)
STOP_LIST_ITEM = (498, 509)
# In the project window: the navigator's codes tab and its first row.
CODES_TAB = (130, 90)
CODE_ROW = (42, 132)
# The table's rows: the first one's middle, and the rows' height.
FIRST_ROW = 47
ROW_HEIGHT = 16


class WordsPath(mp.MarginPath):
    SHOTS = "words"
    PROJECT = PROJECT

    def __init__(self, executable, maker, out):
        super().__init__(executable, maker, out)

    def project_window(self, timeout=60.0):
        return self.x.window(f"^{re.escape(self.PROJECT)}( \u2014 Edited)?$", timeout)

    def lists_window(self, timeout=30.0):
        return self.x.window("^Word Lists", timeout)

    def click_at(self, window, point, button=1):
        x, y, _, _ = self.x.geometry(window)
        self.x.click(x + point[0], y + point[1], button)

    def edit_typed(self, text):
        """Types into the editor a command opened: its text replaced, then Return."""
        time.sleep(0.7)
        self.x.key("ctrl+a")
        self.x.type(text)
        self.x.key("Return")
        time.sleep(0.7)

    def make_list(self):
        """Tools > Word Lists: a new list named, the words "and" and "or", numbers excluded."""
        self.menu(MENU_TOOLS, ITEM_WORD_LISTS)
        window = self.lists_window()
        self.x.focus(window)
        time.sleep(1)
        self.click_at(window, LISTS_ADD)
        self.edit_typed(LIST_NAME)
        for word in ("and", "or"):
            self.click_at(window, WORDS_ADD)
            self.edit_typed(word)
        self.click_at(window, EXCLUDE_NUMBERS)
        time.sleep(1)
        self.shot("1-lists")
        # Moved aside, so that the project window's menu bar can be reached.
        self.x.run("windowmove", str(window), "760", "420")
        time.sleep(0.5)

    def frequencies_window(self, timeout=30.0):
        return self.x.window("^Word Frequencies", timeout)

    def count(self):
        """Tools > Word Frequencies: both texts checked and counted, the stop list chosen,
        "interview" added to it from the table's menu, a word double-clicked."""
        self.x.focus(self.project_window())
        self.click_in(MENU_TOOLS)
        time.sleep(0.8)
        self.click_in(ITEM_WORD_FREQUENCIES)
        window = self.frequencies_window()
        fap.log(f"geometry {self.x.geometry(window)} titles {self.x.titles()}")
        self.x.focus(window)
        time.sleep(1)
        self.click_at(window, CHECK_FIRST)
        self.click_at(window, CHECK_SECOND)
        time.sleep(1.5)
        self.shot("2-count")
        words = self.shown_words(window)
        for word in ("the", "and", "or", "2019", "45", "3", "interview", "café", "naïve"):
            if word not in words:
                raise fap.Failure(f"the count of both texts lacks {word!r}: {words}")
        # "the" counted 3 (The, the, THE with case ignored): shown from a minimum of 3, not 4.
        self.set_minimum(window, 3)
        self.expect("the words counted 3 or more", self.shown_words(window),
                    ["a", "interview", "the"])
        self.set_minimum(window, 4)
        self.expect("the words counted 4 or more", self.shown_words(window), ["a"])
        self.set_minimum(window, 1)
        fap.log("both texts counted: \"the\" 3 times, case ignored")
        self.click_at(window, STOP_LIST_RADIO)
        time.sleep(0.5)
        self.click_at(window, STOP_LIST_POPUP)
        time.sleep(0.8)
        self.click_at(window, STOP_LIST_ITEM)
        time.sleep(1.5)
        self.shot("3-filtered")
        words = self.shown_words(window)
        gone = [w for w in ("and", "or", "2019", "45", "3") if w in words]
        if gone or "interview" not in words or "the" not in words:
            raise fap.Failure(f"the count with the stop list in force: {words}")
        fap.log("with the stop list: \"and\", \"or\" and the numbers are gone")
        row = (TABLE[0], FIRST_ROW + ROW_HEIGHT * words.index("interview"))
        self.click_at(window, row)
        self.click_at(window, row, 3)
        time.sleep(0.8)
        self.shot("4-menu")
        self.click_at(window, (row[0] + 75, row[1] + 34))
        time.sleep(1.5)
        words = fap.wait_for("the recount without \"interview\"",
                             lambda: (lambda w: w if "interview" not in w else None)(
                                 self.shown_words(window)), 20, 0.5)
        if "café" not in words:
            raise fap.Failure(f"the recount after Add to Stop List: {words}")
        fap.log("\"interview\" added to the stop list is gone after the recount")
        row = (TABLE[0], FIRST_ROW + ROW_HEIGHT * words.index("café"))
        self.click_at(window, row)
        x, y, _, _ = self.x.geometry(window)
        self.x.move(x + row[0], y + row[1])
        self.x.run("click", "--repeat", "2", "--delay", "80", "1")
        time.sleep(1.5)
        # The project window comes forward with its project search navigator, which shows the
        # word's hit in the second text, highlighted.
        fap.wait_for("the project window in front",
                     lambda: self.x.visible()[-1][0] == self.project_window(), 10)
        hits = 0

        def found():
            nonlocal hits
            self.shot("5-search")
            # The results' area and the hits' pale yellow, read as the search path reads them.
            hits = sp.SearchPath.highlighted(self, "words5-search.png", sp.RESULTS)
            return hits >= 40

        try:
            fap.wait_for("the word's hit in the project search", found, 20, 0.5)
        except fap.Failure:
            raise fap.Failure(f"the project search shows {hits:.0f} highlighted pixels of hits")
        # The word searched for is the one double-clicked: the search field holds it.
        self.click_in(sp.SEARCH_FIELD)
        self.x.key("ctrl+a")
        searched = self.copied()
        if searched != "café":
            raise fap.Failure(f"the project search looks for {searched!r}, not the word clicked")
        fap.log(f"the project search shows \"café\": {hits:.0f} highlighted pixels of its hit")
        self.first_windows = self.x.windows("^Word Frequencies")

    def code_menu(self):
        """"Open in Word Frequencies" on the code in the codes navigator: a second window."""
        self.x.focus(self.project_window())
        self.click_in(CODES_TAB)
        time.sleep(1)
        self.click_in(CODE_ROW)
        x, y = self.origin()
        self.x.click(x + CODE_ROW[0], y + CODE_ROW[1], 3)
        time.sleep(1)
        self.shot("6-codemenu")
        self.click_in((CODE_ROW[0] + 106, CODE_ROW[1] + 76))
        windows = fap.wait_for("a second word frequencies window",
                               lambda: [w for w in self.x.windows("^Word Frequencies")
                                        if w not in self.first_windows], 30)
        time.sleep(2)
        self.shot("7-code")
        words = self.shown_words(windows[-1])
        self.expect("the words of the code's passage", words, ["café", "known", "well"])
        fap.log("a second window counts the code's passage: café, known, well")

    def restart(self):
        """Saved, quit and started again: both windows back, the list in the store."""
        self.quit_and_start(PROJECT)
        fap.wait_for("the two word frequencies windows back",
                     lambda: len(self.x.windows("^Word Frequencies")) == 2, 60)
        time.sleep(2)
        self.shot("8-restart")
        fap.log(f"after the restart: {self.x.titles()}")
        store = fap.saved_store(self.sandbox)
        rows = fap.query(store, "SELECT l.a_name, l.a_type, w.a_text, w.a_enabled, "
                         "w.a_regularExpression FROM T_Word w JOIN T_WordList l "
                         "ON l.pk = w.r_wordList ORDER BY w.a_text")
        self.expect("the stored list and its words", rows, [
            (LIST_NAME, 1, r"(\d+)(((.|,)\d+)+)?", 1, 1),
            (LIST_NAME, 1, "and", 1, 0),
            (LIST_NAME, 1, "interview", 1, 0),
            (LIST_NAME, 1, "or", 1, 0)])
        fap.log("the store holds the list, its three words and the numbers exclusion")

    def set_minimum(self, window, count):
        self.click_at(window, MINIMUM_COUNT)
        self.x.key("ctrl+a")
        self.x.type(str(count))
        self.x.key("Tab")
        time.sleep(0.8)

    def clipboard(self):
        env = dict(self.sandbox.env, **self.display.env)
        result = subprocess.run(self.sandbox.drop + [self.maker, "clipboard"], env=env,
                                cwd=self.sandbox.home, capture_output=True, text=True, timeout=30)
        return result.stdout.strip()

    def copied(self, timeout=10.0):
        """Copy (Ctrl+C) and the clipboard once the copy has reached it: a slow build copies
        later than a fixed pause allows. A copy equal to what the clipboard held before is
        taken once the time is up."""
        before = self.clipboard()
        self.x.key("ctrl+c")
        deadline = time.monotonic() + timeout
        text = self.clipboard()
        while (not text or text == before) and time.monotonic() < deadline:
            time.sleep(0.3)
            text = self.clipboard()
        return text

    def shown_words(self, window):
        """The words the table shows, as it copies them (every row selected, then Copy)."""
        self.click_at(window, TABLE)
        self.x.key("ctrl+a")
        return sorted(self.copied().split("\n"))


def drive(path):
    path.make_project()
    path.open_project()
    path.make_list()
    path.count()
    path.code_menu()
    path.restart()


def main(argv):
    return fap.run_path(__file__, "WordsPath", argv, WordsPath, drive,
                        paths=("executable", "maker", "out"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
