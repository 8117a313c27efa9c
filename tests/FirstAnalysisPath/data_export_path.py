#!/usr/bin/env python3
"""The project's data exported through the File menu of the real executable on a virtual X server.

    data_export_path.py <Tavrel executable> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. After the first session's codings (its steps 1 to 5: two codes, four
quotations, four codings, saved), File > Export > Export Project to XML…, Export Code List… and
Export Statistical Data… each open the save panel with the name
they propose, and Return writes the file: the XML passes `xmllint --noout --nonet` and names the store's codes, the code list
(XLSX) holds a "Code" header and the codes (exported once with the quotation navigator in front,
once with the code navigator), the case table (XLSX) a "CASENO" header and one row per
quotation. The project stays as it was saved: its title is not marked edited and the saved
store holds what it held. Screenshots: stepdx-menu.png (the Export submenu), stepdx-xml.png
("Export as:" "Interview study", *.xml), stepdx-codes-all.png (the same panel as the next, over
the quotation navigator), stepdx-codes.png ("Interview study - Code List", *.xlsx, the Format
pull-down and "Open after saving"), stepdx-statistics.png ("Interview study -
statistical data", *.xlsx). Exit status 0 passes, 77 skips,
anything else fails with the step that failed.
"""

import os
import re
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402

# The Export submenu's items (22 pixels each, a separator of 4 after the third), measured on
# stepdx-menu.png.
ITEM_EXPORT_XML = (450, 298)
ITEM_EXPORT_CODE_LIST = (450, 324)
ITEM_EXPORT_STATISTICS = (450, 366)


def xlsx_rows(path):
    """The first sheet's rows of an XLSX file as lists of cell texts (shared, inline and number
    cells), read with zipfile and ElementTree; a cell's place is its column letters."""
    import xml.etree.ElementTree as ElementTree
    main = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
    with zipfile.ZipFile(path) as archive:
        if archive.testzip() is not None:
            raise fap.Failure(f"{path} does not read back")
        names = archive.namelist()
        shared = []
        if "xl/sharedStrings.xml" in names:
            for item in ElementTree.fromstring(archive.read("xl/sharedStrings.xml")):
                shared.append("".join(t.text or "" for t in item.iter(main + "t")))
        sheet = ElementTree.fromstring(archive.read("xl/worksheets/sheet1.xml"))
    rows = []
    for row in sheet.iter(main + "row"):
        cells = []
        for cell in row.iter(main + "c"):
            letters = re.match(r"[A-Z]+", cell.get("r", "A")).group(0)
            column = 0
            for letter in letters:
                column = column * 26 + ord(letter) - ord("A") + 1
            while len(cells) < column - 1:
                cells.append("")
            value = cell.find(main + "v")
            if cell.get("t") == "s":
                cells.append(shared[int(value.text)])
            elif cell.get("t") == "inlineStr":
                cells.append("".join(t.text or "" for t in cell.iter(main + "t")))
            else:
                cells.append(value.text if value is not None and value.text else "")
        rows.append(cells)
    return rows


class DataExportPath(fap.Path):
    def exported(self, suffix, before):
        def probe():
            for folder, _, files in os.walk(self.sandbox.root):
                for name in files:
                    path = os.path.join(folder, name)
                    if (name.endswith(suffix) and not name.startswith(".") and path not in before
                            and os.path.getsize(path) > 0):
                        return path
            return None
        return probe

    def existing(self):
        return {os.path.join(folder, name) for folder, _, files in os.walk(self.sandbox.root)
                for name in files}

    def export(self, item, what, shot, suffix):
        before = self.existing()
        self.menu(fap.MENU_FILE, fap.ITEM_EXPORT)
        time.sleep(0.7)
        if shot == "xml":
            self.shot("dx-menu")
        self.click_in(item)
        panel = self.dialog(self.project_window(), f"the save panel of {what}")
        time.sleep(1)
        self.shot(f"dx-{shot}")
        self.x.focus(panel)
        self.x.key("Return")
        found = fap.wait_for(f"the file of {what}", self.exported(suffix, before), 60)
        self.no_dialog(self.project_window(), f"{what} to end", 60)
        # The rename into place is the last write: the file is whole once it is there.
        time.sleep(0.5)
        return found

    def step_exports(self):
        codes = sorted(self.made["codes"])
        xml = self.export(ITEM_EXPORT_XML, "Export Project to XML", "xml", ".xml")
        checked = subprocess.run(["xmllint", "--noout", "--nonet", xml], capture_output=True)
        if checked.returncode != 0:
            raise fap.Failure(f"xmllint refuses {xml}: {checked.stderr.decode()[:400]}")
        import xml.etree.ElementTree as ElementTree
        root = ElementTree.parse(xml).getroot()
        named = sorted(e.get("name") for e in root.iter() if e.tag.endswith("code")
                       and e.get("name") is not None)
        self.expect("the codes of the project XML", named, codes)

        # With a navigator of another kind in front the command is the project's (every code);
        # the code navigator's lists the codes it shows, here all of them too.
        def code_list(tab, shot):
            self.click_in(tab)
            time.sleep(1)
            found = self.export(ITEM_EXPORT_CODE_LIST, "Export Code List", shot, ".xlsx")
            rows = xlsx_rows(found)
            self.expect(f"the code list's header ({shot})", rows[0][:2], ["Code", "Comment"])
            self.expect(f"the code list's codes ({shot})", sorted(r[0] for r in rows[1:]), codes)
            return found

        # Out of the way of the next list, which proposes the same name.
        os.remove(code_list(fap.QUOTATIONS_TAB, "codes-all"))
        listed = code_list(fap.CODES_TAB, "codes")

        table = self.export(ITEM_EXPORT_STATISTICS, "Export Statistical Data", "statistics",
                            " - statistical data.xlsx")
        rows = xlsx_rows(table)
        self.expect("the case table's first header", rows[0][0], "CASENO")
        for code in codes:
            if code not in rows[0]:
                raise fap.Failure(f"the case table has no column {code!r}: {rows[0]}")
        self.expect("the case table's rows", len(rows) - 1, self.made["quotations"])

        # Exports change nothing: the title is not marked edited, the store holds what it held.
        self.x.window(f"^{re.escape(fap.PROJECT)}$", 10)
        store = fap.wait_for("the saved store", lambda: fap.saved_store(self.sandbox), 30)
        self.expect("the saved store after the exports", fap.contents(store), self.made)
        fap.log(f"exports: {os.path.basename(xml)} passes xmllint with the codes {named}; "
                f"{os.path.basename(listed)} lists them; {os.path.basename(table)} has "
                f"{len(rows) - 1} cases; the store is unchanged")


def drive(path):
    for step in (1, 2, 3, 4, 5):
        getattr(path, f"step{step}")()
    path.step_exports()


def main(argv):
    return fap.run_path(__file__, "FirstAnalysisPathDataExport", argv,
                        lambda executable, out: DataExportPath(executable, out), drive,
                        tools=("xmllint",))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
