#!/usr/bin/env python3
"""A REFI-QDA project of another program imported in the real executable on a virtual X server.

    qdpx_import_path.py <Tavrel executable> <MediaClipWriter executable> <fixtures folder>
                        <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. After the first project window opens, a copy of the peer file
qc-demo.qdpx (tests/fixtures/refi-qda) is imported with File > "Import a Tavrel project…": the
conversion report of the import shows (its rows name what was read differently), and once it is
closed the library holds one more project, whose store (read only) holds the file's 2 documents,
262 codes, 158 quotations and 205 codings, the quotation "line:6" among them. Screenshots:
qdpx1.png (the conversion report over the project window), qdpx2.png (the project window
"qc project" after the report closed), qdpx5.png (board_2017.txt chosen in its navigator, the
quotation "line:6" beside its passage, whose stored text is the peer file's code points 320 to
400). Then the hand-authored project of the fixtures, zipped
with a text, a JPEG and a PDF made here, whose two recordings (written by MediaClipWriter) are
linked: the folder panel asks for their folder (qdpx3.png), is answered with it, and the project
"Sample Study" holds 5 documents, 7 quotations and codings, 1 memo and a transcript of two
timestamps (qdpx4.png: its conversion report). Ctrl+Q ends the program with status 0, and the
first import's store still holds its counts. Exit status 0 passes, 77 skips,
anything else fails with the step that failed.
"""

import os
import re
import shutil
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402
import import_path  # noqa: E402

PEER = "qc-demo.qdpx"
IMPORTED_NAME = "qc project"
REPORT = "Project import finished."
EXPECTED = {"documents": 2, "codes": 262, "quotations": 158, "codings": 205}
BOARD = "board_2017.txt"
LINE6 = "line:6"
HAND = "hand-authored-all-source-types.qde"
HAND_NAME = "Sample Study"
HAND_EXPECTED = {"documents": 5, "codes": 3, "quotations": 7, "codings": 7, "memos": 1,
                 "transcripts": 1, "timestamps": 2}


def one_page_pdf(text):
    """A PDF of one US Letter page with one line of text in Helvetica."""
    stream = f"BT /F1 18 Tf 72 700 Td ({text}) Tj ET".encode()
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    data = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(data))
        data += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    table = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        data += b"%010d 00000 n \n" % offset
    data += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, table)
    return data


class QDPXImportPath(import_path.ImportPath):
    def copy_peer(self, fixtures):
        self.archive = os.path.join(self.files, PEER)
        shutil.copyfile(os.path.join(fixtures, "refi-qda", PEER), self.archive)
        self.sandbox.chown_tree(self.files)

    def make_hand_authored(self, clip_writer):
        """The hand-authored project zipped with sources made here; its linked recordings in a
        folder of their own, which the folder panel is answered with."""
        self.linked = os.path.join(self.files, "Linked")
        os.makedirs(os.path.join(self.linked, "Audio"), exist_ok=True)
        clips = os.path.join(self.files, "clips")
        os.makedirs(clips, exist_ok=True)
        subprocess.run([clip_writer, clips], check=True, capture_output=True, timeout=120)
        shutil.copyfile(os.path.join(clips, "recording.mp3"),
                        os.path.join(self.linked, "Audio", "interview.m4a"))
        shutil.copyfile(os.path.join(clips, "interview.mp4"), os.path.join(self.linked, "clip.mp4"))
        photo = os.path.join(self.files, "photo.jpg")
        paper = os.path.join(self.files, "doc.pdf")
        subprocess.run(["convert", "-size", "640x480", "xc:teal", photo], check=True, timeout=60)
        with open(paper, "wb") as out:
            out.write(one_page_pdf("Notes about diet and health"))
        self.hand = os.path.join(self.files, "Sample Study.qdpx")
        with zipfile.ZipFile(self.hand, "w") as archive:
            archive.write(os.path.join(self.fixtures, "refi-qda", HAND), "project.qde")
            archive.writestr("sources/11111111-1111-1111-1111-111111111111.txt",
                             "Diet and health are closely linked in every interview we held.")
            archive.write(photo, "sources/22222222-2222-2222-2222-222222222222.jpg")
            archive.write(paper, "sources/33333333-3333-3333-3333-333333333333.pdf")
        self.sandbox.chown_tree(self.files)

    def import_hand_authored(self):
        before = self.projects()
        windows = set(w for w, _ in self.x.visible())
        self.import_file(self.hand)
        panel = fap.wait_for("the folder panel for the linked documents",
                             lambda: self.folder_panel(windows), 120)
        self.answer_folder_panel(panel, self.linked, "qdpx3.png")
        self.x.window(f"^{re.escape(HAND_NAME)}$", 120)
        report = self.x.window(f"^{re.escape(REPORT)}$", 120)
        time.sleep(1)
        self.x.focus(report)
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "qdpx4.png"))
        self.x.key("Return")
        made, store = self.new_store(before)

        def count(table):
            found = fap.query(store, f"SELECT COUNT(*) FROM {table}")
            return found[0][0] if found else None
        counts = {"documents": count("T_Document"), "codes": count("T_Tag"),
                  "quotations": count("T_Quotation"), "codings": count("T_TagQuotationLink"),
                  "memos": count("T_Memo"), "transcripts": count("T_SynchroList"),
                  "timestamps": count("T_SynchroListEntry")}
        self.expect("the hand-authored project's counts", counts, HAND_EXPECTED)
        fap.log(f"step 4: {HAND} imported into {made} with the folder chosen: {counts}")

    def import_peer(self):
        before = self.projects()
        self.import_file(self.archive)
        # The imported project opens, and over it the report of what was read differently.
        self.x.window(f"^{re.escape(IMPORTED_NAME)}$", 120)
        report = self.x.window(f"^{re.escape(REPORT)}$", 120)
        time.sleep(1)
        self.x.focus(report)
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "qdpx1.png"))
        fap.log(f"step 2: the conversion report is open: {self.x.titles()}")
        self.x.key("Return")
        fap.wait_for("the report to close", lambda: not self.x.windows(f"^{re.escape(REPORT)}$"),
                     30)
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "qdpx2.png"))
        made, store = self.new_store(before)
        counts = {
            "documents": fap.query(store, "SELECT COUNT(*) FROM T_Document")[0][0],
            "codes": fap.query(store, "SELECT COUNT(*) FROM T_Tag")[0][0],
            "quotations": fap.query(store, "SELECT COUNT(*) FROM T_Quotation")[0][0],
            "codings": fap.query(store, "SELECT COUNT(*) FROM T_TagQuotationLink")[0][0],
        }
        self.expect("the imported store's counts", counts, EXPECTED)
        named = fap.query(store, "SELECT COUNT(*) FROM T_Quotation WHERE a_name = 'line:6'")
        self.expect("quotations named line:6", named[0][0] if named else None, 1)
        projects = fap.query(store, "SELECT a_name FROM T_Project")
        self.expect("the project's name", [r[0] for r in projects or []], ["qc project"])
        fap.log(f"step 3: {PEER} imported into {made[0]}: {counts}")
        self.peer_store = store

    def line6_on_its_passage(self):
        """The quotation "line:6" stands on board_2017.txt's code points 320 to 400, where the
        peer file puts it: its text, as the store keeps its start, is the source's text there."""
        with zipfile.ZipFile(self.archive) as archive:
            text = archive.read("sources/" + BOARD).decode("utf-8")
        if text.startswith("\ufeff"):
            text = text[1:]
        found = fap.query(self.peer_store, "SELECT a_truncatedTextContent FROM T_Quotation "
                          f"WHERE a_name = '{LINE6}'")
        shown = " ".join((found[0][0] or "").split()) if found else ""
        passage = " ".join(text[320:400].split())
        if not shown or not passage.startswith(shown.rstrip("\u2026 ")[:40]):
            raise fap.Failure(f"{LINE6} shows {shown!r}, the passage is {passage!r}")

    def open_board(self):
        """board_2017.txt, the first document of the imported project, chosen in its navigator:
        its text shows with the quotation "line:6" beside its passage (qdpx5.png) and no alert
        comes over the window."""
        self.line6_on_its_passage()
        self.open_first_document(IMPORTED_NAME, "qdpx5.png")
        fap.log(f"step 3: {BOARD} chosen in the navigator shows its text (qdpx5.png)")

    def quit_and_read(self):
        """Ctrl+Q ends the program with status 0; the stores it leaves hold the imports."""
        self.quit_by_key()
        counts = {
            "documents": fap.query(self.peer_store, "SELECT COUNT(*) FROM T_Document")[0][0],
            "codes": fap.query(self.peer_store, "SELECT COUNT(*) FROM T_Tag")[0][0],
            "quotations": fap.query(self.peer_store, "SELECT COUNT(*) FROM T_Quotation")[0][0],
            "codings": fap.query(self.peer_store,
                                 "SELECT COUNT(*) FROM T_TagQuotationLink")[0][0],
        }
        self.expect("the imported store's counts after quitting", counts, EXPECTED)
        fap.log(f"step 5: quit with status 0; {PEER}'s store holds {counts}")


def drive(path):
    path.step1()
    path.copy_peer(path.fixtures)
    path.import_peer()
    path.open_board()
    path.make_hand_authored(path.clip_writer)
    path.import_hand_authored()
    path.quit_and_read()


def main(argv):
    def make(executable, clip_writer, fixtures, out):
        made = QDPXImportPath(executable, out)
        made.clip_writer = clip_writer
        made.fixtures = fixtures
        return made

    return fap.run_path(__file__, "QDPXImportPath", argv, make, drive,
                        paths=("executable", "clip writer", "fixtures", "out"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
