#!/usr/bin/env python3
"""A PDF document imported, opened and quoted in the real executable on a virtual X server.

    pdf_path.py <Tavrel executable> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. A three-page PDF written here (Helvetica text lines, the page number in
the first line) is imported and opens in the PDF editor, its pages in one column fitted to the
editor's width. The editor goes to page 2; a rectangle dragged over the empty lower part of the
page is coded "Place", a drag across a text line is coded "Quote", both through the Add Coding
sheet, and "Show All Quotations" shows both on the page. The store then holds a rectangle and a text quotation, both on page 2 (index 1).
Screenshots: pdf1.png (the first page), pdf2.png (page 2 at the top), pdf3.png (both quotations
with their margin bars), pdf4.png (zoomed with Shift and the wheel), pdf5.png (the find bar with
"market" found on the three pages). Exit status 0 passes, 77 skips, anything else fails with the step that
failed.
"""

import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402

REPORT = "report.pdf"
LINES = ["Field notes, page {page}", "The market opens at dawn near the river.",
         "Traders arrive with baskets of fish and bread.", "Children run between the stalls.",
         "By noon the square is quiet again."]
# In the project window at its first size: the action bar's next-page button; the page fitted
# to the editor's width (612 points across 485 pixels) with its top at y 104 and its left edge
# at x 263, where page 2 stands after the page turn: a rectangle over the empty part below its
# text, and a drag along its second line ("The market opens at dawn near the river.").
NEXT_PAGE = (303, 788)
SHOW_ALL_QUOTATIONS = (526, 788)
RECT = (300, 420, 500, 530)
LINE = (322, 180, 560, 180)


def pdf(pages, rotated=()):
    """A small uncompressed PDF: each page a list of text lines at 20 points, 30 apart; the
    pages whose indexes are in `rotated` are shown turned a quarter clockwise."""
    objects = [b"", b"", b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    kids = []
    for index, lines in enumerate(pages):
        turn = b" /Rotate 90" if index in rotated else b""
        content = b"".join(
            b"BT /F1 20 Tf 72 %d Td (%s) Tj ET\n" % (720 - 30 * i, line.encode("latin-1"))
            for i, line in enumerate(lines))
        objects.append(b"<< /Length %d >>\nstream\n%sendstream" % (len(content), content))
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
                       b"<< /Font << /F1 3 0 R >> >> /Contents %d 0 R%s >>" % (len(objects), turn))
        kids.append(b"%d 0 R" % len(objects))
    objects[0] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objects[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(kids), len(pages))
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    return out


def locator(blob):
    """A stored PDF locator: "loc", a version and a count, then a rectangle locator's page
    index and rectangle (page, x, y, width, height) or a text locator's two paged locations
    (start page, start, end page, end)."""
    data = bytes(blob)
    if len(data) == 5 + 8 + 32:
        page, x, y, w, h = struct.unpack_from("<Q4d", data, 5)
        return "rect", page, (x, y, w, h)
    if len(data) == 5 + 32:
        return "text", struct.unpack_from("<QQQQ", data, 5)[0], struct.unpack_from("<4Q", data, 5)
    raise fap.Failure(f"a stored locator of {len(data)} bytes")


class PDFPath(fap.Path):
    def report(self):
        with open(os.path.join(self.files, REPORT), "wb") as f:
            f.write(pdf([[line.format(page=page) for line in LINES] for page in (1, 2, 3)]))
        self.sandbox.chown_tree(self.files)
        self.import_files([REPORT])
        self.imported("the report")
        time.sleep(3)
        self.x.screenshot(os.path.join(self.out, "pdf1.png"))
        self.click_in(NEXT_PAGE)
        time.sleep(1.5)
        self.x.screenshot(os.path.join(self.out, "pdf2.png"))
        self.code(RECT, "Place")
        self.code(LINE, "Quote")
        # Both quotations on the page, not only the selected one.
        self.click_in(SHOW_ALL_QUOTATIONS)
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "pdf3.png"))
        made = self.save()
        self.expect("the saved quotations", made["quotations"], 2)
        store = fap.wait_for("the saved store", lambda: fap.saved_store(self.sandbox), 30)
        rows = fap.query(store, "SELECT a_locator FROM T_Quotation") or []
        found = sorted(locator(row[0]) for row in rows)
        fap.log(f"the quotations: {found}")
        kinds = [(kind, page) for kind, page, _ in found]
        if kinds != [("rect", 1), ("text", 1)]:
            raise fap.Failure(f"the quotations are not a rectangle and a text on page 2: {found}")
        _, _, (x, y, w, h) = found[0]
        # The drawn rectangle in page points: x 47 to 299, y 393 down to 254 (y upwards).
        if not (40 < x < 60 and 240 < y < 270 and 230 < w < 270 and 125 < h < 150):
            raise fap.Failure("the rectangle quotation is not where it was drawn")
        _, _, (start_page, start, end_page, end) = found[1]
        if start_page != 1 or end_page != 1 or not (0 <= start < 40 < end <= 120):
            raise fap.Failure(f"the text quotation does not cover its line: {found[1]}")
        fap.log("the rectangle and the text line of page 2 are quoted and coded")
        # Shift with the wheel zooms in about the pointer; Ctrl+F finds a word on every page.
        x, y = self.origin()
        self.x.move(x + 400, y + 300)
        self.x.run("keydown", "shift")
        for _ in range(10):
            self.x.run("click", "5")
        self.x.run("keyup", "shift")
        time.sleep(1.5)
        self.x.screenshot(os.path.join(self.out, "pdf4.png"))
        self.x.key("ctrl+f")
        time.sleep(0.5)
        self.x.type("market")
        self.x.key("Return")
        time.sleep(1.5)
        self.x.screenshot(os.path.join(self.out, "pdf5.png"))


def drive(path):
    path.step1()
    path.report()


def main(argv):
    return fap.run_path(__file__, "PDFPath", argv, PDFPath, drive)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
