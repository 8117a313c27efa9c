#!/usr/bin/env python3
"""The query tool and a smart code's query editor, driven in the real executable on a virtual X
server.

    query_path.py <Tavrel executable> <QueryProjectMaker> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py, margin_path.py): its own
display under `xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool
for the pointer and the keys. QueryProjectMaker makes the project "Query study" beforehand: eight
coded passages, five coded "Coping", five "Family", two of them both. In Tools > Query Tool the
default query lists Coping's five (query1-tool.png); "Family" chosen in the rule's pop-up lists
Family's five (query2-popup.png); a second rule, under "all", lists the two coded with both
(query3-two.png). "Create Smart Code…" named "Both" puts the code into the codes navigator
(query4-sheet.png, query5-codes.png); its "Edit Query" opens "Edit Smart Code Both" with the
same rules and quotations (query6-codemenu.png, query7-editor.png); "any" in its title row is
stored at once and the list shows all eight (query8-quantifier.png, query9-any.png). After a
save, quit and start both windows are back and the store holds the union of the two codes
(query10-restart.png). The listed quotations are read as the list copies them (QueryProjectMaker
clipboard). Exit status 0 passes, 77 skips, anything else fails with the step that failed.
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402
import word_frequencies_path as wp  # noqa: E402

PROJECT = "Query study"
PASSAGES = [f"passage{n}" for n in range(1, 9)]
MENU_TOOLS = (203, 8)
ITEM_QUERY_TOOL = (243, 343)
# In the query tool window (900 by 620 at the screen's top left): the list, the first rule's
# code pop-up.
LIST = (300, 160)
CODE_POPUP = (184, 86)
FAMILY_ITEM = (207, 127)
ADD_RULE = (888, 85)
CREATE_SMART_CODE = (75, 33)
# In the project window: the navigator's codes tab and its first row.
CODES_TAB = (130, 90)
CODE_ROW = (42, 132)
# The code menu's "Edit Query", from the clicked row.
EDIT_QUERY = (59, 100)
# In the query editor window (560 by 480 at the screen's top left): the title row's quantifier.
QUANTIFIER = (207, 31)
ANY_ITEM = (227, 72)


class QueryPath(wp.WordsPath):
    SHOTS = "query"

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

    def tool_window(self, timeout=30.0):
        return self.x.window("^Query Tool", timeout)

    def listed(self, window):
        """The quotations the list shows, as it copies them (every row selected, then Copy)."""
        self.click_at(window, LIST)
        for _ in range(10):
            self.x.key("shift+Down")
        return sorted(t for t in self.copied().split("\n") if t)

    def query_tool(self):
        """Tools > Query Tool: the first code's quotations, then Family's, then both codes'."""
        self.menu(MENU_TOOLS, ITEM_QUERY_TOOL)
        window = self.tool_window()
        self.x.focus(window)
        time.sleep(2)
        self.shot("1-tool")
        self.expect("the default query's quotations (coded with Coping)", self.listed(window),
                    PASSAGES[:5])
        self.click_at(window, CODE_POPUP)
        time.sleep(1)
        self.shot("2-popup")
        self.click_at(window, FAMILY_ITEM)
        time.sleep(1.5)
        self.expect("the quotations coded with Family", self.listed(window), PASSAGES[3:])
        # The new rule after the first: "Is coded with" the first code, under "all".
        self.click_at(window, ADD_RULE)
        time.sleep(1.5)
        self.shot("3-two")
        self.expect("the quotations coded with both", self.listed(window), PASSAGES[3:5])
        fap.log("the query tool follows each rule: 5, 5 and 2 quotations")
        return window

    def smart_code(self, window):
        """"Create Smart Code…" named "Both": listed in the codes navigator."""
        self.click_at(window, CREATE_SMART_CODE)
        time.sleep(1.5)
        self.shot("4-sheet")
        self.x.type("Both")
        self.x.key("Return")
        time.sleep(1.5)
        # Moved aside, so that the project window's navigator can be reached.
        self.x.run("windowmove", str(window), "700", "380")
        time.sleep(0.5)
        self.x.focus(self.project_window())
        self.click_in(CODES_TAB)
        time.sleep(1)
        self.shot("5-codes")

    def query_editor(self):
        """The smart code's "Edit Query": its window with the same rules; "any" stored."""
        self.click_in(CODE_ROW)
        x, y = self.origin()
        self.x.click(x + CODE_ROW[0], y + CODE_ROW[1], 3)
        time.sleep(1)
        self.shot("6-codemenu")
        self.click_in((CODE_ROW[0] + EDIT_QUERY[0], CODE_ROW[1] + EDIT_QUERY[1]))
        editor = self.x.window("^Edit Smart Code Both$", 30)
        self.x.focus(editor)
        time.sleep(2)
        self.shot("7-editor")
        self.expect("the smart code's quotations", self.listed(editor), PASSAGES[3:5])
        self.click_at(editor, QUANTIFIER)
        time.sleep(1)
        self.shot("8-quantifier")
        self.click_at(editor, ANY_ITEM)
        time.sleep(2)
        self.shot("9-any")
        self.expect("the smart code's quotations under \"any\"", self.listed(editor), PASSAGES)
        fap.log("the query editor shows the smart code's rules; \"any\" is stored at once")

    def restart(self):
        """Saved, quit and started again: both windows back, the stored query term rows."""
        self.quit_and_start(PROJECT)
        fap.wait_for("the query editor back", lambda: self.x.windows("^Edit Smart Code Both$"), 60)
        fap.wait_for("the query tool back", lambda: self.x.windows("^Query Tool$"), 60)
        time.sleep(2)
        self.shot("10-restart")
        fap.log(f"after the restart: {self.x.titles()}")
        store = fap.saved_store(self.sandbox)
        # The stored form: a union (9) over the two codes (2), in the rules' order.
        root = fap.query(store, "SELECT t.a_operation FROM T_QueryTerm t JOIN T_Tag c "
                         "ON c.r_queryTerm = t.pk WHERE c.a_name = 'Both'")
        rows = fap.query(store, "SELECT t.a_operation, r.a_name "
                         "FROM T_QueryTerm t JOIN T_Tag c ON c.a_name = 'Both' "
                         "LEFT JOIN T_Tag r ON r.pk = t.r_representedTag "
                         "WHERE t.r_superTerm = c.r_queryTerm ORDER BY t.o_superTerm")
        self.expect("the stored query's root", root, [(9,)])
        self.expect("the stored query's codes", rows, [(2, "Family"), (2, "Coping")])
        fap.log("the store holds the union of Family and Coping")


def drive(path):
    path.make_project()
    path.open_project()
    window = path.query_tool()
    path.smart_code(window)
    path.query_editor()
    path.restart()


def main(argv):
    return fap.run_path(__file__, "QueryPath", argv, QueryPath, drive,
                        paths=("executable", "maker", "out"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
