#!/usr/bin/env python3
"""The intercoder agreement window, driven in the real executable on a virtual X server.

    agreement_window_path.py <Tavrel executable> <AgreementProjectMaker> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py, margin_path.py): its own
display under `xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool
for the pointer and the keys. AgreementProjectMaker makes the project "Agreement study" beforehand,
in the intercoder agreement mode: the coders Ann and Bob, the texts Interview A and Interview B and
the codes A and B, each coder coding overlapping passages of both. Project > Calculate Intercoder
Agreement opens the window (moved to the screen's right, so the project window's code list stays
in reach); "Add Users" takes Ann and Bob, "Add Documents" both interviews (agreement1-added.png),
and A and B dragged from the code list onto the first document form the semantic domain
(agreement2-domain.png). "Simple Percent Agreement" and then "Krippendorff’s c-α-binary" chosen in
"Agreement Measure" with the document details shown (agreement3-percent.png, agreement4-binary.png):
the coefficients of "All Documents" and of each interview, as "Export Results" writes them, are the
strings the run's own computation gives from the saved store (its ranges read with sqlite3,
read-only, the documents' lengths from their texts in the library). A click on a mark of Ann's A
strip of Interview A selects its quotation in the quotation list (agreement5-stretch.png). Ann then
codes one more passage of Interview B with B in the project window: the strip and the value
follow, equal to the computation over the store with that coding (agreement6-after.png). Saved,
quit and started again, the window is back with its coders, documents and domain and shows the
same values (agreement7-restart.png); the store passes `PRAGMA integrity_check` and its row counts
are the maker's with the one quotation and coding added. Exit status 0 passes, 77 skips, anything
else fails with the step that failed.
"""

import html
import os
import re
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import data_export_path as dx  # noqa: E402
import first_analysis_path as fap  # noqa: E402
import word_frequencies_path as wp  # noqa: E402

# Seven exports, a coding and a restart: longer than the shared limits.
fap.HARD_LIMIT = 280
fap.DEADLINE = time.monotonic() + 270

PROJECT = "Agreement study"
fap.PROJECT = PROJECT  # the title the shared steps take for the project window's
WINDOW = "^Intercoder Agreement$"
ITEM_CALCULATE_AGREEMENT = (252, 345)
# The agreement window (1000 by 700) is moved to the screen's right, at (600, 0). In it: the
# coders' and the documents' add buttons (before anything is added), the first document item once
# both documents are in, and the toolbar's "Agreement Measure", "Show Document Details" and
# "Export Results".
WINDOW_AT = (600, 0)
ADD_USERS = (59, 63)
ADD_DOCUMENTS = (59, 94)
FIRST_DOCUMENT = (81, 151)
MEASURE = (74, 15)
DOCUMENT_DETAILS = (239, 15)
EXPORT = (364, 15)
# In the "Agreement Measure" menu, from its top left.
MENU_ITEMS = {"Simple Percent Agreement": (107, 32), "Holsti Index": (80, 54),
              "Krippendorff’s c-α-binary": (102, 100), "Krippendorff’s Cu-α/cu-α": (102, 122)}
# With the details shown: a place on Ann's mark of A in Interview A ([0, 20) of 93 units), and the
# quotation list at the window's right (left, top, width, height).
ANN_A_MARK = (150, 450)
QUOTATION_LIST = (805, 55, 185, 535)
FIRST_ENTRY = 110
# In the add lists, from their bottom right: the confirm button.
CONFIRM_FROM_CORNER = (50, 22)
# In the project window: the code list's rows A and B, the document menu's second document, and
# Interview B's first line from the start of "slowly" to "me" (Bob's B there is [15, 45)).
CODE_ROWS = {"A": (30, 131), "B": (30, 150)}
SECOND_DOCUMENT = (182, 100)
PASSAGE = (365, 128, 557, 128)
TYPE_TEXTS = {1: "Simple Percent Agreement", 3: "Krippendorff’s c-α-binary"}


# --- The computation of the coefficients from the store ------------------------------------------

def segments(length, ranges):
    """One coder's maximal stretches of one set of codes over [0, length), (start, end, codes),
    from the coder's (start, end, code) applications."""
    cuts = {0, length}
    for start, end, _ in ranges:
        cuts.update((min(start, length), min(end, length)))
    cuts = sorted(cuts)
    found = []
    for a, b in zip(cuts, cuts[1:]):
        codes = frozenset(c for s, e, c in ranges if s <= a and b <= e)
        if found and found[-1][2] == codes:
            found[-1] = (found[-1][0], b, codes)
        else:
            found.append((a, b, codes))
    return found


def coefficient(kind, lengths, coded):
    """The coefficient `kind` (1 simple percent agreement, 2 Holsti, 3 the binary unitizing
    alpha) over documents of `lengths` laid end to end, `coded[coder][document]` each coder's
    (start, end, code) applications of the domain's codes in that document, as the shown text."""
    coders = len(coded)
    total = sum(lengths)
    per_coder = []
    for applications in coded:
        laid, offset = [], 0
        for length, ranges in zip(lengths, applications):
            laid += [(offset + a, offset + b, c) for a, b, c in segments(length, ranges)]
            offset += length
        per_coder.append(laid)
    cuts = sorted({0, total} | {p for laid in per_coder for s in laid for p in s[:2]})

    def codes_at(laid, unit):
        return next(c for a, b, c in laid if a <= unit < b)

    pieces = [(b - a, [codes_at(laid, a) for laid in per_coder]) for a, b in zip(cuts, cuts[1:])]
    relevant = [(length, sets) for length, sets in pieces if any(sets)]
    if not relevant:
        return None if kind in (1, 2) else 1.0
    if kind in (1, 2):
        values = []
        for u in range(coders):
            for v in range(u + 1, coders):
                agreements = sum(length * len(sets[u] & sets[v]) / max(len(sets[u]), len(sets[v]))
                                 for length, sets in relevant if sets[u] or sets[v])
                coded_u = sum(length for length, sets in relevant if sets[u])
                coded_v = sum(length for length, sets in relevant if sets[v])
                relevant_length = sum(length for length, _ in relevant)
                if agreements == 0:
                    values.append(0.0)
                elif kind == 1:
                    values.append(agreements / relevant_length)
                else:
                    values.append(2 * agreements / (coded_u + coded_v))
        return sum(values) / len(values)
    # The binary unitizing alpha: n = k·L, the coincidences of the ordered pairs of coders
    # undivided, every coder's coded segments pairing with themselves (Σ len²), gaps unit by unit.
    n = coders * total
    empty = mixed = 0
    for length, sets in pieces:
        for u in range(coders):
            for v in range(coders):
                if u != v and not sets[u]:
                    empty += length
                    if sets[v]:
                        mixed += length
    coded_cells = n * (coders - 1) - empty
    own = sum((b - a) ** 2 if c else b - a for laid in per_coder for a, b, c in laid)
    denominator = n * coded_cells * empty
    if denominator == 0:
        return "Undefined"
    return 1 - mixed * (n * n - own) * (coders - 1) / denominator


def shown(kind, value):
    if value is None or value == "Undefined":
        return f"{TYPE_TEXTS[kind]}: Undefined"
    text = f"{value * 100:0.1f} %" if kind in (1, 2) else f"{value:0.3f}"
    return f"{TYPE_TEXTS[kind]}: {text}"


def body_text(path):
    """The characters of a stored HTML text's body, as the program counts them (no line break
    after the last paragraph)."""
    with open(path, encoding="utf-8") as file:
        page = file.read()
    body = re.search(r"<body[^>]*>(.*)</body>", page, re.S).group(1)
    paragraphs = [html.unescape(re.sub(r"<[^>]+>", "", p))
                  for p in re.findall(r"<p[^>]*>(.*?)</p>", body, re.S)]
    return "\n".join(paragraphs)


def utf16_length(text):
    return len(text.encode("utf-16-le")) // 2


class AgreementPath(wp.WordsPath):
    SHOTS = "agreement"
    PROJECT = PROJECT

    def project_window(self, timeout=60.0):
        return self.x.window(f"^{re.escape(PROJECT)}( \u2014 Edited)?$", timeout)

    def others(self, window=None):
        """The visible windows besides the project window and the agreement window."""
        title = f"^{re.escape(PROJECT)}( \u2014 Edited)?$"
        return [w for w, name in self.x.visible()
                if w != window and not re.search(title, name) and not re.search(WINDOW, name)]

    def make_project(self):
        super().make_project()
        self.counts = self.row_counts()

    # --- The store ---

    def store(self):
        return fap.wait_for("the saved store", lambda: fap.saved_store(self.sandbox), 30)

    def row_counts(self):
        store = self.store()
        tables = [r[0] for r in fap.query(store, "SELECT name FROM sqlite_master WHERE type = "
                                          "'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")]
        return {t: fap.query(store, f'SELECT COUNT(*) FROM "{t}"')[0][0] for t in tables}

    def documents(self):
        """The documents by number: name, length (from the text the library holds)."""
        store = self.store()
        library = os.path.join(self.sandbox.env["XDG_DATA_HOME"], "Tavrel", "Data")
        rows = fap.query(store, "SELECT d.pk, d.a_name, m.a_contentHandleUUIDData FROM T_Document d "
                         "JOIN T_Medium m ON m.pk = d.r_medium ORDER BY d.a_number")
        found = []
        for pk, name, handle in rows:
            content = fap.query(os.path.join(library, "Library", "Library.sqlite"),
                                "SELECT c.a_currentHash, c.a_extension FROM T_ContentHandle h "
                                "JOIN T_Content c ON c.pk = h.r_mainContent "
                                "WHERE h.a_uuidData = ?", (handle,))
            if not content:
                raise fap.Failure(f"no content of {name} in the library")
            digest, extension = (v.decode() if isinstance(v, bytes) else v for v in content[0])
            path = os.path.join(library, "Contents", digest + (f".{extension}" if extension else ""))
            found.append((pk, name, utf16_length(body_text(path))))
        return found

    def expected(self, kind):
        """The coefficient texts of "All Documents" and each document for the domain {A, B} over
        Ann's and Bob's codings as the saved store holds them."""
        store = self.store()
        documents = self.documents()
        rows = fap.query(store, "SELECT u.a_name, t.a_name, l2.r_document, q.a_locator "
                         "FROM T_TagQuotationLink l JOIN T_Tag t ON t.pk = l.r_source "
                         "JOIN T_Quotation q ON q.pk = l.r_target "
                         "JOIN T_Layer l2 ON l2.pk = q.r_layer "
                         "JOIN T_User u ON u.pk = l.r_creatingUser")
        coded = {coder: {pk: [] for pk, _, _ in documents} for coder in ("Ann", "Bob")}
        for coder, code, document, locator in rows:
            if coder in coded and code in ("A", "B"):
                words = struct.unpack_from("<8I", locator, 5)
                start, length = words[4], words[6]
                coded[coder][document].append((start, start + length, code))
        lengths = [length for _, _, length in documents]
        by_coder = [[coded[c][pk] for pk, _, _ in documents] for c in ("Ann", "Bob")]
        texts = {"All Documents": shown(kind, coefficient(kind, lengths, by_coder))}
        for index, (_, name, length) in enumerate(documents):
            texts[name] = shown(kind, coefficient(kind, [length],
                                                  [[c[index]] for c in by_coder]))
        return texts

    # --- The window ---

    def agreement_window(self, timeout=30.0):
        return self.x.window(WINDOW, timeout)

    def popover(self):
        return fap.wait_for("the add list", lambda: [w for w, t in self.x.visible()
                                                     if t == "Tavrel"], 10)[0]

    def add_two(self, window, button, what):
        """Opens an add list and adds its first two rows (the first is selected when it opens)."""
        self.click_at(window, button)
        popover = self.popover()
        time.sleep(0.5)
        self.x.key("shift+Down")
        x, y, width, height = self.x.geometry(popover)
        if width < 200:
            raise fap.Failure(f"the list of {what} is {width} pixels wide")
        self.x.click(x + width - CONFIRM_FROM_CORNER[0], y + height - CONFIRM_FROM_CORNER[1])
        fap.wait_for(f"the list of {what} to close",
                     lambda: not [w for w, t in self.x.visible() if t == "Tavrel"], 10)
        time.sleep(1.5)

    def open_window(self):
        """Project > Calculate Intercoder Agreement; coders, documents and the domain added."""
        self.menu(fap.MENU_PROJECT, ITEM_CALCULATE_AGREEMENT)
        window = self.agreement_window()
        time.sleep(1.5)
        self.x.run("windowmove", window, str(WINDOW_AT[0]), str(WINDOW_AT[1]))
        time.sleep(1)
        self.x.focus(window)
        self.add_two(window, ADD_USERS, "users")
        self.add_two(window, ADD_DOCUMENTS, "documents")
        time.sleep(1.5)
        self.shot("1-added")
        # The codes A and B chosen in the project window's code list and dragged onto the first
        # document.
        self.click_in(fap.CODES_TAB)
        time.sleep(1)
        self.click_in(CODE_ROWS["A"])
        time.sleep(0.3)
        x, y = self.origin()
        self.x.run("keydown", "shift")
        self.x.click(x + CODE_ROWS["B"][0], y + CODE_ROWS["B"][1])
        self.x.run("keyup", "shift")
        time.sleep(0.5)
        wx, wy, _, _ = self.x.geometry(window)
        self.x.drag_and_drop(x + CODE_ROWS["B"][0], y + CODE_ROWS["B"][1],
                             wx + FIRST_DOCUMENT[0], wy + FIRST_DOCUMENT[1])
        time.sleep(2.5)
        self.shot("2-domain")
        self.x.focus(window)
        time.sleep(0.5)
        self.click_at(window, DOCUMENT_DETAILS)
        time.sleep(1.5)
        fap.log("the window holds Ann, Bob, both interviews and the domain of A and B")
        return window

    def choose(self, window, name):
        for _ in range(3):
            self.x.focus(window)
            time.sleep(0.3)
            self.click_at(window, MEASURE)
            try:
                menu = self.popover()
                break
            except fap.Failure:
                continue
        else:
            raise fap.Failure("the Agreement Measure menu did not open")
        time.sleep(0.5)
        x, y, _, _ = self.x.geometry(menu)
        self.x.click(x + MENU_ITEMS[name][0], y + MENU_ITEMS[name][1])
        time.sleep(2)

    def shown_coefficients(self, window, step):
        """Export Results: the coefficient text of every document section of the workbook."""
        for old in self.exported_files():
            os.remove(old)
        before = dx.DataExportPath.existing(self)
        self.x.focus(window)
        self.click_at(window, EXPORT)
        panel = fap.wait_for("the save panel of the results",
                             lambda: [w for w, t in self.x.visible()
                                      if re.search(WINDOW, t) is None
                                      and not re.search(re.escape(PROJECT), t)], 30)[0]
        time.sleep(1)
        if step:
            self.shot(step)
        self.x.focus(panel)
        self.x.key("Return")
        found = fap.wait_for("the exported results",
                             dx.DataExportPath.exported(self, ".xlsx", before), 60)
        time.sleep(0.5)
        rows = dx.xlsx_rows(found)
        values, section, coders, domains = {}, None, [], set()
        # Between a section's "Code" header and its coefficient the rows are its codes'.
        among_codes = False
        for index, row in enumerate(rows):
            if row and row[0] == "Coders":
                coders = [r[1] for r in rows[index + 1:index + 3] if len(r) > 1]
            if row and row[0] == "Semantic Domain:" and len(row) > 1:
                domains.add(tuple(row[1].split()))
            if row and row[0] == "Code":
                among_codes = True
            if len(row) > 3 and row[3] == "Reliability Coefficient":
                among_codes = False
            if row and row[0] and len(row) > 1 and not any(row[1:]) and not among_codes \
                    and row[0] not in ("A", "B", "Coders"):
                section = row[0]
            if section and len(row) > 3 and re.match(r"^[^:]+: ", row[3] or ""):
                values[section] = row[3]
        return values, coders, domains

    def exported_files(self):
        return [os.path.join(folder, name) for folder, _, files in os.walk(self.sandbox.root)
                for name in files if name.endswith(".xlsx")]

    def check_values(self, window, kind, step, what):
        shown_values, coders, domains = fap.wait_for(
            f"the coefficients of {what}",
            lambda: (lambda v: v if len(v[0]) == 3 and all(
                t.startswith(TYPE_TEXTS[kind]) for t in v[0].values()) else None)(
                self.shown_coefficients(window, None)), 30, 1.0)
        self.shot(step)
        self.expect(f"the coders of {what}", coders, ["Ann", "Bob"])
        self.expect(f"the domains of {what}", domains, {("A", "B")})
        self.expect(f"the coefficients of {what}", shown_values, self.expected(kind))
        fap.log(f"{what}: {shown_values}")
        return shown_values

    def coefficients(self, window):
        self.choose(window, "Simple Percent Agreement")
        self.check_values(window, 1, "3-percent", "simple percent agreement")
        self.choose(window, "Krippendorff’s c-α-binary")
        return self.check_values(window, 3, "4-binary", "the binary alpha")

    def list_pixels(self, name):
        width, height = QUOTATION_LIST[2:]
        data = self.pixels(name, QUOTATION_LIST, self.x.geometry(self.agreement_window())[:2])
        # The selection's blue behind a chosen quotation, in the list's first entry (the first
        # quotation of Interview A, FIRST_ENTRY rows high) and below it.
        blue = [sum(1 for i in range(row * width * 3, (row + 1) * width * 3, 3)
                    if data[i + 2] > 150 and data[i + 2] - data[i] > 90) for row in range(height)]
        return sum(blue[:FIRST_ENTRY]), sum(blue[FIRST_ENTRY:])

    def stretch(self, window):
        """A click on Ann's mark of A in Interview A: its quotation selected in the list."""
        self.x.focus(window)
        self.shot("5-before")
        before = self.list_pixels("5-before")
        self.click_at(window, ANN_A_MARK)
        time.sleep(1.5)
        self.shot("5-stretch")
        first, rest = self.list_pixels("5-stretch")
        if before != (0, 0) or first < 5000 or rest > first // 10:
            raise fap.Failure(f"the click on Ann's mark does not choose its quotation alone in "
                              f"the list: selection pixels before {before}, after in the first "
                              f"entry {first}, below it {rest}")
        fap.log(f"the click on the strip selects its quotation, the list's first ({first} "
                f"selection pixels there, {rest} below)")

    def code_more(self, window):
        """Ann codes "slowly … me" of Interview B with B in the project window."""
        self.x.focus(self.project_window())
        self.choose_document(SECOND_DOCUMENT)
        time.sleep(3)
        self.code(PASSAGE, "B")
        self.x.focus(self.project_window())
        self.x.key("ctrl+s")
        self.x.window(f"^{re.escape(PROJECT)}$", 30)
        time.sleep(1)
        values = self.check_values(window, 3, "6-after", "the binary alpha after the coding")
        fap.log("the window follows the new coding")
        return values

    def restart(self, values):
        """Saved, quit and started again: the window back with the same values; the store sound
        and holding the maker's rows and the one coding."""
        self.quit_and_start(PROJECT)
        window = self.agreement_window(60)
        time.sleep(3)
        self.expect("the agreement window's place after the restart",
                    self.x.geometry(window)[:2], WINDOW_AT)
        # The choices come back; the coefficient is chosen anew, as it is not saved.
        self.x.focus(window)
        self.click_at(window, DOCUMENT_DETAILS)
        time.sleep(1.5)
        self.choose(window, "Krippendorff’s c-α-binary")
        again = self.check_values(window, 3, "7-restart", "the window after the restart")
        self.expect("the values after the restart", again, values)
        store = self.store()
        self.expect("the store's integrity", fap.query(store, "PRAGMA integrity_check"), [("ok",)])
        counts = self.row_counts()
        changed = {t: (self.counts.get(t), n) for t, n in counts.items()
                   if self.counts.get(t) != n}
        self.expect("the tables the run changed", changed, {
            "T_Quotation": (self.counts["T_Quotation"], self.counts["T_Quotation"] + 1),
            "T_TagQuotationLink": (self.counts["T_TagQuotationLink"],
                                   self.counts["T_TagQuotationLink"] + 1)})
        fap.log("after the restart the window is back; the store is sound and holds one coding "
                "more")


def drive(path):
    path.make_project()
    path.open_project()
    window = path.open_window()
    path.coefficients(window)
    path.stretch(window)
    values = path.code_more(window)
    path.restart(values)


def main(argv):
    return fap.run_path(__file__, "AgreementWindowPath", argv, AgreementPath, drive,
                        paths=("executable", "maker", "out"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
