#!/usr/bin/env python3
"""The project window's Search pane through the real executable on a virtual X server.

    search_path.py <Tavrel executable> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. It makes a project and imports three interviews, two of which speak of
coping. In the left column's Search tab it types "coping" and presses Return: both documents are
listed with their hits' snippets (search1.png). A click on a hit opens its document with the hit
selected (search1b.png); Ctrl+F in the text shows the find bar with "coping" from the pane and its
status, and Find Next moves on (search2.png); "Done" hides the bar (search2b.png). The scope is
changed to quotations (there are none: "No Results", search2c.png), and after a restart the pane
keeps that scope: "coping" searched again finds nothing (search3.png).
Exit status 0 passes, 77 skips, anything else fails with the step that failed.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402

INTERVIEWS = {
    "Interview Ana.txt": "Ana talked about coping with the move.\r\n"
                         "Her coping was to walk every evening.\r\n"
                         "Later she found friends at work.\r\n",
    "Interview Ben.txt": "Ben did not want to talk about the move.\r\n"
                         "He spoke about his garden instead.\r\n",
    "Interview Cem.txt": "Cem said that coping meant calling home.\r\n",
}
EXPLORE = os.environ.get("TAVREL_SEARCH_PATH_EXPLORE")

# Points in the project window (from its top left).
SEARCH_TAB = (226, 89)  # the left column's last tab, the loupe
SEARCH_FIELD = (100, 116)
SECOND_HIT = (110, 256)  # "Her coping was to walk every evening."
SCOPE_HEADER = (60, 173)
SCOPE_DOCUMENT = (21, 189)  # the scope pane's first row, once open
SCOPE_QUOTATIONS = (136, 189)
DONE_BUTTON = (939, 112)
RESULTS = (0, 215, 260, 500)  # below the options, the panes closed
TEXT = (262, 120, 480, 100)  # the first lines of the open text
TEXT_BELOW = (500, 400)
# The pale yellow behind a hit in a snippet and behind the find bar's matches in the text, and
# the text's selection.
HIGHLIGHT = "srgb(236,235,199)"
SELECTION = "srgb(131,186,221)"


class SearchPath(fap.Path):
    def shot(self, step):
        self.x.screenshot(os.path.join(self.out, f"search{step}.png"))

    def highlighted(self, shot, area, colour=HIGHLIGHT):
        """How many pixels of \a colour (the hits' highlight) the screenshot shows in the area."""
        left, top, width, height = area
        ox, oy = self.origin()
        out = subprocess.run(
            ["convert", os.path.join(self.out, shot), "-crop",
             f"{width}x{height}+{ox + left}+{oy + top}", "-fuzz", "5%", "-fill", "black",
             "+opaque", colour, "-fill", "white", "-opaque", colour, "-format",
             "%[fx:mean*w*h]", "info:"],
            check=True, capture_output=True, timeout=60, text=True).stdout
        return float(out or 0)

    def import_interviews(self):
        for name, text in INTERVIEWS.items():
            with open(os.path.join(self.files, name), "wb") as f:
                f.write(text.encode("utf-8"))
        self.sandbox.chown_tree(self.files)
        self.import_files(list(INTERVIEWS))
        self.imported("the interviews")
        self.expect("the saved documents", self.save()["documents"], 3)
        time.sleep(2)
        fap.log("three interviews are imported")

    def search(self, step):
        window = self.project_window()
        self.x.focus(window)
        self.click_in(SEARCH_TAB)
        time.sleep(1.5)
        self.click_in(SEARCH_FIELD)
        time.sleep(0.3)
        self.x.key("ctrl+a")
        self.x.type("coping")
        self.x.key("Return")
        time.sleep(3)
        self.shot(step)

    def find_hits(self):
        self.search(1)
        if self.highlighted("search1.png", RESULTS) < 200:
            raise fap.Failure("no highlighted snippets after searching coping")
        fap.log("coping searched: the documents' hits are listed with highlighted snippets")

    def open_hit(self):
        self.click_in(SECOND_HIT)
        time.sleep(3)
        self.shot("1b")
        if self.highlighted("search1b.png", TEXT, SELECTION) < 50:
            raise fap.Failure("the hit is not selected in the opened document")
        fap.log("a hit opened its document with the hit selected")
        # The keyboard is in the results, where Find leads into the pane's own field: the text
        # is clicked first (below its lines, away from the hits).
        self.click_in(TEXT_BELOW)
        time.sleep(0.5)
        self.x.key("ctrl+f")
        time.sleep(1.5)
        self.x.key("ctrl+g")
        time.sleep(1.5)
        self.shot(2)
        if self.highlighted("search2.png", TEXT) < 50:
            raise fap.Failure("the find bar shows no matches of coping in the text")
        fap.log("Ctrl+F shows the find bar with coping and its matches; Find Next moved on")
        self.click_in(DONE_BUTTON)
        time.sleep(1.5)
        self.shot("2b")
        if self.highlighted("search2b.png", TEXT) > 0:
            raise fap.Failure("the find bar's matches stay after Done")
        fap.log("Done hid the find bar and its matches")

    def scope_quotations(self):
        self.click_in(SEARCH_TAB)
        time.sleep(1)
        self.click_in(SCOPE_HEADER)
        time.sleep(1.5)
        self.click_in(SCOPE_QUOTATIONS)
        time.sleep(1)
        self.click_in(SCOPE_DOCUMENT)
        time.sleep(2)
        self.click_in(SCOPE_HEADER)
        time.sleep(1.5)
        self.shot("2c")
        if self.highlighted("search2c.png", RESULTS) > 0:
            raise fap.Failure("hits are listed with only quotations (there are none) in scope")
        fap.log("the scope is quotations: no results")

    def restart(self):
        window = self.project_window()
        self.x.focus(window)
        # The pane's options are saved with the window's state.
        self.x.key("ctrl+s")
        time.sleep(1)
        self.x.key("ctrl+q")
        status = self.app.wait_exit(60)
        if status != 0:
            raise fap.Failure(f"Tavrel quit with status {status}")
        self.start()
        self.project_window(90)
        time.sleep(3)
        self.search(3)
        if self.highlighted("search3.png", RESULTS) > 0:
            raise fap.Failure("after the restart the pane searched documents again")
        fap.log("after the restart the pane keeps its scope (quotations): no results")


def drive(path):
    path.step1()
    path.import_interviews()
    path.find_hits()
    path.open_hit()
    path.scope_quotations()
    path.restart()


def main(argv):
    return fap.run_path(__file__, "SearchPath", argv, SearchPath, drive)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
