#!/usr/bin/env python3
"""A saved web page imported and its markup pasted into a memo, through the real executable on a
virtual X server.

    conversion_path.py <Tavrel executable> <ConversionPathHelper> <folder for screenshots and logs>

The run shares the first session's machinery (first_analysis_path.py): its own display under
`xvfb-run -a`, an unprivileged user with a fresh home and fresh XDG folders, xdotool for the
pointer and the keys. The page, as a browser saves it, holds a font element (face, colour and
size), a list nested in a list, a table whose columns have percent widths, a script in the head
and one in the body, and an event attribute. The run makes a project, imports the page through
File > Import Documents… and photographs the text that opens (conversion1.png). The saved
document's stored text must be QHTML2 that the program's validator accepts
(ConversionPathHelper validate), with every word of the page, the nested list, the table and its
column widths, and nothing that runs. Then Project > New Memo, the page's markup put on the
clipboard (ConversionPathHelper clipboard) and pasted with Ctrl+V (conversion2.png): the memo
saves, with the page's words (the editor pastes them as typed text) and without the script, and
its stored text validates too. Both stored texts are kept beside the screenshots.
Exit status 0 passes, 77 skips, anything else fails with the step that failed.
"""

import html
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_analysis_path as fap  # noqa: E402

PAGE = "Saved field notes.html"
# What a browser's "Save page" writes: the head's script and style, a font element, a list in a
# list, a table of percent widths, a script and an event handler in the body.
PAGE_HTML = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Saved field notes</title>
<script>window.tracked = true;</script>
<style>h2 { color: navy; }</style></head>
<body onload="track()">
<h2>Visit to the clinic</h2>
<p>The nurse said: <font face="Georgia" color="#b00000" size="5">we are always short of
time</font>, and smiled.</p>
<ul><li>Morning round<ul><li>medication</li><li>short talks</li></ul></li>
<li>Afternoon round</li></ul>
<table border="1" width="100%"><colgroup><col width="30%"><col width="70%"></colgroup>
<tr><td>Shift</td><td>Observed</td></tr>
<tr><td>Early</td><td onclick="steal()">Calm</td></tr></table>
<script>document.write("<p>Injected by the script</p>");</script>
<p>End of the notes.</p>
</body></html>
"""
WORDS = ["Visit to the clinic", "we are always short of time", "Morning round", "medication",
         "short talks", "Afternoon round", "Shift", "Observed", "Early", "Calm",
         "End of the notes."]
# What must not reach the store in any form.
ACTIVE = ["<script", "Injected by the script", "window.tracked", "onload", "onclick", "steal()",
          "track()"]
MEMO_NAME = "Memo"


def body_of(text):
    found = re.search(r"<body[^>]*>(.*)</body>", text, re.S | re.I)
    return found.group(1) if found else text


def plain(text):
    return re.sub(r"\s+", " ", html.unescape(re.sub(r"<[^>]+>", " ", text)))


class ConversionPath(fap.Path):
    def __init__(self, executable, helper, out):
        self.helper = helper
        super().__init__(executable, out)
        self.page_file = os.path.join(self.files, PAGE)
        with open(self.page_file, "w", encoding="utf-8") as f:
            f.write(PAGE_HTML)
        self.sandbox.chown_tree(self.files)

    def shot(self, number):
        self.x.screenshot(os.path.join(self.out, f"conversion{number}.png"))

    def library_file(self, handle):
        """The main content of the content handle `handle` as the library holds it: its file
        and its type."""
        library = os.path.join(self.sandbox.env["XDG_DATA_HOME"], "Tavrel", "Data")
        rows = fap.query(os.path.join(library, "Library", "Library.sqlite"),
                         "SELECT c.a_currentHash, c.a_extension, c.a_type FROM T_ContentHandle h "
                         "JOIN T_Content c ON c.pk = h.r_mainContent WHERE h.a_uuidData = ?",
                         (handle,))
        if not rows:
            raise fap.Failure("the content is not in the library")
        digest, extension, kind = (v.decode() if isinstance(v, bytes) else v for v in rows[0])
        path = os.path.join(library, "Contents", digest + (f".{extension}" if extension else ""))
        if not os.path.isfile(path):
            raise fap.Failure(f"the content's file {path} is missing")
        return path, kind

    def validated(self, path):
        """The helper's validator over `path`, run as the program's user."""
        result = subprocess.run(self.sandbox.drop + [self.helper, "validate", path],
                                env=self.sandbox.env, cwd=self.sandbox.home,
                                capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            raise fap.Failure(f"the stored text does not validate: {result.stdout.strip()} "
                              f"{result.stderr.strip()}")

    def check_stored(self, what, path, kind, structure):
        """The stored text at `path` is QHTML2 that validates, says every word of the page and
        holds nothing that runs; `structure` are patterns its body must match."""
        self.expect(f"the type of the {what}", kind, "com.tavrel.qhtml2")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        with open(os.path.join(self.out, what.replace(" ", "-") + ".html"), "w",
                  encoding="utf-8") as kept:
            kept.write(text)
        self.validated(path)
        words = plain(body_of(text))
        missing = [w for w in WORDS if w not in words]
        if missing:
            raise fap.Failure(f"the {what} lost {missing}: {words!r}")
        found = [a for a in ACTIVE if a.lower() in text.lower()]
        if found:
            raise fap.Failure(f"the {what} still holds {found}")
        for name, pattern in structure:
            if not re.search(pattern, body_of(text), re.S | re.I):
                raise fap.Failure(f"the {what} has no {name}: {body_of(text)!r}")
        return text

    def import_page(self):
        self.import_files([PAGE])
        self.imported("the saved page")
        self.expect("the saved documents with the page", self.save()["documents"], 1)
        # The text is shown once its title is drawn; the page lays itself out after that.
        time.sleep(3)
        self.shot(1)
        store = fap.wait_for("the saved store", lambda: fap.saved_store(self.sandbox), 30)
        rows = fap.query(store, "SELECT m.a_contentHandleUUIDData FROM T_Document d "
                         "JOIN T_Medium m ON m.pk = d.r_medium")
        if not rows or len(rows) != 1:
            raise fap.Failure(f"the documents' contents in the store: {rows}")
        path, kind = self.library_file(rows[0][0])
        self.check_stored("stored page", path, kind, [
            ("nested list", r"<li[^>]*>(?:(?!</li>).)*<ul"),
            ("table", r"<table"),
            ("column of 30 %", r"<col[^>]*width[:=\"' ]+30(\.0+)?%"),
            ("font's colour", r"color:\s*(rgb\(176, 0, 0\)|#b00000)"),
            ("font's face", r"Georgia"),
        ])
        fap.log("the page is imported, shown, and stored as QHTML2 without its scripts")

    def paste_memo(self):
        self.menu(fap.MENU_PROJECT, fap.ITEM_NEW_MEMO)
        time.sleep(1.5)
        # The page's markup on the clipboard: the helper owns it while the memo takes it.
        env = dict(self.sandbox.env, **self.display.env)
        owner = subprocess.Popen(self.sandbox.drop + [self.helper, "clipboard", self.page_file,
                                                      "60"],
                                 env=env, cwd=self.sandbox.home, stdout=subprocess.PIPE,
                                 text=True)
        try:
            if owner.stdout.readline().strip() != "ready":
                raise fap.Failure("the helper did not take the clipboard")
            texts = []
            for attempt in range(3):
                # On a loaded machine the keys can come before the new memo's editor has shown
                # its page: once it shows, the markup is pasted into it again.
                if attempt:
                    fap.log("the new memo's editor took no paste: pasting again")
                    time.sleep(1.5)
                    self.click_in(fap.MEMO_BODY)
                self.x.key("ctrl+v")
                time.sleep(1.5)
                self.save()
                texts = fap.memo_texts(self.saved_project_store())
                if texts and texts[0][1]:
                    break
        finally:
            owner.terminate()
            try:
                owner.wait(10)
            except subprocess.TimeoutExpired:
                owner.kill()
                owner.wait(10)
        self.shot(2)
        if len(texts) != 1 or not all(w in re.sub(r"\s+", " ", texts[0][1]) for w in WORDS):
            raise fap.Failure(f"the saved memo texts: {texts}")
        store = self.saved_project_store()
        rows = fap.query(store, "SELECT a_contentHandleUUIDData FROM T_Memo")
        if not rows or not rows[0][0]:
            raise fap.Failure(f"the memo's content in the store: {rows}")
        path, kind = self.library_file(rows[0][0])
        # The memo's editor pastes the characters of the markup as typed text (its styles and
        # elements stay behind): the words and the line of each block.
        self.check_stored("stored memo", path, kind, [])
        fap.log("the markup pasted into a memo is saved as QHTML2 without its scripts")


def drive(path):
    path.step1()
    path.import_page()
    path.paste_memo()


def main(argv):
    return fap.run_path(__file__, "ConversionPath", argv, ConversionPath, drive,
                        paths=("executable", "helper", "out"))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
