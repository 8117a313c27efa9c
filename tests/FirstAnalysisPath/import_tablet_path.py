#!/usr/bin/env python3
"""A plain exchange file of the iOS edition imported in the real executable on a virtual X server.

    import_tablet_path.py <Tavrel executable> <folder for screenshots and logs>

The run shares the machinery of import_path.py (and so of first_analysis_path.py): its own
display under `xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders,
xdotool for the pointer and the keys. The program makes the project "Interview study"; then a
hand-written "Tablet study.hprx" with its "documents" folder beside it (one plain text, UTF-16,
with its digest) is imported with File > "Import a Tavrel project…": the project window
"Tablet study" opens, and its saved store holds the document, the code "Greeting", the quotation
and its coding, the quotation on its words of the text the import's migration brought up to
date; choosing the document in the navigator shows its text, with no alert. A second file whose
data source is "../secret.txt" (a file beside the documents folder) ends with the error alert,
and the library's projects stay as they were. Screenshots:
tablet1.png (the imported project), tablet3.png (the document chosen), tablet2.png (the
refusal). Exit status 0 passes, 77 skips,
anything else fails with the step that failed.
"""

import hashlib
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402
import import_path  # noqa: E402

TABLET = "Tablet study"
TEXT = "Good morning\nWe talked about the harvest\n\nThen we walked home"


def tablet_xml(loc, md5):
    return f"""<?xml version="1.0" encoding="utf-8" ?>
<ziziziRU version="1.0" formatVersion="2" creator="Tavrel for iOS" creatorVersion="3.0.0">
<dovaZode name="{TABLET}" guid="7C8D9E0F-3A4B-4C5D-8E6F-887766554433">
<dataSources>
<dataSource id="ds_1" loc="{loc}" mime="text/plain" ext="txt" md5="{md5}"/>
</dataSources>
<primDocs><primDoc id="P_3C4D5E6F-7A8B-4C3D-8E4F-5A6B7C8D9E0F" name="Morning talk" loc="ds_1">
<q id="q_1" name="harvest" loc="1@2, 27@2" truncatedTextContent="We talked about the harvest"/>
</primDoc></primDocs>
<codes><code id="c_2B3C4D5E-6F7A-4B2C-9D3E-4F5A6B7C8D9E" name="Greeting" color="#12AB34"/></codes>
<links><iLink obj="c_2B3C4D5E-6F7A-4B2C-9D3E-4F5A6B7C8D9E" qRef="q_1"/></links>
</dovaZode>
</ziziziRU>
"""


class ImportTabletPath(import_path.ImportPath):
    def write_tablet_files(self):
        text = TEXT.encode("utf-16-le")
        md5 = hashlib.md5(text).hexdigest().upper()
        documents = os.path.join(self.files, "documents")
        os.makedirs(documents, exist_ok=True)
        with open(os.path.join(documents, "talk.txt"), "wb") as out:
            out.write(text)
        with open(os.path.join(self.files, "secret.txt"), "wb") as out:
            out.write(text)
        self.tablet = os.path.join(self.files, f"{TABLET}.hprx")
        with open(self.tablet, "w", encoding="utf-8") as out:
            out.write(tablet_xml("talk.txt", md5))
        self.escaping = os.path.join(self.files, "Escaping study.hprx")
        with open(self.escaping, "w", encoding="utf-8") as out:
            out.write(tablet_xml("../secret.txt", md5))
        self.sandbox.chown_tree(self.files)

    def saved_tablet_store(self, made):
        for folder, _, files in os.walk(self.sandbox.root):
            if os.path.basename(folder) == made and "Project.sqlite" in files:
                return os.path.join(folder, "Project.sqlite")
        return None

    def import_tablet(self):
        before = self.projects()
        self.import_file(self.tablet)
        fap.wait_for("the imported project's window",
                     lambda: self.x.windows(f"^{re.escape(TABLET)}( \u2014 Edited)?$"), 60)
        time.sleep(1.5)
        self.x.screenshot(os.path.join(self.out, "tablet1.png"))
        after = fap.wait_for("the imported project's folder",
                             lambda: self.projects() if len(self.projects()) > len(before)
                             else None, 30)
        made = [name for name in after if name not in before
                and not name.endswith(" Working Copy")]
        if len(made) != 1:
            raise fap.Failure(f"the import left {made} in Projects")
        store = self.saved_tablet_store(made[0])
        if not store:
            raise fap.Failure(f"the imported project's folder {made[0]} holds no store")
        found = fap.contents(store)
        expected = {"documents": 1, "codes": ["Greeting"], "quotations": 1, "codings": 1}
        for key, value in expected.items():
            if found[key] != value:
                raise fap.Failure(f"the imported store holds {key} {found[key]}, not {value}")
        names = fap.query(store, "SELECT a_name FROM T_Document")
        if names != [("Morning talk",)]:
            raise fap.Failure(f"the imported store's documents are {names}")
        # The import's migration brings the tablet's plain text up to date: the quotation
        # stands on its words in the document's text.
        quoted = "We talked about the harvest"
        places = fap.quotation_places(store)
        if places.get(quoted) != (TEXT.index(quoted), len(quoted)):
            raise fap.Failure(f"the imported quotation stands at {places}")
        fap.log(f"step 1: {TABLET} imported into {made[0]}: {found}")
        self.open_document()

    def open_document(self):
        self.open_first_document(TABLET, "tablet3.png")
        fap.log("step 1: the document chosen in the navigator shows its text (tablet3.png)")

    def import_escaping(self):
        self.import_refused(self.escaping, "tablet2.png")
        fap.log("step 2: the file naming ../secret.txt was refused; Projects unchanged")


def drive(path):
    path.write_tablet_files()
    path.step1()
    path.import_tablet()
    path.import_escaping()


def main(argv):
    return fap.run_path(__file__, "ImportTabletPath", argv, ImportTabletPath, drive)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
