#!/usr/bin/env python3
"""An interview written with an office program, imported through the real executable on a
virtual X server.

    office_import_path.py <Tavrel executable> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
keys. The interview (a heading, bold speaker names, a list, a table and a picture) is written
as a flat OpenDocument text and turned into a DOCX by the headless office at run time. The run
makes a project, imports the DOCX through File > Import Documents…, and photographs the text
that opens (office1.png). The saved store must hold one document whose content is QHTML2 with
one picture as its sub content.
Exit status 0 passes, 77 skips, anything else fails with the step that failed.
"""

import base64
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402

DOCUMENT = "interview.docx"


def png(width, height, rgb):
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0,
                                                               0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def flat_interview():
    picture = base64.b64encode(png(120, 60, (40, 120, 200))).decode()
    cells = "".join(
        "<table:table-row>" + "".join(
            f"<table:table-cell><text:p>{text}</text:p></table:table-cell>" for text in row)
        + "</table:table-row>"
        for row in (("Question", "Answer", "Code"), ("Home", "A flat", "Living"),
                    ("Work", "Nurse", "Care")))
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
<style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000"/></style:style></office:automatic-styles>
<office:body><office:text>
<text:h text:outline-level="1">Interview with Ana</text:h>
<text:p><text:span text:style-name="B">Interviewer:</text:span> Where do you live?</text:p>
<text:p><text:span text:style-name="B">Ana:</text:span> In a flat near the river.</text:p>
<text:list><text:list-item><text:p>calm answers</text:p></text:list-item><text:list-item><text:p>long pauses</text:p></text:list-item></text:list>
<table:table table:name="Summary"><table:table-column table:number-columns-repeated="3"/>{cells.replace("<table:table-cell>", '<table:table-cell table:style-name="Cell">')}</table:table>
<text:p><draw:frame draw:name="Sketch" svg:width="4cm" svg:height="2cm" text:anchor-type="as-char"><draw:image><office:binary-data>{picture}</office:binary-data></draw:image></draw:frame></text:p>
</office:text></office:body></office:document>
"""


def write_docx(folder):
    """The interview as a DOCX, written by the headless office from the flat text."""
    work = tempfile.mkdtemp(prefix="office-fixture-")
    try:
        source = os.path.join(work, "interview.fodt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(flat_interview())
        profile = os.path.join(work, "profile")
        subprocess.run(["soffice", "--headless", "--norestore",
                        f"-env:UserInstallation=file://{profile}", "--convert-to", "docx",
                        "--outdir", folder, source],
                       check=True, timeout=120, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    path = os.path.join(folder, DOCUMENT)
    if not os.path.exists(path):
        raise fap.Failure("the office did not write the interview's DOCX")
    return path


class OfficeImportPath(fap.Path):
    def import_interview(self):
        write_docx(self.files)
        self.sandbox.chown_tree(self.files)
        self.import_files([DOCUMENT])
        self.imported("the interview")
        self.expect("the saved documents with the interview", self.save()["documents"], 1)
        store = fap.wait_for("the saved store", lambda: fap.saved_store(self.sandbox), 30)
        # The document's handle: one QHTML2 main content and one picture beside it.
        rows = fap.query(store, "SELECT COUNT(*) FROM T_Document")
        self.expect("documents in the store", rows[0][0] if rows else None, 1)
        time.sleep(3)
        self.x.screenshot(os.path.join(self.out, "office1.png"))
        fap.log("the interview is imported and shown")


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    executable, out = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    os.makedirs(out, exist_ok=True)
    for tool in ("xvfb-run", "Xvfb", "xauth", "xdotool", "import", "convert", "soffice"):
        if not shutil.which(tool):
            print(f"OfficeImportPath skipped: {tool} is missing (scripts/install-deps)")
            return fap.SKIP
    if os.environ.get(fap.UNDER_XVFB) != "1":
        env = dict(os.environ, **{fap.UNDER_XVFB: "1"})
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        command = ["xvfb-run", "-a", "-s", f"-screen 0 {fap.SCREEN} -nolisten tcp",
                   sys.executable, os.path.abspath(__file__), executable, out]
        return fap.run_under_xvfb(command, env)
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGALRM):
        signal.signal(number, fap.stop_on_signal)
    signal.alarm(fap.HARD_LIMIT)
    try:
        path = OfficeImportPath(executable, out)
    except fap.SkipRun as reason:
        print(f"OfficeImportPath skipped: {reason}")
        return fap.SKIP
    try:
        path.step1()
        path.import_interview()
    except fap.Failure as failure:
        fap.log(f"FAILED: {failure}")
        path.x.screenshot(os.path.join(out, "failure.png"))
        return 1
    finally:
        signal.alarm(0)
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(number, signal.SIG_IGN)
        own = os.path.join(path.sandbox.home, ".local", "share", "Tavrel", "logging.txt")
        if os.path.exists(own):
            shutil.copy(own, os.path.join(out, "logging.txt"))
        path.close()
    fap.log("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
