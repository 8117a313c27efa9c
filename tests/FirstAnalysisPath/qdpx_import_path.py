#!/usr/bin/env python3
"""A REFI-QDA project of another program imported in the real executable on a virtual X server.

    qdpx_import_path.py <Tavrel executable> <fixtures folder> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. After the first project window opens, a copy of the peer file
qc-demo.qdpx (tests/fixtures/refi-qda) is imported with File > "Import a Tavrel project…": the
conversion report of the import shows (its rows name what was read differently), and once it is
closed the library holds one more project, whose store (read only) holds the file's 2 documents,
262 codes, 158 quotations and 205 codings, the quotation "line:6" among them. Screenshots:
qdpx1.png (the conversion report over the project window), qdpx2.png (the project window
"qc project" after the report closed). Exit status 0 passes, 77 skips,
anything else fails with the step that failed.
"""

import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402
import import_path  # noqa: E402

PEER = "qc-demo.qdpx"
IMPORTED_NAME = "qc project"
REPORT = "Project import finished."
EXPECTED = {"documents": 2, "codes": 262, "quotations": 158, "codings": 205}


class QDPXImportPath(import_path.ImportPath):
    def copy_peer(self, fixtures):
        self.archive = os.path.join(self.files, PEER)
        shutil.copyfile(os.path.join(fixtures, "refi-qda", PEER), self.archive)
        self.sandbox.chown_tree(self.files)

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
        after = fap.wait_for("the imported project's folder",
                             lambda: self.projects() if len(self.projects()) > len(before)
                             else None, 60)
        made = [name for name in after if name not in before
                and not name.endswith(" Working Copy")]
        if len(made) != 1:
            raise fap.Failure(f"the import left {made} in Projects")
        store = None
        for folder, _, files in os.walk(self.sandbox.root):
            if os.path.basename(folder) == made[0] and "Project.sqlite" in files:
                store = os.path.join(folder, "Project.sqlite")
        if not store:
            raise fap.Failure(f"the imported project's folder {made[0]} holds no store")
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


def drive(path):
    path.step1()
    path.copy_peer(path.fixtures)
    path.import_peer()


def main(argv):
    def make(executable, fixtures, out):
        made = QDPXImportPath(executable, out)
        made.fixtures = fixtures
        return made

    return fap.run_path(__file__, "QDPXImportPath", argv, make, drive,
                        paths=("executable", "fixtures", "out"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
