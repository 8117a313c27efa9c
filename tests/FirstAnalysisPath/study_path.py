#!/usr/bin/env python3
"""A mixed study on one project in the real executable on a virtual X server: the files a
researcher has, imported in one run, coded in each of their editors, and the whole project back
after a restart.

    study_path.py <Tavrel executable> <folder for screenshots and logs> [import | restart]

The run "import" (the default) drives steps 1 to 3 and then keeps the project for the runs that
go on from it (see `resume`), "restart" steps 1 to 3 and 14.

The run shares the first session's machinery (first_analysis_path.py) and the makers of the
office, PDF and image runs: its own display under `xvfb-run -a`, an unprivileged user with a
fresh home and fresh XDG folders, xdotool for the pointer and the keys. Every file is made at
run time: an interview written as a flat OpenDocument text (headings, bold and italic runs, a
bulleted list, a table, a picture, accented, Greek and Cyrillic text) turned by the headless
office into a DOCX, an ODT and an RTF; a three-page PDF whose third page is rotated; a JPEG
whose Exif orientation turns it a quarter clockwise; a WAV recording of ten minutes; and a file
of a type no import takes.

1. A fresh account: the consent question, the library window, the project "Mixed study".
2. One File > Import Documents… run of all seven files: six documents of their kinds, the
   refused file reported and nothing of it in the store or the project's folder (study2.png).
3. One quotation in each editor, each shown in its margin: a passage of the Word interview
   selected with the mouse and coded with the new code "Trust" (study3-text.png), a text line
   on PDF page 2 and an area on the rotated page (study3-pdf-text.png, study3-pdf-area.png), a rectangle on the upright
   photo (study3-photo.png), and a time range of the recording set with the player's handles
   (study3-audio.png); the quotation list shows the five (study3-list.png), and the store holds
   them with their kinds and places.
14. Ctrl+Q and a new start: the project window with its editors' tabs is back (study14.png),
   the store holds what it held, and every store on disk passes PRAGMA integrity_check.

Exit status 0 passes, 77 skips (a tool or an unprivileged user is missing), anything else fails
with the step that failed.
"""

import base64
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402
from image_path import image_rect, write_images, PHOTO  # noqa: E402
from media_path import time_range  # noqa: E402
from office_import_path import png, write_office  # noqa: E402
from pdf_path import LINES, locator as pdf_locator, pdf  # noqa: E402

fap.PROJECT = "Mixed study"
# The office's three conversions, the import and five codings on a loaded machine: the run stops
# and cleans up before CTest's timeout (420 s) kills it.
fap.HARD_LIMIT = 390
fap.DEADLINE = time.monotonic() + 380

WORD = "Interview Ana.docx"
OPEN = "Interview Ana (ODT).odt"
RICH = "Interview Ana (RTF).rtf"
ARTICLE = "Article.pdf"
RECORDING = "Recording.wav"
MINUTES = 10
# In the project window at its first size: the navigator's documents tab, and the height of a
# row of its lists.
DOCUMENTS_TAB = (66, 90)
ROW = 19
# The passage "I trust the nurses who know my name" in the Word interview's third line; the PDF
# editor's next-page button and a drag along the second line of a page turned to (as in the PDF
# run); a rectangle over the empty left half of the rotated page; a rectangle over the upright
# photo's black half (as in the image run); a drag down the recording's ruler.
TRUST_PASSAGE = (308, 205, 546, 205)
NEXT_PAGE = (303, 788)
PDF_LINE = (362, 160, 584, 160)
PDF_AREA = (300, 450, 470, 620)
PHOTO_AREA = (300, 150, 450, 300)
RULER_DRAG = (735, 150, 735, 400)
# The media editor's Add Coding button, first in its toolbar.
MEDIA_ADD_CODING = (86, 35)
END_HANDLE_DRAG = (836, 400, 836, 520)
# The icon of the navigator list's first row, and the kinds the quotation list shows: the
# interview's passage, the PDF's line and area, the photo's rectangle, the recording's range,
# and no sixth row.
LIST_ICON = (11, 131)
LIST_ICONS = ["text", "text", "area", "area", "time", None]
# The editors' margin column and their tab bar.
MARGIN_AREA = (765, 100, 190, 660)
TAB_BAR = (262, 80, 700, 20)
EXPECTED_DOCUMENTS = sorted([
    (WORD, "VKTRendererTypeText"), (OPEN, "VKTRendererTypeText"), (RICH, "VKTRendererTypeText"),
    (ARTICLE, "VKTRendererTypePDF"), (PHOTO, "VKTRendererTypeImage"),
    (RECORDING, "VKTRendererTypeAudio")])
# What the interviews' stored texts hold: their headings, bold and italic runs, list, table
# and picture, and its accented, Greek and Cyrillic words.
WORD_PARTS = ["<h1", "<h2", "<b ", "<i ", "<ul", "<li", "<table", "<img ", "José", "Zürich",
              "Ευχαριστώ", "Спасибо"]
# The kinds of the stored locators, by their type byte.
LOCATOR_KINDS = {0x08: "text", 0x03: "pdf text", 0x04: "pdf area", 0x02: "area", 0x05: "time"}
PASSAGE = "I trust the nurses who know my name"
BEFORE_PASSAGE = "Interview with Ana\nInterviewer: How is the care at the clinic?\nAna: "


def flat_study_interview():
    """The interview as a flat OpenDocument text."""
    picture = base64.b64encode(png(160, 80, (200, 90, 40))).decode()
    cells = "".join(
        "<table:table-row>" + "".join(
            f'<table:table-cell table:style-name="Cell"><text:p>{text}</text:p>'
            "</table:table-cell>" for text in row) + "</table:table-row>"
        for row in (("Topic", "Answer"), ("Home", "A flat in Málaga"),
                    ("Care", "Nurses, doctors")))
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
<style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
<style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
<style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000"/></style:style>
<text:list-style style:name="Bullets"><text:list-level-style-bullet text:level="1" text:bullet-char="•"><style:list-level-properties text:space-before="0.6cm" text:min-label-width="0.6cm"/></text:list-level-style-bullet></text:list-style>
</office:automatic-styles>
<office:body><office:text>
<text:h text:outline-level="1">Interview with Ana</text:h>
<text:p><text:span text:style-name="B">Interviewer:</text:span> How is the care at the clinic?</text:p>
<text:p><text:span text:style-name="B">Ana:</text:span> {PASSAGE}, <text:span text:style-name="I">even on bad days</text:span>.</text:p>
<text:h text:outline-level="2">Family</text:h>
<text:p>My daughter José visits from Zürich; my mother says «Ευχαριστώ» and «Спасибо».</text:p>
<text:list text:style-name="Bullets"><text:list-item><text:p>calm answers</text:p></text:list-item><text:list-item><text:p>long pauses</text:p></text:list-item></text:list>
<table:table table:name="Summary"><table:table-column table:number-columns-repeated="2"/>{cells}</table:table>
<text:p><draw:frame draw:name="Sketch" svg:width="4cm" svg:height="2cm" text:anchor-type="as-char"><draw:image><office:binary-data>{picture}</office:binary-data></draw:image></draw:frame></text:p>
</office:text></office:body></office:document>
"""


def write_recording(path, minutes):
    """A mono WAV of `minutes` minutes at 8 kHz: a tone loud in the first half of each second."""
    rate = 8000
    second = b"".join(
        struct.pack("<h", int((12000 if i < rate // 2 else 1500)
                              * math.sin(2 * math.pi * 330 * i / rate)))
        for i in range(rate))
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes(second * (60 * minutes))


class StudyPath(fap.Path):
    def store(self):
        return fap.wait_for("the saved store", lambda: fap.saved_store(self.sandbox), 30)

    def write_files(self):
        flat = flat_study_interview()
        for name in (WORD, OPEN, RICH):
            write_office(self.files, flat, name)
        with open(os.path.join(self.files, ARTICLE), "wb") as f:
            f.write(pdf([[line.format(page=page) for line in LINES] for page in (1, 2, 3)],
                        rotated=(2,)))
        write_images(self.files)
        write_recording(os.path.join(self.files, RECORDING), MINUTES)
        self.sandbox.chown_tree(self.files)

    def crop(self, area):
        """The pixels of an area of the project window (left, top, width, height), from a
        screenshot of the screen."""
        x, y = self.origin()
        shot = os.path.join(self.sandbox.root, "crop.png")
        self.x.screenshot(shot, quiet=True)
        left, top, width, height = area
        result = subprocess.run(["convert", shot, "-crop", f"{width}x{height}+{x + left}+{y + top}",
                                 "+repage", "-depth", "8", "rgb:-"], capture_output=True,
                                timeout=15)
        if result.returncode != 0 or not result.stdout:
            raise fap.Failure(f"cannot crop the screenshot: {result.stderr!r}")
        return result.stdout

    def list_icons(self):
        """The kinds the icons of the navigator's first six rows show, by their colour: text
        (blue), area (green), time (orange), or none."""
        kinds = []
        for row in range(6):
            x, y = LIST_ICON[0], LIST_ICON[1] + ROW * row
            r, g, b = self.crop((x, y, 1, 1))[:3]
            if b > r + 40 and b > g + 20:
                kinds.append("text")
            elif g > r + 40 and g > b + 40:
                kinds.append("area")
            elif r > b + 60 and g > b + 30:
                kinds.append("time")
            else:
                kinds.append(None)
        return kinds

    def documents(self):
        rows = fap.query(self.store(), "SELECT a_name, a_rendererType FROM T_Document")
        if rows is None:
            raise fap.Failure("cannot read the documents")
        return sorted(rows)

    def quotations(self, store=None):
        """The saved quotations (of the project's store, or of `store`): their document, kind
        and place, and the codes of each."""
        store = store or self.store()
        rows = fap.query(store, """
            SELECT d.a_name, q.a_locator, q.a_truncatedTextContent,
                   (SELECT group_concat(t.a_name) FROM T_TagQuotationLink c
                    JOIN T_Tag t ON t.pk = c.r_source WHERE c.r_target = q.pk)
            FROM T_Quotation q JOIN T_Layer l ON l.pk = q.r_layer
            JOIN T_Document d ON d.pk = l.r_document ORDER BY d.a_number, q.pk""")
        if rows is None:
            raise fap.Failure("cannot read the quotations")
        found = []
        for document, blob, text, codes in rows:
            kind = LOCATOR_KINDS.get(bytes(blob)[4], bytes(blob)[4])
            if kind in ("pdf text", "pdf area"):
                place = pdf_locator(blob)[1:]
            elif kind == "area":
                place = image_rect(blob)
            elif kind == "time":
                place = time_range(blob)
            else:
                place = fap.quotation_places(store).get(text or "")
            found.append((document, kind, place, text or "", codes or ""))
        return found

    # 2. All the files in one import run; the file of an unknown type is refused and leaves
    # nothing behind: no document, no content file, the title unchanged by it.
    def step2(self):
        self.write_files()
        names = [WORD, OPEN, RICH, ARTICLE, PHOTO, RECORDING, os.path.basename(self.refused)]
        self.import_files(names)
        refusal = self.x.window("^Could not import document\\(s\\)$", 240)
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "study2-refusal.png"))
        self.x.focus(refusal)
        self.x.key("Return")
        self.no_dialog(None, "the refusal (Return, its Done button)", 60)
        made = self.save()
        self.expect("the saved documents", self.documents(), EXPECTED_DOCUMENTS)
        contents = fap.query(self.store(), "SELECT COUNT(DISTINCT a_contentHandleUUIDData) "
                             "FROM T_Medium WHERE a_contentHandleUUIDData IS NOT NULL")
        self.expect("the documents' contents", contents, [(6,)])
        leftovers = [os.path.join(folder, name)
                     for folder, _, files in os.walk(self.sandbox.env["XDG_DATA_HOME"])
                     for name in files if "Consent" in name]
        self.expect("what is left of the refused file", leftovers, [])
        # The Word interview opens with its headings, emphasis, list, table and picture.
        self.open_document(1)
        self.x.screenshot(os.path.join(self.out, "study2.png"))
        # The stored texts of the three interviews keep them, and the accented, Greek and
        # Cyrillic words.
        pages = self.text_contents()
        self.expect("the stored texts", len(pages), 3)
        for page in pages:
            missing = [part for part in WORD_PARTS if part not in page]
            if missing:
                raise fap.Failure(f"an interview's stored text lacks {missing}")
            # The headings are not numbered: none stands as the item of a list.
            if re.search(r"<li[^>]*>(<p[^>]*>)?<h[1-6]", page):
                raise fap.Failure("an interview's heading stands in a numbered list")
        self.made = made
        fap.log(f"step 2: six documents of their kinds from one import, the seventh file refused")

    def text_contents(self):
        """The stored texts (QHTML2) of the project's text documents."""
        folder = os.path.join(self.sandbox.env["XDG_DATA_HOME"], "Tavrel", "Data", "Contents")
        found = []
        for name in sorted(os.listdir(folder)):
            if name.endswith(".html"):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    found.append(f.read())
        return found

    def open_document(self, row):
        """Opens the document in the given row of the documents list (by number) with a
        double click."""
        self.no_dialog(None, "the windows over the project window")
        self.click_in(DOCUMENTS_TAB)
        time.sleep(1)
        x, y = self.origin()
        self.x.move(x + fap.LIST_ROW_1[0], y + fap.LIST_ROW_1[1] + ROW * (row - 1))
        self.x.run("click", "--repeat", "2", "1")
        time.sleep(3)

    def code_in_margin(self, what, selection, by_key=False, button=fap.ADD_CODING):
        """Codes a selection with Trust and checks that the editor's margin shows it."""
        before = self.crop(MARGIN_AREA)
        self.code(selection, "Trust", by_key=by_key, button=button)
        fap.wait_for(f"the margin to show the quotation of {what}",
                     lambda: self.crop(MARGIN_AREA) != before, 10, 0.5)
        self.x.screenshot(os.path.join(self.out, f"study3-{what}.png"))

    # 3. A quotation in each editor, coded with Trust, each shown in the editor's margin.
    def step3(self):
        self.open_document(1)
        self.code_in_margin("text", TRUST_PASSAGE, by_key=True)
        self.open_document(4)
        self.click_in(NEXT_PAGE)
        time.sleep(1.5)
        self.code_in_margin("pdf-text", PDF_LINE)
        self.click_in(NEXT_PAGE)
        time.sleep(1.5)
        self.code_in_margin("pdf-area", PDF_AREA)
        self.open_document(5)
        self.code_in_margin("photo", PHOTO_AREA)
        self.open_document(6)
        # A drag down the ruler makes the time range, its end handle drawn further down sets
        # its end.
        self.select(*RULER_DRAG)
        time.sleep(1.5)
        self.x.screenshot(os.path.join(self.out, "study3-audio-range.png"))
        self.code_in_margin("audio", END_HANDLE_DRAG, button=MEDIA_ADD_CODING)
        self.click_in(fap.QUOTATIONS_TAB)
        fap.wait_for("the quotation list to show the five quotations by their kinds' icons",
                     lambda: self.list_icons() == LIST_ICONS, 10, 0.5)
        self.x.screenshot(os.path.join(self.out, "study3-list.png"))
        made = self.save()
        self.expect("the codes", made["codes"], ["Trust"])
        self.expect("the quotations and codings", (made["quotations"], made["codings"]), (5, 5))
        found = self.quotations()
        fap.log(f"the quotations: {found}")
        kinds = [(document, kind, codes) for document, kind, _, _, codes in found]
        self.expect("the quotations' documents, kinds and codes", kinds, [
            (WORD, "text", "Trust"), (ARTICLE, "pdf text", "Trust"), (ARTICLE, "pdf area", "Trust"),
            (PHOTO, "area", "Trust"), (RECORDING, "time", "Trust")])
        text, pdf_text, pdf_area, photo, audio = found
        self.expect("the Word interview's quotation", text[3], PASSAGE)
        # Where the passage stands in the interview's plain text, in UTF-16 units.
        self.expect("the Word interview's quotation's place", text[2],
                    (len(BEFORE_PASSAGE), len(PASSAGE)))
        page, (start_page, start, end_page, end) = pdf_text[2]
        if (page, start_page, end_page, end - start) != (1, 1, 1, len(LINES[1])) \
                or pdf_text[3] != LINES[1]:
            raise fap.Failure(f"the PDF text quotation is not the line of page 2: {pdf_text}")
        page, (x, y, w, h) = pdf_area[2]
        # The rotated page, 792 points across 485 pixels, shows the page box turned a quarter
        # clockwise: the drag's 170 pixels are 278 points each way, its left edge 60 points from
        # the shown page's left edge (the box's bottom), its top 77 points below the shown top
        # (the box's left edge).
        if page != 2 or not (65 < x < 90 and 50 < y < 77 and 265 < w < 290 and 265 < h < 290):
            raise fap.Failure(f"the PDF area is not where it was drawn on the rotated page: "
                              f"{pdf_area}")
        page, (x, y, w, h) = photo[2]
        # In the upright photo's points, as in the image run's drag.
        if page != 0 or not (15 < x < 35 and 20 < y < 40 and 85 < w < 100 and 85 < h < 100):
            raise fap.Failure(f"the photo's rectangle is not where it was drawn: {photo}")
        begin, end = audio[2]
        if not (0 < begin < end <= 60 * MINUTES) or end - begin < 12:
            raise fap.Failure(f"the time range was not drawn out by its end handle: {audio}")
        self.made = made
        self.places = found
        fap.log("step 3: five quotations of their kinds, each coded with Trust")

    def every_store(self):
        root = os.path.join(self.sandbox.env["XDG_DATA_HOME"], "Tavrel")
        return sorted(os.path.join(folder, name) for folder, _, files in os.walk(root)
                      for name in files if name.endswith(".sqlite"))

    # 14. Ctrl+Q and a new start: the same window, tabs and store; every store sound.
    def step14(self):
        window = self.project_window()
        self.x.focus(window)
        titles = sorted(self.x.titles())
        tabs = self.crop(TAB_BAR)
        self.x.key("ctrl+q")
        status = self.app.wait_exit(60)
        if status != 0:
            raise fap.Failure(f"Tavrel quit with status {status}")
        stores = self.every_store()
        if not stores:
            raise fap.Failure("no store on disk after quitting")
        for store in stores:
            self.expect(f"the integrity check of {store}", fap.query(store,
                        "PRAGMA integrity_check"), [("ok",)])
        self.start()
        self.project_window(90)
        time.sleep(4)
        self.x.screenshot(os.path.join(self.out, "study14.png"))
        self.expect("the windows after the restart", sorted(self.x.titles()), titles)
        fap.wait_for("the editors' tabs as they were", lambda: self.crop(TAB_BAR) == tabs, 20, 1)
        self.expect("the store after the restart", fap.contents(self.store()), self.made)
        self.expect("the documents after the restart", self.documents(), EXPECTED_DOCUMENTS)
        self.expect("the quotations after the restart", self.quotations(), self.places)
        for store in self.every_store():
            self.expect(f"the integrity check of {store}", fap.query(store,
                        "PRAGMA integrity_check"), [("ok",)])
        fap.log("step 14: the project is back as it was; sound stores: "
                f"{[os.path.basename(store) for store in stores]}")


    # The import run's end: Ctrl+Q, every store sound, and the account (its home with the
    # library, settings and window places, and the files it imported) copied beside the run's
    # folder for the runs that go on from step 3 on the same project (`resume`).
    def keep(self, name=None):
        window = self.project_window()
        self.x.focus(window)
        self.x.key("ctrl+q")
        status = self.app.wait_exit(60)
        if status != 0:
            raise fap.Failure(f"Tavrel quit with status {status}")
        stores = self.every_store()
        for store in stores:
            self.expect(f"the integrity check of {store}", fap.query(store,
                        "PRAGMA integrity_check"), [("ok",)])
        kept = kept_folder(self.out, name)
        shutil.rmtree(kept, ignore_errors=True)
        os.makedirs(kept)
        shutil.copytree(self.sandbox.home, os.path.join(kept, "home"), symlinks=True)
        shutil.copytree(self.files, os.path.join(kept, "files"), symlinks=True)
        with open(os.path.join(kept, "study.json"), "w", encoding="utf-8") as f:
            json.dump({"root": self.sandbox.root, "made": self.made, "places": self.places}, f)
        fap.log(f"the project after step 3 kept in {kept}")


# Where the import run keeps its account: beside its own folder of screenshots, so that every run
# of the same build finds it.
KEPT = "study-project"


def kept_folder(out, name=None):
    """Where a run keeps its account; `name` is the folder's (KEPT when none is given)."""
    return os.path.join(os.path.dirname(os.path.abspath(out)), name or KEPT)


def normal(value):
    """A value as it reads back from JSON (tuples as lists, keys as strings)."""
    return json.loads(json.dumps(value))


def resume(path, name=None):
    """Puts the account the import run kept into `path`'s fresh sandbox and starts Tavrel on it:
    the project "Mixed study" after step 3, its windows as they were left. `path.made` and
    `path.places` are what the import run saw in the store, as JSON holds them (compare
    `normal(...)` of what a run reads with them). Runs that go on from step 3 call it
    instead of steps 1 to 3 (CTest's fixture "StudyProject" runs the import run first)."""
    kept = kept_folder(path.out, name)
    record = os.path.join(kept, "study.json")
    if not os.path.exists(record):
        raise fap.Failure(f"no project kept by the import run in {kept}: run StudyPathImport first")
    with open(record, encoding="utf-8") as f:
        saved = json.load(f)
    home = path.sandbox.home
    shutil.rmtree(home)
    shutil.copytree(os.path.join(kept, "home"), home, symlinks=True)
    shutil.rmtree(path.files)
    shutil.copytree(os.path.join(kept, "files"), path.files, symlinks=True)
    # Stored paths name the import run's sandbox: the same tree under this one's root.
    old, new = saved["root"], path.sandbox.root
    for folder, _, names in os.walk(home):
        for name in names:
            file = os.path.join(folder, name)
            if os.path.islink(file) or not name.endswith((".conf", ".ini", ".plist", ".json")):
                continue
            with open(file, "rb") as f:
                data = f.read()
            if old.encode() in data:
                with open(file, "wb") as f:
                    f.write(data.replace(old.encode(), new.encode()))
    path.sandbox.chown_tree(home)
    path.sandbox.chown_tree(path.files)
    path.made = saved["made"]
    path.places = saved["places"]
    path.start()
    path.project_window(90)
    fap.log(f"the project after step 3 back from {kept}")


# The steps of each run.
RUNS = {"import": (1, 2, 3, "keep"), "restart": (1, 2, 3, 14)}


def make_path(executable, out, run="import"):
    path = StudyPath(executable, out)
    path.steps = RUNS[run]
    return path


def drive(path):
    for step in path.steps:
        getattr(path, step if isinstance(step, str) else f"step{step}")()


def main(argv):
    # An import run that fails or is skipped leaves no older account for the runs that go on
    # from it (CTest runs them after a skipped setup too).
    if len(argv) == 3 or (len(argv) == 4 and argv[3] == "import"):
        shutil.rmtree(kept_folder(argv[2]), ignore_errors=True)
    return fap.run_path(__file__, "StudyPath", argv, make_path, drive, tools=("soffice",),
                        words=tuple(RUNS))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
