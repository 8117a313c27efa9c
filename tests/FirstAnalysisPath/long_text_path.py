#!/usr/bin/env python3
"""A long text with headings, a list, a table and a picture, read and selected through the real
executable on a virtual X server.

    long_text_path.py <Tavrel executable> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. It makes a project, imports tests/fixtures/TextView/LongText (about 40,000
characters) and, in the text that opens: drags a selection over three lines with the mouse,
extends it by two lines with Shift+Down, and scrolls to the table and the picture. Every step is
photographed (long1.png … long5.png). The log must hold no warning of the text view.
Exit status 0 passes, 77 skips, anything else fails with the step that failed.
"""

import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "TextView",
                       "LongText")
DOCUMENT = "long-field-notes.html"
# In the project window at its first size: the middle of the text's column, a line a little
# below the title and the one 50 pixels further down.
DRAG_FROM = (fap.TEXT_LEFT + 40, 190)
DRAG_TO = (fap.TEXT_LEFT + 260, 222)
TEXT_MIDDLE = (fap.TEXT_LEFT + 200, 400)
# The text's column in the project window (left, top, width, height), and the colour the text
# view fills a selection with.
TEXT_COLUMN = (262, 100, 484, 670)
SELECTION = (131, 186, 221)


class LongTextPath(fap.Path):
    def shot(self, step):
        self.x.screenshot(os.path.join(self.out, f"long{step}.png"))

    def import_long_text(self):
        for name in (DOCUMENT, "figure.png"):
            shutil.copy(os.path.join(FIXTURE, name), self.files)
        self.sandbox.chown_tree(self.files)
        self.import_files([DOCUMENT])
        self.imported("the long text")
        self.expect("the saved documents with the long text", self.save()["documents"], 1)
        # The text is shown once its title is drawn; the page measures its layout after that.
        time.sleep(3)
        self.shot(1)
        fap.log("the long text is imported and shown")

    def selected_pixels(self, step):
        """How many pixels of the text's column in screenshot `step` have the selection's
        colour."""
        x, y = self.origin()
        left, top, width, height = TEXT_COLUMN
        area = f"{width}x{height}+{x + left}+{y + top}"
        shot = os.path.join(self.out, f"long{step}.png")
        result = subprocess.run(["convert", shot, "-crop", area, "+repage", "-depth", "8", "rgb:-"],
                                capture_output=True, timeout=15)
        if result.returncode != 0:
            raise fap.Failure(f"cannot read {shot}")
        pixels = result.stdout
        colour = bytes(SELECTION)
        return sum(1 for i in range(0, len(pixels) - 2, 3) if pixels[i:i + 3] == colour)

    def select_and_extend(self):
        window = self.project_window()
        self.x.focus(window)
        self.expect("selected pixels before the drag", self.selected_pixels(1), 0)
        self.select(*DRAG_FROM, *DRAG_TO)
        time.sleep(0.5)
        self.shot(2)
        dragged = self.selected_pixels(2)
        if dragged < 2000:
            raise fap.Failure(f"the drag selected {dragged} pixels of the text")
        self.x.key("shift+Down", "shift+Down")
        time.sleep(0.8)
        self.shot(3)
        extended = self.selected_pixels(3)
        # Two more lines of about 14 pixels over most of the column's width.
        if extended < dragged + 2 * 10 * 300:
            raise fap.Failure(f"Shift+Down twice: {extended} selected pixels after {dragged}")
        fap.log(f"a drag over three lines ({dragged} pixels selected), extended by Shift+Down "
                f"twice ({extended})")

    def scroll_to_the_table(self):
        """The wheel over the text: to the list and the table, then on to the picture."""
        x, y = self.origin()
        self.x.move(x + TEXT_MIDDLE[0], y + TEXT_MIDDLE[1])
        for step, clicks in ((4, 14), (5, 8)):
            self.x.run("click", "--repeat", str(clicks), "--delay", "40", "5")
            time.sleep(1.5)
            self.shot(step)
        fap.log("scrolled down to the list, the table and the picture")


# A warning or error of the text view, its page or its lookup tables: in the application's own
# log ("⚠️" or "❌", then the thread and the source file in brackets) or, on its output, under the
# text view's log categories.
TEXT_VIEW_WARNING = re.compile(
    r"(\u26a0\ufe0f|\u274c) ~\d+ \[(VKTText|VKTWeb|VKTNative|VKTGeometry|VKTHTML|VKTLookupTable"
    r"|VKTEncoded|WebView)[^\]]*\]"
    r"|tavrel\.(textview|positions)[.\w]*: .*([Ww]arn|[Cc]ritical|[Ff]ailed|No lookup-table data)")


def warnings_of_the_text_view(paths):
    """The lines of the application's logs (its output and its own log file) that are warnings
    of the text view or of the page."""
    found = []
    for path in paths:
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            found += [line.rstrip() for line in f if TEXT_VIEW_WARNING.search(line)]
    return found


def drive(path):
    path.step1()
    path.import_long_text()
    path.select_and_extend()
    path.scroll_to_the_table()


def main(argv):
    return fap.run_path(__file__, "LongTextPath", argv, LongTextPath, drive)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
