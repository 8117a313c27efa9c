#!/usr/bin/env python3
"""The mixed study's intercoder agreement with a second coder, in the real executable on a
virtual X server, on the project the import run of study_path.py kept after its step 3.

    study_agreement_path.py <Tavrel executable> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py) and the driving of the
merge and agreement window runs (merge_path.py, agreement_window_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys.

12. "Mixed study" comes back as the import run left it (five quotations coded Trust, by the
    account's user "nobody"). Project > Intercoder Agreement Mode… asks with the sheet "Enter
    Intercoder Functionality" (agreement1-mode.png); Enable turns the mode on in the store.
    nobody codes a passage of the Word interview with a new code "Family". The project is closed
    (the library window comes up) and duplicated as "Mixed study copy". In the copy a second
    coder, "Bea", is added in the User Manager and chosen with Project > Change User…; Bea codes
    three passages of the Word interview, overlapping nobody's, with Trust and Family
    (agreement2-copy.png); the copy is exported and closed. "Mixed study" merges the export
    (agreement3-merge.png): the store holds both coders' codings, each by its coder. Project >
    Calculate Intercoder Agreement, both coders, the Word interview, and Family and Trust dragged
    onto it as one domain (agreement4-domain.png); each coefficient chosen in "Agreement Measure"
    (agreement5-<type>.png) shows, as "Export Results" writes it, what the run computes itself
    from the two coders' quotations read from the saved store. Ctrl+Q; the store passes
    PRAGMA integrity_check.

Exit status 0 passes, 77 skips (a tool or an unprivileged user is missing), anything else fails
with the step that failed.
"""

import html
import os
import re
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import agreement_window_path as aw  # noqa: E402
import first_analysis_path as fap  # noqa: E402
import merge_path as mp  # noqa: E402
import study_path as sp  # noqa: E402
import word_frequencies_path as wp  # noqa: E402

# The imported runs set their own projects and limits: this run's, after them.
fap.PROJECT = "Mixed study"
aw.PROJECT = fap.PROJECT
mp.STUDY = fap.PROJECT
mp.COPY = "Mixed study copy"
# Two projects, an export, a merge and five coefficients on a loaded machine: the run stops and
# cleans up before CTest's timeout (420 s) kills it.
fap.HARD_LIMIT = 390
fap.DEADLINE = time.monotonic() + 380

CODER = "nobody"
SECOND = "Bea"
CODES = ("Family", "Trust")
# In the project menu: the mode's item (above Calculate Intercoder Agreement) and Change User….
ITEM_AGREEMENT_MODE = (252, 323)
ITEM_CHANGE_USER = (200, 435)
# In the Tools menu: User Manager; in its window the add button.
ITEM_USER_MANAGER = (255, 139)
ADD_USER = (171, 35)
# In the Change User sheet: the list's first row (users by name: Bea, Tavrel, nobody).
FIRST_USER = (40, 61)
# In the Word interview at its first size: its third line (nobody's Trust there is "I trust the
# nurses who know my name") and its fifth ("My daughter José visits from Zürich; …").
LINE_TRUST, LINE_FAMILY = 205, 275
# nobody's Family; Bea's Family over the start of nobody's Trust, Bea's Trust over its end and
# past it, and Bea's Family over the end of nobody's Family and past it.
FIRST_FAMILY = (272, LINE_FAMILY, 452, LINE_FAMILY)
SECOND_CODINGS = [("Family", (306, LINE_TRUST, 400, LINE_TRUST)),
                  ("Trust", (420, LINE_TRUST, 668, LINE_TRUST)),
                  ("Family", (380, LINE_FAMILY, 505, LINE_FAMILY))]
# In the agreement window (at the screen's right, as in the agreement window run): the item of
# its one document.
DOCUMENT_ITEM = (81, 97)
# The coefficients, by type, as "Agreement Measure" lists them.
MEASURES = {1: "Simple Percent Agreement", 2: "Holsti Index", 3: "Krippendorff’s c-α-binary",
            4: "Krippendorff’s Cu-α/cu-α", 5: "Krippendorff’s Cu-α", 6: "Krippendorff’s cu-α"}


class StudyAgreementPath(sp.StudyPath, mp.MergePath):
    # The agreement window run's driving: its window's add lists, measures and export.
    click_at = wp.WordsPath.click_at
    popover = aw.AgreementPath.popover
    add_two = aw.AgreementPath.add_two
    choose = aw.AgreementPath.choose
    shown_coefficients = aw.AgreementPath.shown_coefficients
    exported_files = aw.AgreementPath.exported_files

    # The merge run's saves read the store of the project whose window the steps drive.
    store = mp.MergePath.current_store

    def close_project(self, name):
        """Closes the project's window, its editors' tabs first (each Ctrl+W closes the front
        one): the library window comes up."""
        title = f"^{re.escape(name)}$"
        for _ in range(10):
            windows = self.x.windows(title)
            if not windows:
                break
            self.x.focus(windows[0])
            time.sleep(0.3)
            self.x.key("ctrl+w")
            time.sleep(1)
        self.x.gone(title, 10)
        if not self.app.alive():
            raise fap.Failure(f"Tavrel ended when {name} closed")
        library = self.library()
        time.sleep(1)
        return library

    def add_first(self, window, button, what):
        """Opens an add list and adds its first row (selected when it opens)."""
        self.click_at(window, button)
        popover = self.popover()
        time.sleep(0.5)
        x, y, width, height = self.x.geometry(popover)
        self.x.click(x + width - aw.CONFIRM_FROM_CORNER[0], y + height - aw.CONFIRM_FROM_CORNER[1])
        fap.wait_for(f"the list of {what} to close",
                     lambda: not [w for w, t in self.x.visible() if t == "Tavrel"], 10)
        time.sleep(1.5)

    def drop_codes(self, window):
        """Both codes chosen in the project window's code list and dragged onto the document."""
        self.click_in(fap.CODES_TAB)
        time.sleep(1)
        first, second = aw.CODE_ROWS["A"], aw.CODE_ROWS["B"]
        self.click_in(first)
        time.sleep(0.3)
        x, y = self.origin()
        self.x.run("keydown", "shift")
        self.x.click(x + second[0], y + second[1])
        self.x.run("keyup", "shift")
        time.sleep(0.5)
        wx, wy, _, _ = self.x.geometry(window)
        self.x.drag_and_drop(x + second[0], y + second[1],
                             wx + DOCUMENT_ITEM[0], wy + DOCUMENT_ITEM[1])
        time.sleep(2.5)

    # --- The store ---

    def links(self):
        """Every coding of the saved store: (coder, code, document, start, length), the text
        ranges read from the locators."""
        found = []
        for coder, code, document, locator in fap.query(self.store(), """
                SELECT u.a_name, t.a_name, d.a_name, q.a_locator
                FROM T_TagQuotationLink l JOIN T_Tag t ON t.pk = l.r_source
                JOIN T_Quotation q ON q.pk = l.r_target JOIN T_Layer y ON y.pk = q.r_layer
                JOIN T_Document d ON d.pk = y.r_document
                JOIN T_User u ON u.pk = l.r_creatingUser ORDER BY l.pk"""):
            start = length = None
            if document == sp.WORD:
                words = struct.unpack_from("<8I", locator, 5)
                start, length = words[4], words[6]
            found.append((coder, code, document, start, length))
        return found

    def interview_length(self):
        """The Word interview's length in characters (UTF-16 units), from its text in the
        library: its blocks (headings and paragraphs, also those of lists and tables) one to a
        line, a picture one character."""
        library = os.path.join(self.sandbox.env["XDG_DATA_HOME"], "Tavrel", "Data")
        handle = fap.query(self.store(), "SELECT m.a_contentHandleUUIDData FROM T_Document d "
                           "JOIN T_Medium m ON m.pk = d.r_medium WHERE d.a_name = ?",
                           (sp.WORD,))[0][0]
        content = fap.query(os.path.join(library, "Library", "Library.sqlite"),
                            "SELECT c.a_currentHash, c.a_extension FROM T_ContentHandle h "
                            "JOIN T_Content c ON c.pk = h.r_mainContent WHERE h.a_uuidData = ?",
                            (handle,))
        digest, extension = (v.decode() if isinstance(v, bytes) else v for v in content[0])
        with open(os.path.join(library, "Contents", f"{digest}.{extension}"),
                  encoding="utf-8") as f:
            return aw.utf16_length(plain_text(f.read()))

    def expected(self, kind):
        """The coefficient text of the interview for the domain {Family, Trust} over the two
        coders' codings as the saved store holds them, computed here."""
        length = self.interview_length()
        coded = [[(start, start + size, code) for who, code, document, start, size in self.links()
                  if who == coder and code in CODES and document == sp.WORD]
                 for coder in (SECOND, CODER)]
        if kind in (1, 2, 3):
            value = aw.coefficient(kind, [length], [[ranges] for ranges in coded])
        else:
            value = single_alpha(length, coded)
        return shown(kind, value)


    def shot12(self, name):
        self.x.screenshot(os.path.join(self.out, f"agreement{name}.png"))

    def mode(self):
        """Project > Intercoder Agreement Mode…: the sheet, Enable; the store in the mode."""
        window = self.project_window()
        self.menu(fap.MENU_PROJECT, ITEM_AGREEMENT_MODE)
        sheet = self.dialog(window, "the intercoder agreement mode's sheet")
        time.sleep(1)
        self.shot12("1-mode")
        self.x.focus(sheet)
        # Return takes the sheet's default button, Enable.
        self.x.key("Return")
        self.no_dialog(window, "the mode's sheet")
        self.edited("turning the mode on")
        made = self.save()
        self.expect("the store's mode", fap.query(self.store(), "SELECT "
                    "a_allowsDuplicateTagQuotationLinks FROM T_Project"), [(1,)])
        self.expect("the store after turning the mode on", sp.normal(made), self.made)
        fap.log("step 12: the project is in the intercoder agreement mode")

    def first_coder(self):
        """nobody codes the interview's fifth line with a new code, Family."""
        self.open_document(1)
        self.code(FIRST_FAMILY, "Family")
        made = self.save()
        self.expect("the codes", made["codes"], list(CODES))
        self.first = [link for link in self.links() if link[2] == sp.WORD]
        self.expect("nobody's codings of the interview", [link[:3] for link in self.first],
                    [(CODER, "Trust", sp.WORD), (CODER, "Family", sp.WORD)])
        fap.log(f"step 12: nobody's codings of the interview: {self.first}")

    def second_coder(self):
        """The project closed and duplicated; in the copy Bea, added and chosen as the user,
        codes the interview; the copy exported and closed."""
        self.study = self.folders()
        self.close_project(mp.STUDY)
        self.duplicate()
        self.open_from_library(mp.LIBRARY_ROW_1, mp.COPY)
        self.expect("the copy's mode", fap.query(self.store(), "SELECT "
                    "a_allowsDuplicateTagQuotationLinks FROM T_Project"), [(1,)])
        # Tools > User Manager, its add button: the Add User sheet, the name and OK.
        self.menu(fap.MENU_TOOLS, ITEM_USER_MANAGER)
        manager = self.x.window("User Manager$", 30)
        time.sleep(1)
        self.click_at(manager, ADD_USER)
        sheet = self.x.window("^Add User$", 15)
        self.x.focus(sheet)
        time.sleep(0.5)
        self.x.type(SECOND)
        x, y, width, height = self.x.geometry(sheet)
        self.x.focus(sheet)
        self.x.click(x + width - 60, y + height - 32)
        self.x.gone("^Add User$", 15)
        time.sleep(1)
        self.close_window("User Manager$")
        # Project > Change User…: Bea, the first of the list, and OK (no password).
        self.menu(fap.MENU_PROJECT, ITEM_CHANGE_USER)
        sheet = self.x.window("^Change User$", 15)
        time.sleep(0.7)
        x, y, width, height = self.x.geometry(sheet)
        self.x.focus(sheet)
        self.x.click(x + FIRST_USER[0], y + FIRST_USER[1])
        time.sleep(0.5)
        self.x.click(x + width - 60, y + height - 32)
        self.x.gone("^Change User$", 15)
        self.edited("adding Bea")
        self.save()
        self.expect("the copy's current user", fap.query(self.store(), "SELECT u.a_name FROM "
                    "T_Project p JOIN T_User u ON u.pk = p.r_currentUser"), [(SECOND,)])
        self.open_document(1)
        for code, passage in SECOND_CODINGS:
            self.code(passage, code)
        time.sleep(1)
        self.shot12("2-copy")
        copied = self.save()
        self.expect("the copy's codings", copied["codings"], self.made["codings"] + 4)
        self.second = [link for link in self.links() if link[0] == SECOND]
        self.expect("Bea's codings in the copy", [link[1:3] for link in self.second],
                    [(code, sp.WORD) for code, _ in SECOND_CODINGS])
        self.export()
        self.close_project(mp.COPY)
        fap.log(f"step 12: Bea's codings in the copy: {self.second}; exported as {self.archive}")

    def merge_back(self):
        """The copy's export merged into Mixed study: both coders' codings, each its coder's."""
        self.open_from_library(mp.LIBRARY_ROW_2, mp.STUDY)
        sheet = self.merge_file()
        time.sleep(1.5)
        self.shot12("3-merge")
        x, y, _, _ = self.x.geometry(sheet)
        before = set(self.x.windows("^Tavrel$"))
        self.x.click(x + mp.MERGE_BUTTON[0], y + mp.MERGE_BUTTON[1])
        self.x.gone("^Merge Project$", 30)
        alert = fap.wait_for("the alert after the merge", lambda: [
            w for w in self.x.windows("^Tavrel$") if w not in before], 60)[0]
        time.sleep(0.5)
        self.x.focus(alert)
        self.x.key("Return")
        fap.wait_for("the alert to close", lambda: alert not in self.x.windows("^Tavrel$"), 15)
        merged = self.save()
        self.expect("the merged codings", merged["codings"], self.made["codings"] + 4)
        found = [link for link in self.links() if link[2] == sp.WORD]
        self.expect("the interview's codings after the merge", sorted(found),
                    sorted(self.first + self.second))
        self.expect("the users after the merge", sorted(r[0] for r in fap.query(
            self.store(), "SELECT a_name FROM T_User")), sorted([CODER, SECOND, "Tavrel"]))
        fap.log(f"step 12: merged: {found}")

    def agreement(self):
        """The agreement window: both coders, the interview, the domain of Family and Trust;
        every coefficient as computed here from the store."""
        self.menu(fap.MENU_PROJECT, aw.ITEM_CALCULATE_AGREEMENT)
        window = self.x.window(aw.WINDOW, 30)
        time.sleep(1.5)
        self.x.run("windowmove", window, str(aw.WINDOW_AT[0]), str(aw.WINDOW_AT[1]))
        time.sleep(1)
        self.x.focus(window)
        self.add_two(window, aw.ADD_USERS, "users")
        self.add_first(window, aw.ADD_DOCUMENTS, "documents")
        self.drop_codes(window)
        self.shot12("4-domain")
        for kind in (1, 2, 3, 4):
            self.x.focus(window)
            self.choose(window, MEASURES[kind])
            values, coders, domains = fap.wait_for(
                f"the {MEASURES[kind]} of the interview",
                lambda: (lambda v: v if v[0].get(sp.WORD, "").startswith(
                    MEASURES[SHOWN_AS.get(kind, kind)]) else None)(
                    self.shown_coefficients(window, None)), 30, 1.0)
            self.shot12(f"5-type{kind}")
            self.expect("the coders", coders, [SECOND, CODER])
            self.expect("the domains", domains, {CODES})
            self.expect(f"the {MEASURES[kind]}", values, {sp.WORD: self.expected(kind)})
            fap.log(f"step 12: {values[sp.WORD]}")

    def quit(self):
        self.quit_by_key()
        for store in self.every_store():
            self.expect(f"the integrity check of {store}", fap.query(store,
                        "PRAGMA integrity_check"), [("ok",)])
        fap.log("step 12: after Quit every store is sound")


def plain_text(page):
    """The plain text of a stored HTML text as the program counts it: its blocks one to a line,
    a picture one character."""
    blocks, current = [], None
    body = page[page.index("<body"):]
    for token in re.finditer(r"<(/?)([a-zA-Z0-9]+)[^>]*>|([^<]+)", body):
        closing, tag, text = token.groups()
        tag = (tag or "").lower()
        if text is not None:
            if current is not None:
                current.append(html.unescape(text))
        elif tag in BLOCKS:
            if closing and current is not None:
                blocks.append("".join(current))
                current = None
            elif not closing:
                current = []
        elif tag == "img" and current is not None:
            current.append("\ufffc")
    return "\n".join(blocks)


BLOCKS = ("p", "h1", "h2", "h3", "h4", "h5", "h6")


def single_alpha(length, coded):
    """Krippendorff's cu-α of single codes over [0, length): `coded[coder]` the coder's (start,
    end, code) applications. Each ordered pair of coders pairs every coded stretch of the one with
    the stretches of the other it overlaps, by their codes (the coincidences, kept undivided by
    k − 1); each stretch's overlapped length pairs with itself, squared, and is taken out of the
    expected pairings. None where a stretch holds two codes, "Undefined" without a value."""
    coders = len(coded)
    stretches = [[(a, b, next(iter(codes))) for a, b, codes in aw.segments(length, ranges)
                  if codes] for ranges in coded]
    if any(len(codes) > 1 for ranges in coded for _, _, codes in aw.segments(length, ranges)):
        return None
    if not any(stretches):
        return 1.0
    pairs, own = {}, 0
    for u in range(coders):
        for v in range(coders):
            if u == v:
                continue
            for a, b, code in stretches[u]:
                together = 0
                for c, d, other in stretches[v]:
                    overlap = max(0, min(b, d) - max(a, c))
                    if overlap:
                        pairs[(code, other)] = pairs.get((code, other), 0) + overlap
                        together += overlap
                own += together * together
    n = sum(pairs.values())
    codes = {code for pair in pairs for code in pair}
    agreeing = sum(pairs.get((code, code), 0) for code in codes)
    margins = sum(sum(pairs.get((code, other), 0) for other in codes)
                  * sum(pairs.get((other, code), 0) for other in codes) for code in codes)
    expected_total = n * n - (coders - 1) * own
    if n == 0 or expected_total <= 0 or n * n == margins:
        return "Undefined"
    return 1 - (n - agreeing) * expected_total / (n * (n * n - margins))


def shown(kind, value):
    """The coefficient's text as the agreement window and its export show it."""
    kind = SHOWN_AS.get(kind, kind)
    if value is None or value == "Undefined":
        return f"{MEASURES[kind]}: Undefined"
    text = f"{value * 100:0.1f} %" if kind in (1, 2) else f"{value:0.3f}"
    return f"{MEASURES[kind]}: {text}"


# Cu-α/cu-α computes cu-α on a document's own domain and names it so.
SHOWN_AS = {4: 6}


def drive(path):
    sp.resume(path)
    path.study = path.folders()
    path.mode()
    path.first_coder()
    path.second_coder()
    path.merge_back()
    path.agreement()
    path.quit()


def main(argv):
    return fap.run_path(__file__, "StudyPathAgreement", argv, StudyAgreementPath, drive)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
