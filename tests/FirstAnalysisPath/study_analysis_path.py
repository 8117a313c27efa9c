#!/usr/bin/env python3
"""The analysis of the mixed study, on the project the import run kept (study_path.py), in the
real executable on a virtual X server.

    study_analysis_path.py <Tavrel executable> <QueryProjectMaker> <folder for screenshots and logs> [tables | network]

QueryProjectMaker only reads the display's clipboard (what a list or table copied). Each run
goes on from the project as the import run left it: "Mixed study" with six documents and five
quotations coded "Trust". The run "tables" (the default) drives steps 4 to 6, "network" steps 7
and 8 (after the codings of Family of step 4, unchecked there).

4. The Word interview's passage and the PDF's text line coded "Family" from the quotation list's
   menu (studyA4-menu.png, studyA4-family.png); in Tools > Query Tool the default rule lists
   Family's two (studyA4-query.png), Trust chosen lists the five (studyA4-trust.png), a second
   rule under "all" lists the two coded with both (studyA4-both.png); "Create Smart Code…"
   named "Trust and Family" puts it in the code list counted 2 (studyA4-codes.png), and the
   store holds its term, the intersection of the two codes.
5. Tools > Code Co-Occurrence Table with Trust and Family as columns and rows, and Tools >
   Code-Document Table with both codes and every document: their exported cells are the counts
   the store's codings give (studyA5-cooccurrence.png, studyA5-document.png); a click on a cell
   lists its quotations (studyA5-cell.png, studyA5-document-cell.png).
6. Tools > Word Frequencies over the Word interview shows the words and counts of the test's
   own count of the interview's stored text (studyA6-count.png); with the preset English stop
   list chosen in the options, a word added to it from the table's menu is gone
   (studyA6-list.png, studyA6-menu.png, studyA6-stopped.png), and the store holds it in a stop
   list.
7. "Open in Network" on Trust in the code list (studyN7-menu.png): a network of Trust
   (studyN7-network.png); "Add Co-Occurring Codes" adds Family (studyN7-family.png); an
   Option-drag from Trust onto Family links them "is associated with" (studyN7-relation-menu.png,
   studyN7-linked.png); Add Neighbors > Quotations adds Trust's five (studyN7-quotations.png);
   the grid layout moves the nodes (studyN7-layout.png) and an undo puts every stored frame
   back (studyN7-undone.png).
8. The navigator's search for "market" (a line of each page of the article) and "nurses" (the
   interviews' passage and table): the hits listed with highlighted previews (studyN8-pdf.png,
   studyN8-interview.png); Ctrl+F in the Word interview finds "nurses" and marks its matches
   (studyN8-find.png).

Exit status 0 passes, 77 skips (a tool or an unprivileged user is missing), anything else fails
with the step that failed.
"""

import html
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402
import study_path  # noqa: E402
import analysis_tables_path as at  # noqa: E402
import network_path as nw  # noqa: E402
import search_path as sp  # noqa: E402
import query_path as qp  # noqa: E402
import word_frequencies_path as wp  # noqa: E402

fap.HARD_LIMIT = 390
fap.DEADLINE = time.monotonic() + 380

# The navigator's list rows (from the first) and the context menu's "Add Coding" below a right
# click on a quotation.
LIST_ROW = fap.LIST_ROW_1
ROW = study_path.ROW
QUOTATION_ADD_CODING = (62, 100)
SMART_CODE = "Trust and Family"
# In the network editor: the nodes of Trust and Family.
TRUST_NODE = (317, 124)
FAMILY_NODE = (321, 226)
# Below a right click on Trust's node: "Add Co-Occurring Codes", and the submenu's "Quotations"
# of "Add Neighbors" (in the window).
ADD_CO_OCCURRING = 214
NEIGHBORS_QUOTATIONS = (TRUST_NODE[0] + 257, TRUST_NODE[1] + 258)
# The code menu's "Open in Network", from the clicked row.
OPEN_IN_NETWORK = (78, 54)
# In the co-occurrence window: the cell of Trust (column) and Family (row), and the lists of
# the quotations of a cell's column code and row code.
COOCCURRENCE_CELL = (500, 76)
COOCCURRENCE_PANES = [(369, 590), (790, 590)]
# In the code-document window: the cell of Trust in the article, and its quotations' list.
DOCUMENT_CELL = (953, 99)
DOCUMENT_PANE = (711, 632)
# A word of the article (on each page) and one of the interview; a place in the interview's
# text below its lines.
PDF_WORD = "market"
INTERVIEW_WORD = "nurses"
FIND_TEXT = (600, 680)
# The interview's lines down to its table, where the find bar marks its matches.
FIND_AREA = (262, 120, 500, 420)
# The word the word frequencies' table adds to a stop list.
STOP_WORD = "ana"
# The documents as the lists number them.
DOCUMENT_ORDER = [study_path.WORD, study_path.OPEN, study_path.RICH, study_path.ARTICLE,
                  study_path.PHOTO, study_path.RECORDING]
# The column of the counts at the ends of the code list's first rows.
CODE_COUNTS = (246, 125, 12, 57)


class StudyAnalysisPath(study_path.StudyPath):
    SHOTS = "studyA"

    def __init__(self, executable, maker, out):
        super().__init__(executable, out)
        self.maker = self.sandbox._reachable(maker)

    # What the list, table and word runs use to read what a window shows.
    click_at = wp.WordsPath.click_at
    clipboard = wp.WordsPath.clipboard
    copied = wp.WordsPath.copied
    shown_words = wp.WordsPath.shown_words
    set_minimum = wp.WordsPath.set_minimum
    listed = qp.QueryPath.listed
    highlighted = sp.SearchPath.highlighted
    context_item = nw.NetworkPath.context_item
    frames = nw.NetworkPath.frames
    export_table = at.TablesPath.export_table
    open_tool = at.TablesPath.open_tool
    exported_workbook = at.TablesPath.exported_workbook

    def pane_quotations(self, window, pane):
        """The quotations a table window's pane lists, as it copies them (its rows selected
        from the first, then Copy)."""
        self.click_at(window, pane)
        for _ in range(4):
            self.x.key("shift+Down")
        return sorted(t for t in self.copied().split("\n") if t)

    def count_marks(self):
        """The counts the code list draws at the ends of its rows, top down: the dark pixels of
        each run of lines of the count column that holds any."""
        left, top, width, height = CODE_COUNTS
        pixels = self.crop(CODE_COUNTS)
        lines = [[sum(pixels[3 * (y * width + x):3 * (y * width + x) + 3]) < 600
                  for x in range(width)] for y in range(height)]
        marks, mark = [], []
        for line in lines:
            if any(line):
                mark.append(tuple(line))
            elif mark:
                marks.append(tuple(mark))
                mark = []
        return marks

    def shot(self, step):
        self.x.screenshot(os.path.join(self.out, f"{self.SHOTS}{step}.png"))

    def codings(self):
        """The saved codings: (code, document, quotation text or kind) of each."""
        rows = fap.query(self.store(), """
            SELECT t.a_name, d.a_name, q.pk FROM T_TagQuotationLink c
            JOIN T_Tag t ON t.pk = c.r_source JOIN T_Quotation q ON q.pk = c.r_target
            JOIN T_Layer l ON l.pk = q.r_layer JOIN T_Document d ON d.pk = l.r_document
            ORDER BY t.a_name, d.a_number, q.pk""")
        if rows is None:
            raise fap.Failure("cannot read the codings")
        return rows

    # 4. Family on two quotations, the query of both codes, the smart code.
    def step4(self):
        self.code_family()
        self.query()

    def code_family(self):
        """The Word interview's passage and the PDF's text line, chosen in the quotation list,
        coded Family from its menu."""
        self.no_dialog(None, "the windows over the project window")
        self.x.focus(self.project_window())
        self.click_in(fap.QUOTATIONS_TAB)
        time.sleep(1)
        self.click_in(LIST_ROW)
        x, y = self.origin()
        self.x.run("keydown", "ctrl")
        self.x.click(x + LIST_ROW[0], y + LIST_ROW[1] + ROW)
        self.x.run("keyup", "ctrl")
        time.sleep(0.5)
        self.x.click(x + LIST_ROW[0], y + LIST_ROW[1] + ROW, 3)
        time.sleep(1)
        self.shot("4-menu")
        window = self.project_window()
        self.click_in((LIST_ROW[0] + QUOTATION_ADD_CODING[0],
                       LIST_ROW[1] + ROW + QUOTATION_ADD_CODING[1]))
        sheet = self.dialog(window, "the Add Coding sheet")
        self.x.focus(sheet)
        self.x.type("Family")
        time.sleep(0.5)
        for _ in range(3):
            self.x.key("Return")
            time.sleep(0.7)
            if not self.others(window):
                break
        self.edited("the coding with Family")
        self.shot("4-family")
        made = self.save()
        self.expect("the codes", made["codes"], ["Family", "Trust"])
        self.expect("the quotations and codings", (made["quotations"], made["codings"]), (5, 7))
        family = [(d, q) for c, d, q in self.codings() if c == "Family"]
        self.expect("the quotations coded Family", [d for d, _ in family],
                    [study_path.WORD, study_path.ARTICLE])
        fap.log("Family coded on the interview's passage and the article's line")

    def query(self):
        """The query tool's rules, each followed by its list; the smart code of both codes."""
        self.menu(qp.MENU_TOOLS, qp.ITEM_QUERY_TOOL)
        tool = self.x.window("^Query Tool", 30)
        self.x.focus(tool)
        time.sleep(2)
        self.shot("4-query")
        family_texts = [study_path.PASSAGE, study_path.LINES[1]]
        self.expect("the default query's quotations (coded with Family)", self.listed(tool),
                    sorted(family_texts))
        self.click_at(tool, qp.CODE_POPUP)
        time.sleep(1)
        self.click_at(tool, qp.FAMILY_ITEM)
        time.sleep(1.5)
        self.shot("4-trust")
        trust = self.listed(tool)
        fap.log(f"the quotations coded with Trust: {trust}")
        # The list follows the changed rule: as many as the store codes with Trust, Family's
        # two among them.
        coded = [q for c, _, q in self.codings() if c == "Trust"]
        self.expect("the number of quotations coded with Trust", len(trust), len(coded))
        if not set(family_texts) < set(trust):
            raise fap.Failure(f"the quotations coded with Trust lack Family's: {trust}")
        self.click_at(tool, qp.ADD_RULE)
        time.sleep(1.5)
        self.shot("4-both")
        self.expect("the quotations coded with Trust and with Family", self.listed(tool),
                    sorted(family_texts))
        fap.log("the query tool follows each rule: 2, 5 and 2 quotations")
        self.click_at(tool, qp.CREATE_SMART_CODE)
        time.sleep(1.5)
        self.x.type(SMART_CODE)
        self.x.key("Return")
        time.sleep(1.5)
        self.x.run("windowmove", str(tool), "700", "380")
        time.sleep(0.5)
        self.x.focus(self.project_window())
        self.click_in(fap.CODES_TAB)
        time.sleep(1)
        self.shot("4-codes")
        made = self.save()
        self.expect("the codes with the smart code", made["codes"],
                    ["Family", "Trust", SMART_CODE])
        self.expect("the codings with the smart code", made["codings"], 7)
        store = self.store()
        root = fap.query(store, "SELECT t.a_operation FROM T_QueryTerm t JOIN T_Tag c "
                         "ON c.r_queryTerm = t.pk WHERE c.a_name = ?", (SMART_CODE,))
        rows = fap.query(store, "SELECT t.a_operation, r.a_name "
                         "FROM T_QueryTerm t JOIN T_Tag c ON c.a_name = ? "
                         "LEFT JOIN T_Tag r ON r.pk = t.r_representedTag "
                         "WHERE t.r_superTerm = c.r_queryTerm ORDER BY t.o_superTerm",
                         (SMART_CODE,))
        fap.log(f"the smart code's stored query: {root} {rows}")
        self.expect("the stored query (an intersection of the two codes)", (root, rows),
                    ([(8,)], [(2, "Trust"), (2, "Family")]))
        # The code list counts Family 2, Trust 5 and the smart code 2: the smart code's count
        # is drawn as Family's, unlike Trust's.
        marks = self.count_marks()
        fap.log(f"the code list's counts: {[len(m) for m in marks]} lines, "
                f"{[sum(map(sum, m)) for m in marks]} pixels")
        if len(marks) != 3 or marks[2] != marks[0] or marks[1] == marks[0]:
            raise fap.Failure("the code list does not count the smart code's two quotations")
        fap.log(f"step 4: Family on two quotations, the query of both codes, {SMART_CODE!r} "
                "counted 2 in the code list")

    # 5. Both tables of the two codes: their cells are the store's counts; a cell's quotations.
    def step5(self):
        for tool in self.x.windows("^Query Tool"):
            self.x.run("windowminimize", str(tool))
        time.sleep(0.5)
        window = self.open_tool(at.ITEM_COOCCURRENCE_TABLE, "^Code Co-Occurrence Table")
        for name in ("Family", "Trust"):
            self.click_at(window, at.COLUMN_CHECKS[{"Family": "Anger", "Trust": "Fear"}[name]])
            time.sleep(0.3)
            self.click_at(window, at.ROW_CHECKS[{"Family": "Anger", "Trust": "Fear"}[name]])
            time.sleep(0.3)
        time.sleep(1.5)
        self.shot("5-cooccurrence")
        found = at.row_numbers(self.export_table(window, at.EXPORT_BUTTON,
                                                 "Code Co-Occurrence Table", "A5"))
        coded = self.codings()
        both = len({q for c, _, q in coded if c == "Family"}
                   & {q for c, _, q in coded if c == "Trust"})
        fap.log(f"the co-occurrence table: {found}, {both} quotations coded with both")
        self.expect("the co-occurrence counts", found, {"Family": [0.0, float(both)],
                                                         "Trust": [float(both), 0.0]})
        self.click_at(window, COOCCURRENCE_CELL)
        time.sleep(2)
        self.shot("5-cell")
        for pane in COOCCURRENCE_PANES:
            self.expect("the quotations of the cell of Trust and Family",
                        self.pane_quotations(window, pane),
                        sorted([study_path.PASSAGE, study_path.LINES[1]]))
        self.x.run("windowmove", str(window), "600", "320")
        time.sleep(0.5)
        document = self.open_tool(at.ITEM_TAG_DOCUMENT_TABLE, "^Code-Document Table")
        for point in [(15, 56), (15, 74)] + [(12, 390 + 18 * row) for row in range(6)]:
            self.click_at(document, point)
            time.sleep(0.3)
        time.sleep(2)
        self.shot("5-document")
        found = at.row_numbers(self.export_table(document, at.DOCUMENT_EXPORT_BUTTON,
                                                 "Statistics", "A5b"))
        names = [name for name, _ in sorted(study_path.EXPECTED_DOCUMENTS,
                                            key=lambda d: DOCUMENT_ORDER.index(d[0]))]
        counts = {code: [float(sum(1 for c, d, _ in coded if c == code and d == name))
                         for name in names] for code in ("Family", "Trust")}
        expected = {code: row + [sum(row)] for code, row in counts.items()}
        expected["Totals"] = [a + b for a, b in zip(expected["Family"], expected["Trust"])]
        fap.log(f"the code-document table: {found}")
        self.expect("the code-document counts", found, expected)
        self.click_at(document, DOCUMENT_CELL)
        time.sleep(2)
        self.shot("5-document-cell")
        self.expect("the quotations of Trust in the article",
                    self.pane_quotations(document, DOCUMENT_PANE),
                    sorted([study_path.LINES[1], "Quotation 4:2"]))
        self.x.run("windowmove", str(document), "500", "300")
        fap.log("step 5: both tables count what the store holds; their cells list their "
                "quotations")

    # 6. Word frequencies of the Word interview against the test's own count.
    def step6(self):
        self.x.focus(self.project_window())
        self.click_in(wp.MENU_TOOLS)
        time.sleep(0.8)
        self.click_in(wp.ITEM_WORD_FREQUENCIES)
        window = self.x.window("^Word Frequencies", 30)
        self.x.focus(window)
        time.sleep(1)
        self.click_at(window, wp.CHECK_FIRST)
        time.sleep(2)
        self.shot("6-count")
        counts = word_counts(self.interview_text())
        fap.log(f"the test's count of the interview: {sorted(counts.items())}")
        self.expect("the interview's words", self.shown_words(window), sorted(counts))
        for least in (2, 3):
            self.set_minimum(window, least)
            self.expect(f"the words counted {least} times or more", self.shown_words(window),
                        sorted(w for w, n in counts.items() if n >= least))
        self.set_minimum(window, 1)
        self.click_at(window, wp.STOP_LIST_RADIO)
        time.sleep(0.5)
        self.click_at(window, wp.STOP_LIST_POPUP)
        time.sleep(0.8)
        self.click_at(window, wp.STOP_LIST_ITEM)
        time.sleep(1.5)
        words = self.shown_words(window)
        self.shot("6-list")
        # The list chosen, the first the pop-up offers (English, among the lists the project was
        # made with), leaves out "and" and keeps a word of the interview it does not hold.
        if "and" in words or STOP_WORD not in words or not set(words) < set(counts):
            raise fap.Failure(f"the words with a stop list in force: {words}")
        before = words
        row = (wp.TABLE[0], wp.FIRST_ROW + wp.ROW_HEIGHT * words.index(STOP_WORD))
        self.click_at(window, row)
        self.click_at(window, row, 3)
        time.sleep(0.8)
        self.shot("6-menu")
        self.click_at(window, (row[0] + 75, row[1] + 34))
        words = fap.wait_for(f"the recount without {STOP_WORD!r}",
                             lambda: (lambda w: w if STOP_WORD not in w else None)(
                                 self.shown_words(window)), 20, 0.5)
        self.shot("6-stopped")
        self.expect("the words after adding one to the stop list", words,
                    sorted(w for w in before if w != STOP_WORD))
        made = self.save()
        rows = fap.query(self.store(), "SELECT l.a_name, l.a_type FROM T_Word w "
                         "JOIN T_WordList l ON l.pk = w.r_wordList WHERE w.a_text = ?", (STOP_WORD,))
        self.expect("the stop list holding the word", rows, [("English", 1)])
        self.expect("the codings after the word frequencies", made["codings"], 7)
        fap.log(f"step 6: the interview's {sum(counts.values())} words counted as the test "
                f"counts them; {STOP_WORD!r} added to the stop list is gone")

    def interview_text(self):
        """The Word interview's plain text, from its stored text."""
        pages = self.text_contents()
        texts = {html_text(page) for page in pages}
        if len(texts) != 1:
            raise fap.Failure(f"the interviews' stored texts differ: {texts}")
        return texts.pop()


    # 7. Trust in a network of its own with its quotations and Family, a named link, a layout
    # and its undo.
    def step7(self):
        self.code_family()
        self.no_dialog(None, "the windows over the project window")
        self.x.focus(self.project_window())
        self.click_in(fap.CODES_TAB)
        time.sleep(1)
        trust = (LIST_ROW[0], LIST_ROW[1] + ROW)
        self.click_in(trust)
        x, y = self.origin()
        self.x.click(x + trust[0], y + trust[1], 3)
        time.sleep(1)
        self.shot("7-menu")
        self.click_in((trust[0] + OPEN_IN_NETWORK[0], trust[1] + OPEN_IN_NETWORK[1]))
        time.sleep(3)
        self.shot("7-network")
        self.context_item(TRUST_NODE, ADD_CO_OCCURRING)
        self.shot("7-family")
        # Trust Option-dragged onto Family: the drop menu's relation links them.
        self.click_in(nw.EMPTY_CANVAS)
        time.sleep(0.5)
        self.click_in(TRUST_NODE)
        time.sleep(0.5)
        x, y = self.origin()
        self.x.run("keydown", "alt")
        self.x.drag(x + TRUST_NODE[0], y + TRUST_NODE[1], x + FAMILY_NODE[0], y + FAMILY_NODE[1])
        self.x.run("keyup", "alt")
        time.sleep(1.5)
        self.shot("7-relation-menu")
        self.x.click(x + FAMILY_NODE[0] + 106, y + FAMILY_NODE[1] + nw.DROP_ASSOCIATED)
        time.sleep(1.5)
        self.shot("7-linked")
        self.save_network()
        self.expect("the link of the two codes", self.code_links(),
                    [("Trust", "is associated with", "Family")])
        # Trust's quotations (Add Neighbors > Quotations).
        self.click_in(nw.EMPTY_CANVAS)
        time.sleep(0.5)
        self.context_item(TRUST_NODE, nw.CODE_ADD_NEIGHBORS, NEIGHBORS_QUOTATIONS)
        self.shot("7-quotations")
        self.save_network()
        self.expect("the network's codes and quotations", self.network_nodes(),
                    (["Family", "Trust"], 5))
        placed = self.frames()
        # The grid layout moves the nodes; one undo puts them back.
        self.click_in(nw.EMPTY_CANVAS)
        time.sleep(0.5)
        self.click_in(nw.LAYOUT_PULL_DOWN)
        time.sleep(1)
        self.shot("7-layout-menu")
        self.click_in(nw.LAYOUT_GRID)
        time.sleep(2)
        self.shot("7-layout")
        self.save_network()
        laid_out = self.frames()
        if laid_out == placed:
            raise fap.Failure("the grid layout left every node where it was")
        self.x.key("ctrl+z")
        time.sleep(2)
        self.shot("7-undone")
        self.save_network()
        self.expect("the frames after undoing the layout", self.frames(), placed)
        self.expect("the link after undoing the layout", self.code_links(),
                    [("Trust", "is associated with", "Family")])
        fap.log(f"step 7: Trust's network with Family and its five quotations, the codes "
                f"linked, laid out and the layout undone ({len(placed)} frames)")

    def code_links(self):
        rows = fap.query(self.store(), "SELECT s.a_name, r.a_name, t.a_name FROM T_TagTagLink l "
                         "JOIN T_Tag s ON s.pk = l.r_source JOIN T_Tag t ON t.pk = l.r_target "
                         "LEFT JOIN T_Relation r ON r.pk = l.r_relation")
        if rows is None:
            raise fap.Failure("cannot read the links of codes")
        return rows

    def save_network(self):
        self.x.focus(self.project_window())
        self.x.key("ctrl+s")
        self.x.window(f"^{re.escape(fap.PROJECT)}$", 30)

    def network_nodes(self):
        """The nodes of the newest network: its codes' names and its quotations' texts or
        names."""
        store = self.store()
        codes = fap.query(store, "SELECT t.a_name FROM T_TagNode n JOIN T_Tag t "
                          "ON t.pk = n.r_representedEntity WHERE n.r_network = "
                          "(SELECT MAX(pk) FROM T_Network) ORDER BY t.a_name")
        quotations = fap.query(store, "SELECT COUNT(*) FROM T_QuotationNode WHERE r_network = "
                               "(SELECT MAX(pk) FROM T_Network)")
        return [name for name, in codes], quotations[0][0]

    # 8. The project's search for a word of the article and one of the interview; the find bar
    # in the open interview.
    def step8(self):
        for word, what in ((PDF_WORD, "pdf"), (INTERVIEW_WORD, "interview")):
            self.search(word, what)
        self.open_document(1)
        self.click_in(FIND_TEXT)
        time.sleep(0.5)
        self.x.key("ctrl+f")
        time.sleep(1)
        self.x.key("ctrl+a")
        self.x.type(INTERVIEW_WORD)
        self.x.key("Return")
        time.sleep(1.5)
        self.shot("8-find")
        found = self.highlighted(f"{self.SHOTS}8-find.png", FIND_AREA)
        if found < 50:
            raise fap.Failure(f"the find bar shows no match of {INTERVIEW_WORD!r} in the "
                              f"interview ({found:.0f} highlighted pixels)")
        self.x.key("Escape")
        fap.log(f"step 8: {PDF_WORD!r} and {INTERVIEW_WORD!r} found in the project with "
                f"highlighted previews, {INTERVIEW_WORD!r} by the find bar in the interview")

    def search(self, word, what):
        """The navigator's search for a word: its hits' previews highlighted."""
        self.no_dialog(None, "the windows over the project window")
        self.x.focus(self.project_window())
        self.click_in(sp.SEARCH_TAB)
        time.sleep(1.5)
        self.click_in(sp.SEARCH_FIELD)
        time.sleep(0.3)
        self.x.key("ctrl+a")
        self.x.type(word)
        self.x.key("Return")
        # One highlighted preview for each place of the word in the article's pages and the
        # interviews' stored texts (the list before this search shows another word's).
        pattern = re.compile(rf"\b{re.escape(word)}\b", re.IGNORECASE)
        expected = sum(len(pattern.findall(line.format(page=page)))
                       for page in (1, 2, 3) for line in study_path.LINES)
        expected += sum(len(pattern.findall(html_text(page))) for page in self.text_contents())
        shot = f"{self.SHOTS}8-{what}.png"
        hits, previews = 0, 0

        def listed():
            nonlocal hits, previews
            self.shot(f"8-{what}")
            hits = self.highlighted(shot, sp.RESULTS)
            previews = self.highlighted_lines(sp.RESULTS)
            return hits >= 200 and previews == expected

        try:
            fap.wait_for(f"the hits of {word!r}", listed, 20, 1.0)
        except fap.Failure:
            raise fap.Failure(f"the search for {word!r} shows {previews} highlighted previews "
                              f"({hits:.0f} pixels), not the {expected} places of the word")
        fap.log(f"{word!r} searched: {previews} highlighted previews ({hits:.0f} pixels)")

    def highlighted_lines(self, area):
        """How many runs of lines of an area of the project window show the hits' highlight."""
        left, top, width, height = area
        pixels = self.crop(area)
        colour = tuple(int(v) for v in re.findall(r"\d+", sp.HIGHLIGHT))
        runs, inside = 0, False
        for y in range(height):
            line = pixels[3 * y * width:3 * (y + 1) * width]
            lit = any(all(abs(line[3 * x + c] - colour[c]) <= 12 for c in range(3))
                      for x in range(width))
            runs += lit and not inside
            inside = lit
        return runs


def html_text(page):
    """The text of a stored page: its tags left out, its entities read."""
    body = re.sub(r"(?s)<head.*?</head>", " ", page)
    return html.unescape(re.sub(r"<[^>]+>", " ", body))


def word_counts(text):
    """How often each word (a run of letters and digits, case ignored) stands in the text."""
    counts = {}
    for word in re.findall(r"\w+", text.lower()):
        counts[word] = counts.get(word, 0) + 1
    return counts


# The steps of each run.
RUNS = {"tables": (4, 5, 6), "network": (7, 8)}


def make_path(executable, maker, out, run="tables"):
    path = StudyAnalysisPath(executable, maker, out)
    path.steps = RUNS[run]
    path.SHOTS = "studyA" if run == "tables" else "studyN"
    return path


def drive(path):
    study_path.resume(path)
    time.sleep(3)
    path.shot("0-resumed")
    for step in path.steps:
        getattr(path, f"step{step}")()


def main(argv):
    return fap.run_path(__file__, "StudyAnalysisPath", argv, make_path, drive,
                        paths=("executable", "maker", "out"), words=tuple(RUNS))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
