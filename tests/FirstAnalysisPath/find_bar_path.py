#!/usr/bin/env python3
"""The text editor's find bar through the real executable on a virtual X server.

    find_bar_path.py <Tavrel executable> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. It makes a project, imports the interview and, in the text that opens:
shows the find bar with Ctrl+F, types "cope" (the first of its matches), presses Return (the
search again, from the first match) and Find Next (the second), types "COPE" (case counts until
Ignore Case is chosen: no match), chooses Ignore Case from the field's menu (found again), and
closes the bar with Escape. Every step is photographed (find1.png … find7.png).
Exit status 0 passes, 77 skips, anything else fails with the step that failed.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402

TEXT_MIDDLE = (fap.TEXT_LEFT + 200, 400)
# The search icon at the left end of the find bar's field, in the project window.
SEARCH_ICON = (313, 112)


class FindBarPath(fap.Path):
    def shot(self, step):
        self.x.screenshot(os.path.join(self.out, f"find{step}.png"))

    def import_interview(self):
        self.import_files([os.path.basename(self.interview)])
        self.imported("the interview")
        self.expect("the saved documents with the interview", self.save()["documents"], 1)
        # The text is shown once its title is drawn; the page measures its layout after that.
        time.sleep(3)
        self.shot(1)
        fap.log("the interview is imported and shown")

    def find(self):
        window = self.project_window()
        self.x.focus(window)
        self.click_in(TEXT_MIDDLE)
        time.sleep(0.5)
        self.x.key("ctrl+f")
        time.sleep(1)
        self.x.type("cope")
        time.sleep(1.5)
        self.shot(2)
        fap.log("Ctrl+F, cope typed")
        self.x.key("Return")
        time.sleep(0.8)
        self.x.key("ctrl+g")
        time.sleep(1.5)
        self.shot(3)
        fap.log("Return, then Find Next")
        self.x.key("ctrl+a")
        self.x.type("COPE")
        time.sleep(1.5)
        self.shot(4)
        fap.log("COPE typed: case counts")
        # The search icon's menu, its first item "Ignore Case": COPE is found again.
        self.click_in(SEARCH_ICON)
        time.sleep(1)
        self.shot(5)
        self.x.key("Down", "Return")
        time.sleep(1.5)
        self.shot(6)
        fap.log("Ignore Case chosen from the field's menu")
        self.x.key("Escape")
        time.sleep(1.5)
        self.shot(7)
        fap.log("Escape closed the bar")


def drive(path):
    path.step1()
    path.import_interview()
    path.find()


def main(argv):
    return fap.run_path(__file__, "FindBarPath", argv, FindBarPath, drive)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
