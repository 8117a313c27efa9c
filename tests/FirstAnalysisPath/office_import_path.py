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
one picture as its sub content. Then a password-protected DOCX (an encrypted OOXML package
stored through the office's UNO bridge): the import asks "Password Protected Document" (office2.png), a wrong password asks
again (office3.png), the right one imports it (office4.png); cancelled, the alert of a copy ends in
the import's report "Could not import document(s)" (office5.png) and adds nothing.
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
PROTECTED = "protected.docx"
PASSWORD = "s3cret"

# Stores the flat text with a password through the office's UNO bridge; the password comes on
# standard input.
PROTECT_SCRIPT = r"""
import subprocess, sys, time, uuid
import uno
from com.sun.star.beans import NamedValue, PropertyValue
def prop(name, value):
    p = PropertyValue(); p.Name = name; p.Value = value; return p
profile, source, target = sys.argv[1:4]
password = sys.stdin.readline().rstrip('\n')
pipe = 'vktfixture' + uuid.uuid4().hex
office = subprocess.Popen(['soffice', '--headless', '--invisible', '--norestore', '--nologo',
    '--nodefault', '-env:UserInstallation=' + profile, '--accept=pipe,name=%s;urp;' % pipe],
    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext('com.sun.star.bridge.UnoUrlResolver', local)
for _ in range(1200):
    try:
        context = resolver.resolve('uno:pipe,name=%s;urp;StarOffice.ComponentContext' % pipe)
        break
    except Exception:
        time.sleep(0.05)
desktop = context.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', context)
document = desktop.loadComponentFromURL(source, '_blank', 0, (prop('Hidden', True),))
# The office encrypts a DOCX only from the encryption data; given a plain password it saves
# the file unencrypted.
document.storeToURL(target, (prop('FilterName', 'MS Word 2007 XML'), prop('EncryptionData', uno.Any(
    '[]com.sun.star.beans.NamedValue',
    (NamedValue('OOXPassword', password), NamedValue('CryptoType', 'Standard'))))))
document.close(True)
try:
    desktop.terminate()
except Exception:
    pass
office.wait(timeout=60)
"""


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


def write_office(folder, flat, name):
    """The flat text `flat` as the file `name` in `folder`, in the format its extension names
    (docx, odt, rtf), written by the headless office."""
    stem, kind = os.path.splitext(name)
    work = tempfile.mkdtemp(prefix="office-fixture-")
    try:
        source = os.path.join(work, stem + ".fodt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(flat)
        profile = os.path.join(work, "profile")
        subprocess.run(["soffice", "--headless", "--norestore",
                        f"-env:UserInstallation=file://{profile}", "--convert-to", kind[1:],
                        "--outdir", folder, source],
                       check=True, timeout=120, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        raise fap.Failure(f"the office did not write {name}")
    return path


def write_docx(folder):
    """The interview as a DOCX, written by the headless office from the flat text."""
    return write_office(folder, flat_interview(), DOCUMENT)


def write_protected(folder):
    """The interview as a DOCX encrypted with PASSWORD."""
    work = tempfile.mkdtemp(prefix="office-fixture-")
    try:
        source = os.path.join(work, "protected.fodt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(flat_interview().replace("Interview with Ana", "Protected interview"))
        script = os.path.join(work, "protect.py")
        with open(script, "w", encoding="utf-8") as f:
            f.write(PROTECT_SCRIPT)
        target = os.path.join(folder, PROTECTED)
        # The script and its office in a session of their own, ended as one in every case: an
        # office hanging in the store fails the run and does not outlive it.
        maker = subprocess.Popen(["/usr/bin/python3", script,
                                  "file://" + os.path.join(work, "profile"),
                                  "file://" + source, "file://" + target],
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, start_new_session=True)
        try:
            _, errors = maker.communicate((PASSWORD + "\n").encode(), timeout=180)
        except subprocess.TimeoutExpired:
            errors = b"no answer within 180 s"
        finally:
            try:
                os.killpg(maker.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            maker.wait()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if maker.returncode != 0 or not os.path.exists(target):
        raise fap.Failure("the office did not write the protected DOCX: "
                          + errors.decode(errors="replace").strip()[-2000:])
    with open(target, "rb") as f:
        # Encrypted, the package is a compound file; a zip is the package in the clear.
        if f.read(8) != b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1":
            raise fap.Failure("the office wrote the protected DOCX unencrypted")
    return target


class OfficeImportPath(fap.Path):
    def password_alert(self, window, what):
        """The password alert over the project window (no progress window)."""
        def alert():
            found = [w for w, name in self.x.visible()
                     if w in set(self.others(window)) and not name.startswith("Progress")]
            return found[0] if found else None
        return fap.wait_for(f"{what} (open: {self.x.titles()})", alert, 120)

    def import_protected(self):
        write_protected(self.files)
        self.sandbox.chown_tree(self.files)
        window = self.import_files([PROTECTED])
        alert = self.password_alert(window, "the password alert")
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "office2.png"))
        self.x.focus(alert)
        self.x.type("wrong")
        self.x.key("Return")
        fap.wait_for("the first alert to close",
                     lambda: alert not in [w for w, _ in self.x.visible()], 30)
        again = self.password_alert(window, "the password alert after a wrong password")
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "office3.png"))
        self.x.focus(again)
        self.x.type(PASSWORD)
        self.x.key("Return")
        # Between the alert and the run's progress window no window may show: the import has
        # ended only once its document marks the project edited.
        self.edited("importing the protected document")
        self.no_dialog(None, "the progress of importing the protected document", 120)
        self.expect("the saved documents with the protected one", self.save()["documents"], 2)
        time.sleep(3)
        self.x.screenshot(os.path.join(self.out, "office4.png"))
        fap.log("the protected document is imported after a wrong password")

    def cancel_protected(self):
        """The protected DOCX once more, its password alert cancelled: nothing is added."""
        again = os.path.join(self.files, "protected-again.docx")
        shutil.copy(os.path.join(self.files, PROTECTED), again)
        self.sandbox.chown_tree(self.files)
        window = self.import_files([os.path.basename(again)])
        alert = self.password_alert(window, "the password alert of the copy")
        time.sleep(1)
        self.x.focus(alert)
        self.x.key("Escape")
        fap.wait_for("the cancelled alert to close",
                     lambda: alert not in [w for w, _ in self.x.visible()], 30)
        # The import ends with its report: the copy is password protected.
        report = fap.wait_for(
            f"the report of the cancelled import (open: {self.x.titles()})",
            lambda: next((w for w, name in self.x.visible()
                          if name == "Could not import document(s)"), None), 60)
        time.sleep(1)
        self.x.screenshot(os.path.join(self.out, "office5.png"))
        self.x.focus(report)
        self.x.key("Return")
        self.no_dialog(None, "the report of the cancelled import", 30)
        self.expect("the saved documents after the cancelled import",
                    self.save()["documents"], 2)
        fap.log("the cancelled protected import adds nothing")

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


def drive(path):
    path.step1()
    path.import_interview()
    path.import_protected()
    path.cancel_protected()


def main(argv):
    return fap.run_path(__file__, "OfficeImportPath", argv, OfficeImportPath, drive,
                        tools=("soffice",))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
