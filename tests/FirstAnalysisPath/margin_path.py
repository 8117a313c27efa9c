#!/usr/bin/env python3
"""The coding margin beside a text, seen and clicked in the real executable on a virtual X server.

    margin_path.py <Tavrel executable> <MarginProjectMaker> <folder for screenshots and logs> [long]

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. Before the program starts, MarginProjectMaker makes the project "Margin
study" in that user's library through the headless actions: one text document and three coded
quotations, the first two overlapping, the second with three codes, each code in a colour of its
own. The program opens the project from the library window and the document from the document
list; the margin must show three bars in two tracks, each label filled with its code's colour,
and a click on a label selects it (margin1.png, margin2.png). Exit status 0 passes, 77 skips,
anything else fails with the step that failed.

With "long" the project's document is a long text with passages far apart (MarginProjectMaker
long); with every quotation shown, the text is scrolled by the wheel, by Ctrl+End and by its
scroll bar, and the margin by the wheel: each time every label in the margin stands beside a
passage the text draws, and one vertical scroll bar, the text's, stands beside the two
(marginL1.png … marginL4.png).
"""

import os
import colorsys
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402

PROJECT = "Margin study"
# In the library window: the first project's row.
PROJECT_ROW = (360, 22)
# In the project window at its first size: the menu of documents above the editor area, and
# its one document.
DOCUMENT_MENU = (219, 66)
DOCUMENT_ITEM = (182, 82)
# The editor's margin beside the text (left, top, width, height), and the label "Coping" in it:
# the bar of the first quotation stands in the second track, beside the three labels of the
# second quotation.
MARGIN_AREA = (765, 100, 200, 80)
# The hue (degrees) of each code's label as the margin fills it with the code's colour (the
# project maker's colours): each must cover a good part of a label in the margin. The bars and
# strips, which have no colour of their own, are near 211 degrees, short of Routine's.
LABEL_HUES = {"Coping": 0, "Family": 120, "Routine": 220, "Support": 34, "Work": 282}
LABEL_COPING = (912, 130)
LABEL_AREA = (885, 122, 60, 16)


def open_from_library(path, library):
    """Double-clicks the first project's row of the library window and answers the project
    window (path.project_window); the row is clicked again while no window opens."""
    for _ in range(3):
        x, y, _, _ = path.x.geometry(library)
        path.x.focus(library)
        path.x.move(x + PROJECT_ROW[0], y + PROJECT_ROW[1])
        path.x.run("click", "--repeat", "2", "--delay", "80", "1")
        try:
            return path.project_window(20)
        except fap.Failure:
            fap.log("the project did not open from the library window: again")
    raise fap.Failure("the project does not open from the library window")


def choose_document(path, item=DOCUMENT_ITEM):
    """Opens the document menu of the path's project window (fap.Path.click_in clicks in it) and
    chooses `item` in it (the first document); the menu is asked for again while a click misses
    it."""
    for _ in range(3):
        path.click_in(DOCUMENT_MENU)
        try:
            fap.wait_for("the document menu",
                         lambda: [w for w, t in path.x.visible() if t == "Tavrel"], 3)
            break
        except fap.Failure:
            continue
    else:
        raise fap.Failure("the document menu did not open")
    time.sleep(0.5)
    path.click_in(item)


class MarginPath(fap.Path):
    # The screenshots' names: <SHOTS><step>.png in the run's folder; the project the maker makes.
    SHOTS = "margin"
    PROJECT = PROJECT

    def __init__(self, executable, maker, out, long=False):
        super().__init__(executable, out)
        self.maker = self.sandbox._reachable(maker) if maker != executable else maker
        self.long = long

    def shot(self, step):
        self.x.screenshot(os.path.join(self.out, f"{self.SHOTS}{step}.png"))

    def choose_document(self, item=DOCUMENT_ITEM):
        """The menu of documents above the editor opened (a click it missed is made again) and
        `item` chosen in it."""
        choose_document(self, item)

    def quit_and_start(self, project):
        """The project (titled `project`) saved, the program quit and started again: returns the
        project window once it is back."""
        self.x.focus(self.project_window())
        self.x.key("ctrl+s")
        self.x.window(f"^{re.escape(project)}$", 30)
        self.x.key("ctrl+q")
        status = self.app.wait_exit(60)
        if status != 0:
            raise fap.Failure(f"Tavrel quit with status {status}")
        self.start()
        return self.project_window(90)

    def project_window(self, timeout=60.0):
        return self.x.window(f"^{re.escape(PROJECT)}( \u2014 Edited)?$", timeout)

    def make_project(self):
        env = dict(self.sandbox.env, QT_QPA_PLATFORM="offscreen")
        result = subprocess.run(self.sandbox.drop + [self.maker] + (["long"] if self.long else []),
                                env=env, cwd=self.sandbox.home,
                                capture_output=True, text=True, timeout=60)
        if result.returncode != 0 or f"made {self.PROJECT}" not in result.stdout:
            raise fap.Failure(f"the project was not made ({result.returncode}): "
                              f"{result.stdout.strip()} {result.stderr.strip()[-2000:]}")
        fap.log(f"the project {self.PROJECT!r} is made")

    def open_project(self):
        """The library window after the consent question: the project's row double-clicked."""
        self.start()
        # The consent question comes first on a fresh account: its default answer is taken.
        consent = self.x.window("^Tavrel$", 60)
        self.x.focus(consent)
        self.x.key("Return")
        library = fap.wait_for("the library window",
                               lambda: [w for w in self.x.windows("^Tavrel$") if w != consent],
                               60)[0]
        time.sleep(1)
        self.shot("0-library")
        open_from_library(self, library)
        fap.log("the project window is open")

    def open_document(self):
        """The document chosen in the project window's document menu (over the editor area)."""
        window = self.project_window()
        self.x.focus(window)
        time.sleep(1)
        self.choose_document()
        # The bars come once the text's page has loaded and measured its lines, which takes
        # longer on a busy machine: the margin is looked at until it is drawn.
        marked = 0

        def drawn():
            nonlocal marked
            self.shot(1)
            area = self.pixels(1, MARGIN_AREA)
            marked = sum(1 for i in range(0, len(area) - 2, 3) if area[i:i + 3] != b"\xff\xff\xff")
            # Three bars, their strips and five labels with their frames and titles.
            return marked >= 1500

        try:
            fap.wait_for("the margin beside the text", drawn, 60, 1.0)
        except fap.Failure:
            raise fap.Failure(f"the margin beside the text draws only {marked} pixels")
        # Once the bars are there, a last look after the layout has settled.
        time.sleep(1)
        drawn()
        fap.log(f"the margin beside the text: {marked} pixels drawn")
        self.check_colours()

    def check_colours(self):
        """Each code's label is filled with that code's colour."""
        area = self.pixels(1, MARGIN_AREA)
        counts = dict.fromkeys(LABEL_HUES, 0)
        for i in range(0, len(area) - 2, 3):
            hue, saturation, _ = colorsys.rgb_to_hsv(*(c / 255 for c in area[i:i + 3]))
            if saturation < 0.15:
                continue
            for name, wanted in LABEL_HUES.items():
                if min(abs(hue * 360 - wanted), 360 - abs(hue * 360 - wanted)) < 5:
                    counts[name] += 1
        missing = [name for name, count in counts.items() if count < 200]
        if missing:
            raise fap.Failure(f"the labels {', '.join(missing)} lack their codes' colours: "
                              f"{counts}")
        fap.log(f"the labels in their codes' colours (pixels of each hue: {counts})")

    def pixels(self, step, area, origin=None):
        """The RGB bytes of `area` (left, top, width, height from `origin`, the project window's
        by default) in the screenshot of `step`."""
        x, y = origin or self.origin()
        left, top, width, height = area
        shot = os.path.join(self.out, f"{self.SHOTS}{step}.png")
        result = subprocess.run(["convert", shot, "-crop",
                                 f"{width}x{height}+{x + left}+{y + top}", "+repage", "-depth", "8",
                                 "rgb:-"], capture_output=True, timeout=15)
        if result.returncode != 0 or not result.stdout:
            raise fap.Failure(f"cannot read {shot}")
        return result.stdout

    # The long text (MarginProjectMaker long): the text and the margin beside it, the checkbox
    # "Show All Quotations" under them, the text's scroll bar, and the label hues of its codes.
    LONG_TEXT_AREA = (270, 110, 430, 650)
    LONG_MARGIN_AREA = (765, 110, 185, 650)
    SHOW_ALL = (491, 788)
    TEXT_SCROLL_BAR_X = 753
    LONG_HUES = {"Student engagement": 120, "Coping": 0, "Routine": 220, "Work": 282}

    def bands(self, step, area, match, least):
        """The tops of the runs of rows of `area` in which at least `least` pixels match."""
        left, top, width, height = area
        data = self.pixels(step, area)
        rows = []
        for row in range(height):
            line = data[row * width * 3:(row + 1) * width * 3]
            count = sum(1 for i in range(0, len(line) - 2, 3) if match(*line[i:i + 3]))
            rows.append(count >= least)
        return [top + row for row in range(height) if rows[row] and (row == 0 or not rows[row - 1])]

    @staticmethod
    def overlay_fill(r, g, b):
        # A passage's fill over the page: the quotations' light blue at a third, over white.
        return b > 235 and b - r >= 8 and b >= g >= r

    def label_fill(self, r, g, b):
        hue, saturation, _ = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)
        return saturation >= 0.15 and any(
            min(abs(hue * 360 - h), 360 - abs(hue * 360 - h)) < 5 for h in self.LONG_HUES.values())

    def scroll_bar_columns(self, step, left, width):
        """The columns from `left` on, `width` of them, that are drawn from top to bottom of the
        text's height, as a vertical scroll bar's track is (labels and bars never are)."""
        top, height = self.LONG_TEXT_AREA[1] + 20, self.LONG_TEXT_AREA[3] - 60
        data = self.pixels(step, (left, top, width, height))
        found = []
        for column in range(width):
            drawn = sum(1 for row in range(height)
                        if min(data[(row * width + column) * 3:(row * width + column) * 3 + 3]) < 250)
            if drawn >= height * 0.9:
                found.append(left + column)
        return found

    def one_scroll_bar(self, step):
        """The text's scroll bar stands beside text and margin; the margin has none of its own."""
        text = self.scroll_bar_columns(step, self.TEXT_SCROLL_BAR_X - 6, 12)
        margin = self.scroll_bar_columns(step, 952, 14)
        if not text:
            raise fap.Failure("the text's scroll bar is not found")
        if margin:
            raise fap.Failure(f"a second vertical scroll bar beside the margin (columns {margin})")
        fap.log(f"one vertical scroll bar, the text's (columns {text[0]}-{text[-1]})")

    def in_step(self, step, what):
        """Every label in the margin stands beside a passage the text draws, at most 4 pixels
        from the passage's top, and some label is in view."""
        self.shot(step)
        labels = self.bands(step, self.LONG_MARGIN_AREA, self.label_fill, 40)
        passages = self.bands(step, self.LONG_TEXT_AREA, self.overlay_fill, 40)
        if not labels:
            raise fap.Failure(f"{what}: no label in the margin (passages at {passages})")
        # Each passage's label hangs 2 points below its top.
        off = [y for y in labels if not any(abs(y - 2 - p) <= 4 for p in passages)]
        if off:
            raise fap.Failure(f"{what}: labels at {off} stand beside no passage (labels "
                              f"{labels}, passages {passages})")
        fap.log(f"{what}: labels at {labels} beside the passages at {passages}")
        self.one_scroll_bar(step)

    def scroll_long_text(self):
        """The text scrolled by the wheel, the keys and its scroll bar, and the margin by the
        wheel: each time the labels stay beside their passages (marginL1.png … marginL4.png)."""
        window = self.project_window()
        self.x.focus(window)
        time.sleep(1)
        self.choose_document()
        # The passages are drawn in the text once every quotation is shown.
        time.sleep(3)
        self.click_in(self.SHOW_ALL)
        ox, oy = self.origin()
        text = (ox + 480, oy + 420)
        self.x.move(*text)
        self.x.run("click", "--repeat", "12", "--delay", "40", "5")
        fap.wait_for("the wheel's scroll", lambda: self.try_in_step("L1", "the wheel over the "
                                                                     "text"), 30, 1.0)
        # To the end of the text, where "Work" stands.
        self.click_in((480, 420))
        self.x.key("ctrl+End")
        fap.wait_for("the keys' scroll", lambda: self.try_in_step("L2", "Ctrl+End in the text"),
                     30, 1.0)
        # A click into the scroll bar's track above its thumb: a page up.
        self.click_in((self.TEXT_SCROLL_BAR_X, 125))
        fap.wait_for("the scroll bar's scroll",
                     lambda: self.try_in_step("L3", "the text's scroll bar"), 30, 1.0)
        self.x.move(ox + 850, oy + 420)
        self.x.run("click", "--repeat", "4", "--delay", "40", "4")
        fap.wait_for("the margin's scroll",
                     lambda: self.try_in_step("L4", "the wheel over the margin"), 30, 1.0)

    def try_in_step(self, step, what):
        try:
            self.in_step(step, what)
            return True
        except fap.Failure as failure:
            fap.log(f"not yet: {failure}")
            return False

    def click_label(self):
        before = self.pixels(1, LABEL_AREA)
        self.click_in(LABEL_COPING)
        changed = 0

        def selected():
            nonlocal changed
            self.shot(2)
            after = self.pixels(2, LABEL_AREA)
            changed = sum(1 for i in range(0, len(after) - 2, 3)
                          if after[i:i + 3] != before[i:i + 3])
            # The selected label is filled: most of its pixels change.
            return changed >= len(after) // 6

        try:
            fap.wait_for("the label Coping selected", selected, 20, 0.5)
        except fap.Failure:
            raise fap.Failure(f"clicking the label Coping changed {changed} of its pixels")
        fap.log(f"the label Coping is selected ({changed} of its pixels changed)")


def drive(path):
    path.make_project()
    path.open_project()
    if path.long:
        path.scroll_long_text()
    else:
        path.open_document()
        path.click_label()


def main(argv):
    return fap.run_path(__file__, "MarginPath", argv,
                        lambda executable, maker, out, *long: MarginPath(executable, maker, out,
                                                                         bool(long)),
                        drive, paths=("executable", "maker", "out"), words=("long",))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
