#!/usr/bin/env python3
"""A researcher's first session, driven through the real executable on a virtual X server.

    first_analysis_path.py <Tavrel executable> <folder for screenshots and logs> [run]

The run is "codings" (the default: codings by key, sheet and drop, their undo and redo, a
restart, a code deleted and undone), "memo" (the same codings, a memo linked to a code, a code
group, a restart), "text" (the same codings, the coded text edited, a restart) or "export" (the
same codings, the project exported twice as an exchange archive, then as a REFI-QDA archive).

The script starts itself again under `xvfb-run -a` (a display of its own, never the desktop's).
The application runs as an unprivileged user (it refuses root; a run as root drops to nobody
with setpriv) with a fresh home and fresh XDG folders in a temporary folder. xdotool types and
clicks; every step waits, with bounded polling, for what it can see: window titles, and the
project's saved store, read only. Screenshots of the steps go to the output folder.
Exit status 0 passes, 77 skips (a tool or an unprivileged user is missing; the reason is
printed), anything else fails with the step that failed.
"""

import os
import pwd
import re
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
DEADLINE = time.monotonic() + 150  # the waits of the run
HARD_LIMIT = 160  # seconds: the run stops and cleans up, before CTest's timeout (180) kills it
PROJECT = "Interview study"
USER = "nobody"  # the unprivileged account a run as root drops to
UNDER_XVFB = "TAVREL_PATH_UNDER_XVFB"
SCREEN = "1600x1000x24"


class Failure(Exception):
    pass


def stop_on_signal(number, frame):
    """A run that is told to stop (CTest, a terminal, the hard limit) fails where it is and
    cleans up: the application, its user's files and, through xvfb-run, the X server."""
    if number == signal.SIGALRM:
        raise Failure(f"the run took longer than {HARD_LIMIT} s")
    raise Failure(f"stopped by signal {signal.Signals(number).name}")


def log(text):
    print(f"[{time.monotonic() - START:6.1f}s] {text}", flush=True)


START = time.monotonic()


def wait_for(what, probe, timeout=30.0, interval=0.2):
    """Polls probe() until it returns something true; fails with `what` after timeout seconds."""
    limit = min(time.monotonic() + timeout, DEADLINE)
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > limit:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(interval)


# --- The fixtures -----------------------------------------------------------------------------

def write_fixtures(folder):
    """The interview (plain text), a web page, a file of a type no import takes, and the
    interview's text."""
    composed = "Caf\u00e9 na\u00efve"            # precomposed letters
    decomposed = "Cafe\u0301 nai\u0308ve"        # the same words with combining marks
    emoji = "\U0001F600 \U0001F469\u200D\U0001F469\u200D\U0001F467"  # a face and a ZWJ family
    paragraphs = []
    n = 0
    while sum(len(p) + 2 for p in paragraphs) < 30000:
        n += 1
        paragraphs.append(
            f"Q{n}: How did you cope in week {n}? "
            f"A{n}: We met at the {composed if n % 2 else decomposed} every morning {emoji}; "
            f"my family helped, and talking about it was the hardest part of the day.")
    text = "\r\n".join(paragraphs) + "\r\n"
    interview = os.path.join(folder, "Interview 1.txt")
    with open(interview, "wb") as f:
        f.write(text.encode("utf-8"))
    page = os.path.join(folder, "Field notes.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE html><html><head><meta charset='utf-8'><title>Field notes</title>"
                "</head><body><h1>Field notes</h1><p>The second visit: <b>calm</b>, "
                "caf\u00e9 \U0001F600.</p></body></html>\n")
    refused = os.path.join(folder, "Consent form.xyz")
    with open(refused, "wb") as f:
        f.write(b"\x00\x9f\x01\xfe\x00\x00\x13")
    return interview, page, refused, text


# --- The user, the display and the application --------------------------------------------------

class Sandbox:
    """A temporary home with XDG folders owned by the user the application runs as."""

    def __init__(self, executable):
        self.root = tempfile.mkdtemp(prefix="tavrel-path-")
        try:
            self._make(executable)
        except BaseException:
            self.remove()
            raise

    def _make(self, executable):
        os.chmod(self.root, 0o755)
        self.drop = []
        self.uid = os.geteuid()
        self.gid = os.getegid()
        if self.uid == 0:
            self._choose_user()
        self.home = self._folder("home")
        self.env = {
            "HOME": self.home,
            "USER": pwd.getpwuid(self.uid).pw_name if self._known(self.uid) else "tester",
            "LOGNAME": pwd.getpwuid(self.uid).pw_name if self._known(self.uid) else "tester",
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "LANG": "C.UTF-8",
            "XDG_DATA_HOME": self._folder("home/.local/share"),
            "XDG_CONFIG_HOME": self._folder("home/.config"),
            "XDG_CACHE_HOME": self._folder("home/.cache"),
            "XDG_STATE_HOME": self._folder("home/.local/state"),
            "XDG_RUNTIME_DIR": self._folder("runtime", 0o700),
            "TMPDIR": self._folder("tmp", 0o700),
            "QT_QPA_PLATFORM": "xcb",
            # No desktop session here: Qt's own dialogs, and no accessibility bus.
            "QT_ACCESSIBILITY": "0",
            "NO_AT_BRIDGE": "1",
            # The web engine's own sandbox needs user namespaces a container may not give.
            "QTWEBENGINE_DISABLE_SANDBOX": "1",
            "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu",
        }
        # A sanitizer build's options reach the application too (the web engine's own sized
        # deletes and allocations are not ours to report).
        for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        self.executable = self._reachable(executable)

    @staticmethod
    def _known(uid):
        try:
            pwd.getpwuid(uid)
            return True
        except KeyError:
            return False

    def _choose_user(self):
        tool = shutil.which("setpriv")
        if not tool:
            raise SkipRun("running as root without setpriv: cannot start Tavrel as a normal user")
        try:
            entry = pwd.getpwnam(USER)
        except KeyError:
            raise SkipRun(f"running as root and there is no unprivileged user {USER}")
        if entry.pw_uid == 0:
            raise SkipRun(f"running as root and {USER} is root too")
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        self.drop = [tool, f"--reuid={self.uid}", f"--regid={self.gid}", "--clear-groups", "--"]
        log(f"running Tavrel as {USER} (uid {self.uid}) through setpriv")

    def _folder(self, relative, mode=0o755):
        path = os.path.join(self.root, relative)
        os.makedirs(path, exist_ok=True)
        os.chmod(path, mode)
        os.chown(path, self.uid, self.gid) if os.geteuid() == 0 else None
        return path

    def _can_run(self, path):
        if not self.drop:
            return os.access(path, os.X_OK)
        return subprocess.run(self.drop + ["/bin/test", "-x", path], env=self.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0

    def _reachable(self, executable):
        """The executable, or a world-readable copy when the user cannot reach the build's."""
        if self._can_run(executable):
            return executable
        copy = os.path.join(self.root, "bin", "Tavrel")
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        os.chmod(os.path.dirname(copy), 0o755)
        shutil.copy(executable, copy)
        os.chmod(copy, 0o755)
        log(f"the build folder is out of the user's reach: running a copy at {copy}")
        if not self._can_run(copy):
            raise SkipRun("the unprivileged user cannot run even a copy of Tavrel")
        return copy

    def chown_tree(self, path):
        if os.geteuid() != 0:
            return
        for folder, dirs, files in os.walk(path):
            os.chown(folder, self.uid, self.gid)
            for name in files:
                os.chown(os.path.join(folder, name), self.uid, self.gid)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class SkipRun(Exception):
    pass


class Display:
    """The virtual X server xvfb-run started for this run, with a cookie the user can read."""

    def __init__(self, sandbox):
        self.name = os.environ.get("DISPLAY", "")
        if not self.name:
            raise Failure("no DISPLAY: the run is meant to be started under xvfb-run -a")
        self.cookie = os.path.join(sandbox.root, "Xauthority")
        source = os.environ.get("XAUTHORITY")
        if source and os.path.exists(source):
            shutil.copy(source, self.cookie)
        else:
            open(self.cookie, "wb").close()
        os.chmod(self.cookie, 0o644)
        os.chown(self.cookie, sandbox.uid, sandbox.gid) if os.geteuid() == 0 else None
        self.env = {"DISPLAY": self.name, "XAUTHORITY": self.cookie}
        log(f"X server on {self.name}")

    def close(self):
        pass  # xvfb-run stops its server when this script ends


class X:
    """xdotool and import against the display."""

    def __init__(self, display):
        self.env = dict(os.environ, **display.env)

    def run(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                                timeout=20)
        if check and result.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def visible(self):
        """The visible top-level windows and their titles. Without a window manager a search by
        name misses windows whose title is set only as _NET_WM_NAME, so every window is listed
        and its title read."""
        out = self.run("search", "--onlyvisible", "--class", ".", check=False)
        found = []
        for w in out.split():
            title = self.run("getwindowname", w, check=False).strip()
            found.append((w, title))
        return found

    def windows(self, name):
        """The visible windows whose title matches the regular expression `name`."""
        return [w for w, title in self.visible() if re.search(name, title)]

    def titles(self):
        return [title for _, title in self.visible()]

    def window(self, name, timeout=30.0):
        return wait_for(f"a window titled /{name}/ (open: {self.titles()})",
                        lambda: self.windows(name), timeout)[0]

    def gone(self, name, timeout=30.0):
        wait_for(f"the window /{name}/ to close", lambda: not self.windows(name), timeout)

    def focus(self, window):
        self.run("windowraise", window, check=False)
        self.run("windowfocus", "--sync", window, check=False)

    def key(self, *keys):
        self.run("key", "--delay", "40", *keys)

    def type(self, text):
        self.run("type", "--delay", "20", text)

    def geometry(self, window):
        out = self.run("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def move(self, x, y):
        """Moves the pointer and waits until it is there. A pointer that is there already is left
        alone: xdotool would wait for a motion that never comes, until its own time-out (15 s)."""
        here = dict(line.split("=", 1) for line in
                    self.run("getmouselocation", "--shell", check=False).split() if "=" in line)
        if here.get("X") == str(x) and here.get("Y") == str(y):
            return
        self.run("mousemove", "--sync", str(x), str(y))

    def click(self, x, y, button=1):
        self.move(x, y)
        self.run("click", str(button))

    def drag(self, x0, y0, x1, y1):
        self.run("mousemove", "--sync", str(x0), str(y0))
        self.run("mousedown", "1")
        for i in range(1, 11):
            self.run("mousemove", "--sync", str(x0 + (x1 - x0) * i // 10),
                     str(y0 + (y1 - y0) * i // 10))
        self.run("mouseup", "1")

    def drag_and_drop(self, x0, y0, x1, y1):
        """Presses at the first point, moves in small steps, each waited for, to the second and
        releases there: Qt's drag loop starts once the pointer has left the press's place and
        takes the drop from the last move."""
        self.run("mousemove", "--sync", str(x0), str(y0))
        time.sleep(0.2)
        self.run("mousedown", "1")
        time.sleep(0.2)
        self.run("mousemove", "--sync", str(x0 + 6), str(y0))
        time.sleep(0.2)
        for i in range(1, 11):
            self.run("mousemove", "--sync", str(x0 + (x1 - x0) * i // 10),
                     str(y0 + (y1 - y0) * i // 10))
            time.sleep(0.05)
        time.sleep(0.4)
        self.run("mousemove", "--sync", str(x1 + 1), str(y1))
        time.sleep(0.4)
        self.run("mouseup", "1")

    def screenshot(self, path, quiet=False):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=15)
        if not quiet:
            log(f"screenshot {path}")


class App:
    def __init__(self, sandbox, display, logs, arguments=()):
        env = dict(sandbox.env, **display.env)
        self.home = sandbox.home
        self.log_path = logs
        out = open(logs, "ab")
        self.process = subprocess.Popen(sandbox.drop + [sandbox.executable, *arguments], env=env,
                                        stdout=out, stderr=subprocess.STDOUT, cwd=sandbox.home,
                                        start_new_session=True)
        log(f"Tavrel started (pid {self.process.pid})")

    def alive(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=30.0):
        wait_for("Tavrel to quit", lambda: not self.alive(), timeout)
        return self.process.returncode

    def kill(self):
        """Ends the application's process group, its web engine helpers too, even when the
        application itself has already exited. Once the application is reaped its number is free:
        while a whole run starts processes the numbers go round within a minute, and the number
        may then lead another run's program. So the group is signalled as a whole only while the
        application is not reaped; after that only its members that carry this run's home."""
        if self.process.poll() is None:
            # A child that is not reaped keeps its number, and with it the group, this run's.
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
        else:
            for member in group_members(self.process.pid, f"HOME={self.home}"):
                try:
                    os.kill(member, signal.SIGKILL)
                except (ProcessLookupError, PermissionError):
                    pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            pass


def processes():
    """Each process now running, as its number and the fields of its /proc stat line after the
    command (state, parent, group, ...)."""
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if len(fields) > 2:
            yield int(name), fields


def group_members(group, mark):
    """The processes of the process group `group` whose environment holds the entry `mark`."""
    found = []
    for number, fields in processes():
        if fields[2] != str(group):
            continue
        try:
            with open(f"/proc/{number}/environ", "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if mark.encode() in environment:
            found.append(number)
    return found


# --- The store ----------------------------------------------------------------------------------

def read_only(path):
    return sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)


def query(path, sql, args=()):
    try:
        with read_only(path) as db:
            return db.execute(sql, args).fetchall()
    except sqlite3.Error:
        return None


def saved_store(sandbox):
    """The saved store of the one project: Projects/<id>/Project.sqlite below the user's data
    folder (the working copy beside it is the open project's, not what a save wrote)."""
    root = os.path.join(sandbox.env["XDG_DATA_HOME"], "Tavrel", "Data", "Projects")
    if not os.path.isdir(root):
        return None
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name, "Project.sqlite")
        if not name.endswith(" Working Copy") and os.path.isfile(path):
            return path
    return None


def contents(path):
    """What the path makes, as the saved store holds it."""
    def rows(sql):
        found = query(path, sql)
        if found is None:
            raise Failure(f"cannot read {path}: {sql}")
        return found
    return {
        "documents": rows("SELECT COUNT(*) FROM T_Document")[0][0],
        "codes": sorted(r[0] for r in rows("SELECT a_name FROM T_Tag")),
        "quotations": rows("SELECT COUNT(*) FROM T_Quotation")[0][0],
        "codings": rows("SELECT COUNT(*) FROM T_TagQuotationLink")[0][0],
        "memos": sorted(r[0] for r in rows("SELECT a_name FROM T_Memo")),
        "memo links": sorted(rows(
            "SELECT m.a_name, t.a_name FROM T_MemoTagLink l JOIN T_Memo m ON m.pk = l.r_source "
            "JOIN T_Tag t ON t.pk = l.r_target")),
        "code groups": sorted(
            (name, sorted(r[0] for r in rows(
                "SELECT t.a_name FROM J_EntityGroup_includedTags j JOIN T_Tag t ON t.pk = j.dst "
                f"WHERE j.src = {pk}")))
            for pk, name in rows("SELECT pk, a_name FROM T_EntityGroup WHERE a_itemEntityType = 8")),
        "quotation texts": sorted(r[0] or "" for r in rows(
            "SELECT a_truncatedTextContent FROM T_Quotation")),
    }


def quotation_places(path):
    """The saved quotations by their text: where each starts in its document's text and how long
    it is (UTF-16 units, from the stored locator)."""
    found = query(path, "SELECT a_truncatedTextContent, a_locator FROM T_Quotation")
    if found is None:
        raise Failure(f"cannot read the quotations of {path}")
    places = {}
    for text, locator in found:
        # "loc", a version and a count, then the start and end (element, offset), the text
        # range (location, length) as 32-bit words.
        words = struct.unpack_from("<8I", locator, 5)
        places[text or ""] = (words[4], words[6])
    return places


def memo_texts(path):
    """The saved memos' names and plain texts."""
    found = query(path, "SELECT a_name, a_plainText FROM T_Memo")
    if found is None:
        raise Failure(f"cannot read the memos of {path}")
    return sorted((name, (text or "").strip()) for name, text in found)


# --- The path -----------------------------------------------------------------------------------

# Places in the project window, in pixels from its top left corner, as the window lays itself out
# at its first size (1200 by 800) on this screen: the menu titles, the items of the open menu, the
# text editor's toolbar and the interview's first lines (each question and answer wraps into
# three lines of the editor).
MENU_FILE = (70, 8)
MENU_EDIT = (106, 8)
MENU_TAVREL = (27, 8)
ITEM_IMPORT_DOCUMENTS = (145, 119)
ITEM_SAVE = (110, 279)
ITEM_UNDO = (215, 29)
ITEM_REDO = (215, 51)
ITEM_QUIT = None  # found by its keys (the menu's last item)
ADD_CODING = (248, 35)
MENU_PROJECT = (153, 8)
ITEM_DELETE_CODES = (196, 275)
CODES_TAB = (129, 90)
CODE_ROW_FAMILY = (42, 150)  # the second row of the code list (sorted by name)
ITEM_NEW_MEMO = (190, 29)
INSPECTOR_NAME = (1083, 119)
INSPECTOR_AREA = (972, 84, 220, 460)  # the inspector column's panes: left, top, width, height
RENAMED_CODE = "Coping strategies"  # the name Coping is given in the inspector
QUOTATIONS_TAB = (98, 90)
MEMOS_TAB = (161, 90)
LIST_ROW_1 = (42, 131)  # the first row of the navigator's list (codes, quotations, memos)
MARGIN_LABEL_Q3 = (815, 210)  # the label of the quotation of the third question, in the margin
INTERVIEW_TAB = (604, 89)  # the interview's tab, with the memo open beside it
MENU_TOOLS = (203, 8)
ITEM_CODE_MANAGER = (250, 73)
# In the Code Manager (at the screen's top left, as the project window, below the main menu's bar
# as there): its first two rows on the codes' names (the group pane left of them is as wide as its
# search field's placeholder needs), the context menu's "Group Codes" from the menu's top left.
MANAGER_ROW_1, MANAGER_ROW_2 = (250, 79), (250, 96)
MENU_GROUP_CODES = (65, 77)
TEXT_LEFT, TEXT_RIGHT = 272, 690
LINE_Q1, LINE_Q1_WRAP, LINE_Q3, LINE_Q5 = 124, 138, 208, 291
MEMO_TEXT = "Calm answers, tense pauses"
MEMO_BODY = (600, 300)  # inside the text of a memo open in the editor area
# The text of a document can be edited (its "Edit Text" button) only with this switch; in edit
# mode the formatting bar above the text pushes it down by its height.
TEXT_EDITING = ["-com.tavrel.TextEditingEnabled"]
EDIT_TEXT = (508, 35)
EDIT_BAR = 22
# The middle line of the second question and answer (not coded), a place inside the first line
# of the third (coded by the first drop of step 4), in edit mode.
EDIT_LINE_Q2 = (TEXT_LEFT + 150, LINE_Q3 - 28 + EDIT_BAR)
EDIT_INSIDE_Q3 = (TEXT_LEFT + 200, LINE_Q3 + EDIT_BAR)
EDIT_TYPED = "Before."  # typed before the quotation, then copied and pasted inside it
# File > Export and its first items, "Export Project…" and "Export Project to QDPX…" (the
# submenu opens beside the File menu).
ITEM_HEIGHT_EXPORT = 25
ITEM_EXPORT = (110, 255)
ITEM_EXPORT_PROJECT = (450, 255)
ITEM_EXPORT_PROJECT_QDPX = (450, 255 + ITEM_HEIGHT_EXPORT)


class Path:
    def __init__(self, executable, out, arguments=()):
        self.out = out
        self.arguments = list(arguments)
        self.sandbox = Sandbox(executable)
        try:
            self.files = self.sandbox._folder("files")
            self.interview, self.page, self.refused, self.text = write_fixtures(self.files)
            self.sandbox.chown_tree(self.files)
            self.display = Display(self.sandbox)
            self.x = X(self.display)
        except BaseException:
            self.sandbox.remove()
            raise
        self.app = None
        self.apps = []
        self.skipped = []

    def start(self):
        self.app = App(self.sandbox, self.display, os.path.join(self.out, "tavrel.log"),
                       self.arguments)
        self.apps.append(self.app)

    def skip(self, step, reason):
        self.skipped.append((step, reason))
        log(f"SKIP step {step}: {reason}")

    def shot(self, step):
        self.x.screenshot(os.path.join(self.out, f"step{step}.png"))

    def project_window(self, timeout=60.0):
        name = f"^{re.escape(PROJECT)}( \u2014 Edited)?$"

        def probe():
            found = self.x.windows(name)
            if not found and self.app is not None and not self.app.alive():
                # A program that is gone shows no window: say so now, not after the time-out.
                raise Failure(f"Tavrel exited with status {self.app.process.returncode} before "
                              f"a window titled /{name}/ came")
            return found
        # A start shows its window within seconds even on a loaded machine: after 40 s the
        # threads are shown once, while the wait goes on.
        first = min(timeout, 40.0)
        try:
            return wait_for(f"a window titled /{name}/", probe, first)[0]
        except Failure:
            if self.app is None or not self.app.alive():
                raise
            log(f"no window titled /{name}/ after {first:.0f} s")
            print_stacks(self.app.process.pid)
            if timeout <= first:
                raise
        return wait_for(f"a window titled /{name}/", probe, timeout - first)[0]

    def others(self, window=None):
        """The visible windows besides the project window (its dialogs, sheets and panels)."""
        title = f"^{re.escape(PROJECT)}( \u2014 Edited)?$"
        return [w for w, name in self.x.visible() if w != window and not re.search(title, name)]

    def dialog(self, window, what, timeout=30.0):
        """The window that opened over the project window."""
        found = wait_for(f"{what} (open: {self.x.titles()})", lambda: self.others(window), timeout)
        return found[0]

    def no_dialog(self, window, what, timeout=30.0):
        wait_for(f"{what} to close (open: {self.x.titles()})", lambda: not self.others(window),
                 timeout)

    def close(self):
        for app in self.apps:
            app.kill()
        self.display.close()
        self.sandbox.remove()

    # The project window is made again when its first editor opens (a new X window of the same
    # title): every click finds it anew.
    def origin(self):
        window = self.project_window()
        try:
            x, y, _, _ = self.x.geometry(window)
        except Failure:
            x, y, _, _ = self.x.geometry(self.project_window())
        return x, y

    def click_in(self, point):
        x, y = self.origin()
        self.x.click(x + point[0], y + point[1])

    def menu(self, title, item):
        """Opens a menu of the menu bar and clicks one of its items, once the menu shows."""
        for _ in range(3):
            # A window still closing (a panel, a sheet, the project window made again) would be
            # taken for the menu: the menu is opened once none is left.
            try:
                wait_for("no window over the project window", lambda: not self.others(), 5)
            except Failure:
                pass
            self.x.focus(self.project_window())
            self.click_in(title)
            try:
                wait_for("the menu", lambda: self.others(), 3)
            except Failure:
                continue
            time.sleep(0.3)
            if not self.others():
                continue
            self.click_in(item)
            return
        raise Failure(f"the menu at {title} did not open")

    def select(self, x0, y0, x1, y1):
        x, y = self.origin()
        self.x.drag(x + x0, y + y0, x + x1, y + y1)
        time.sleep(0.3)

    def save(self):
        """File > Save, then the saved store's contents once the title says it is saved."""
        # A click that missed the menu leaves the title edited: the save is asked for again.
        for attempt in range(3):
            self.menu(MENU_FILE, ITEM_SAVE)
            try:
                self.x.window(f"^{re.escape(PROJECT)}$", 10 if attempt < 2 else 30)
                break
            except Failure:
                if attempt == 2:
                    raise
                log("the title still says edited after File > Save: saving again")
        store = wait_for("the saved store", lambda: saved_store(self.sandbox), 30)
        return contents(store)

    def unchanged(self, what, hold=2.0):
        """A run that changed nothing leaves the title unedited and File > Save disabled (a click
        on it would leave the menu open): the saved store's contents as they stand. The title is
        watched for `hold` seconds, as a change made late by the run (its steps go through the
        project's queue after the window that ended it) would mark it edited only then."""
        self.x.window(f"^{re.escape(PROJECT)}$", 10)
        edited = f"^{re.escape(PROJECT)} \u2014 Edited$"
        end = time.monotonic() + hold
        while time.monotonic() < end:
            if self.x.windows(edited):
                raise Failure(f"the title says edited after {what}, which changed nothing")
            time.sleep(0.1)
        store = wait_for("the saved store", lambda: saved_store(self.sandbox), 30)
        return contents(store)

    def save_by_key(self):
        """Ctrl+S where the focus is (no click first), then the saved store's contents once the
        title says it is saved."""
        self.x.key("ctrl+s")
        self.x.window(f"^{re.escape(PROJECT)}$", 30)
        store = wait_for("the saved store", lambda: saved_store(self.sandbox), 30)
        return contents(store)

    def quit_by_key(self):
        """Ctrl+Q in the project window; the program ends with status 0."""
        self.x.focus(self.project_window())
        self.x.key("ctrl+q")
        status = self.app.wait_exit(60)
        if status != 0:
            raise Failure(f"Tavrel quit with status {status}")

    def expect(self, what, found, expected):
        if found != expected:
            raise Failure(f"{what}: {found}, expected {expected}")

    # 1. Consent, the library window, the new project.
    def step1(self):
        self.start()
        # The consent question comes first on a fresh account: its default answer is taken.
        consent = self.x.window("^Tavrel$", 60)
        self.x.focus(consent)
        self.x.key("Return")
        library = wait_for("the library window", lambda: [w for w in self.x.windows("^Tavrel$")
                                                          if w != consent], 60)[0]
        self.x.focus(library)
        self.x.key("ctrl+n")
        dialog = self.x.window("^New Project$")
        self.x.focus(dialog)
        # A dialog just mapped takes keys once its name field has the focus: on a loaded machine
        # that is a moment after the window shows.
        time.sleep(0.5)
        self.x.type(PROJECT)
        self.x.key("Return")
        window = self.project_window()
        self.no_dialog(window, "the library window")
        log("step 1: the project window is open, the library window closed")

    def import_files(self, names):
        window = self.project_window()
        self.menu(MENU_FILE, ITEM_IMPORT_DOCUMENTS)
        panel = self.dialog(window, "the open panel")
        # Whole paths, each in quotes: the panel takes them from any folder, so nothing waits
        # for it to go to the files' folder first (under load it had not yet when the names
        # came), and the name field's completion finds nothing to offer for a quoted path.
        # A panel shown but not yet taking keys (a slow build, a loaded machine) loses what is
        # typed: while it stays open, its name field is typed into again.
        for attempt in range(3):
            self.x.focus(panel)
            time.sleep(0.5)
            if attempt:
                log("the open panel did not take the names: again")
                self.x.key("ctrl+a")
            self.x.type(" ".join(f'"{self.files}/{n}"' for n in names))
            self.x.key("Return")
            try:
                wait_for("the open panel to take the names",
                         lambda: panel not in [w for w, _ in self.x.visible()], 15)
                break
            except Failure:
                continue
        return window

    def imported(self, what):
        """Waits for an import to end: the open panel and the import's progress window closed
        (the progress window may come only after the panel has gone), the title edited."""
        self.no_dialog(self.project_window(), "the open panel", 60)
        self.edited(f"importing {what}")
        self.no_dialog(None, f"the progress of importing {what}", 60)

    # 2. The interview comes in and opens; the web page comes in; a file of an unknown type is
    # refused whole.
    def step2(self):
        # One at a time: a single imported document opens in the text editor, and the interview,
        # the last, is the one coded below.
        self.import_files([os.path.basename(self.page)])
        self.imported("the web page")
        self.expect("the saved documents with the web page", self.save()["documents"], 1)
        self.import_files([os.path.basename(self.interview)])
        self.imported("the interview")
        self.expect("the saved documents with the interview", self.save()["documents"], 2)
        self.import_files([os.path.basename(self.refused)])
        time.sleep(1)
        refusal = self.x.window("^Could not import document\\(s\\)$", 30)
        # The report's Done button takes Return.
        self.x.focus(refusal)
        self.x.key("Return")
        self.no_dialog(None, "the refusal (Return, its Done button)", 5)
        self.expect("the documents after the refused file",
                    self.unchanged("the refused file")["documents"], 2)
        log("step 2: the interview and the web page imported, the unknown file refused")

    def code(self, passage, name, by_key=False, button=ADD_CODING):
        """Selects a passage with the mouse and codes it through the Add Coding sheet, opened
        with Ctrl+J or with the toolbar's button at `button`."""
        # A progress window still up (of a save, an import) would be taken for the sheet.
        self.no_dialog(None, "the windows over the project window")
        window = self.project_window()
        self.x.focus(window)
        self.select(*passage)
        if by_key:
            self.x.key("ctrl+j")
        else:
            self.click_in(button)
        sheet = self.dialog(window, "the Add Coding sheet")
        self.x.focus(sheet)
        self.x.type(name)
        time.sleep(0.5)
        # Return takes the name; with the suggestion list open the first Return closes the list.
        for _ in range(3):
            self.x.key("Return")
            time.sleep(0.7)
            if not self.others(window):
                self.edited(f"the coding with {name}")
                return
            if self.only_progress(window):
                # The sheet took the name and closed; the coding's progress window is still up
                # on a loaded machine. Another Return would reach the project window.
                started = time.monotonic()
                self.no_dialog(window, f"the progress of the coding with {name}")
                log(f"the progress of the coding with {name} stayed "
                    f"{time.monotonic() - started + 0.7:.1f} s")
                self.edited(f"the coding with {name}")
                return
        raise Failure(f"the Add Coding sheet stayed open for {name}")

    def only_progress(self, window):
        """Whether every window over the project window is a progress window."""
        others = set(self.others(window))
        names = [name for w, name in self.x.visible() if w in others]
        return bool(names) and all(name.startswith("Progress") for name in names)

    def edited(self, what):
        """Waits for the title to say edited: a save asked for before then would find the change
        not made yet (the runs start from a saved project)."""
        title = f"^{re.escape(PROJECT)} \u2014 Edited$"
        wait_for(f"the title to say edited after {what} (open: {self.x.titles()})",
                 lambda: self.x.windows(title), 30)

    # 3. The first passage, coded with a new code through Ctrl+J; Ctrl+S saves it where the
    # sheet left the focus.
    def step3(self):
        self.code((TEXT_LEFT, LINE_Q1, TEXT_RIGHT, LINE_Q1), "Coping", by_key=True)
        self.shot(3)
        made = self.save_by_key()
        self.expect("the codes after the first coding", made["codes"], ["Coping"])
        self.expect("the quotations after the first coding", made["quotations"], 1)
        log("step 3: the first quotation is coded with Coping")

    def drop_from_list(self, row, point):
        """Drags a row of the navigator's list and drops it at a place of the project window."""
        x, y = self.origin()
        self.x.drag_and_drop(x + row[0], y + row[1], x + point[0], y + point[1])
        self.edited("the drop")
        time.sleep(1)

    # 4. Two more passages with Coping, each selected with the mouse and the code dragged from
    # the code list onto the selection; one passage overlapping the first with Family.
    def step4(self):
        self.click_in(CODES_TAB)
        time.sleep(1)
        for line in (LINE_Q3, LINE_Q5):
            self.x.focus(self.project_window())
            self.select(TEXT_LEFT, line, TEXT_RIGHT, line)
            self.drop_from_list(LIST_ROW_1, (450, line))
        made = self.save()
        self.expect("the codes after dropping Coping twice", made["codes"], ["Coping"])
        self.expect("the codings after dropping Coping twice", made["codings"], 3)
        self.code((450, LINE_Q1, 500, LINE_Q1_WRAP), "Family")
        log("step 4: two passages coded by dropping Coping on them, one overlapping with Family")

    # 5. The code list shows both codes, the quotation list the four quotations (screenshots,
    # and the store). The inspector follows the list's selection: Family clicked, then Coping
    # chosen by typing its first letters into the list; the names typed into the inspector's name
    # field rename Coping everywhere, and Edit > Undo takes the renames back, so that the later
    # steps start from the codings alone. A quotation clicked in the quotation list replaces
    # the code in the inspector.
    def step5(self):
        self.shot(5)
        made = self.save()
        self.expect("the codes", made["codes"], ["Coping", "Family"])
        self.expect("the quotations", made["quotations"], 4)
        self.expect("the codings", made["codings"], 4)
        self.click_in(CODES_TAB)
        time.sleep(1)
        shown = self.inspector()
        self.click_in(CODE_ROW_FAMILY)
        family = self.inspector_changed("Family clicked in the code list", shown)
        self.x.type("cop")
        self.inspector_changed("Coping typed into the code list", family)
        self.shot("5-code")
        # Two names one after the other: the inspector keeps showing the code it renamed, so the
        # second name goes to the code as well.
        self.rename_in_inspector("Coping tactics")
        self.rename_in_inspector(RENAMED_CODE)
        renamed = self.save()
        self.shot("5-renamed")
        self.expect("the codes after renaming Coping in the inspector", renamed["codes"],
                    [RENAMED_CODE, "Family"])
        self.expect("the codings after the rename", renamed["codings"], 4)
        self.click_in(QUOTATIONS_TAB)
        time.sleep(1)
        self.shot("5-quotations")
        before = self.inspector()
        self.click_in(LIST_ROW_1)
        self.inspector_changed("a quotation clicked in the quotation list", before)
        self.shot("5-quotation")
        for _ in range(2):
            self.menu(MENU_EDIT, ITEM_UNDO)
            time.sleep(0.7)
        self.expect("the store after undoing both renames", self.save(), made)
        self.made = made
        log(f"step 5: {made}; the inspector followed the code and quotation lists, Coping "
            f"renamed there twice, to {RENAMED_CODE!r}, and back with undo")

    def inspector(self):
        """The pixels of the inspector column, from a screenshot of the screen."""
        x, y = self.origin()
        shot = os.path.join(self.sandbox.root, "inspector.png")
        self.x.screenshot(shot, quiet=True)
        left, top, width, height = INSPECTOR_AREA
        area = f"{width}x{height}+{x + left}+{y + top}"
        result = subprocess.run(["convert", shot, "-crop", area, "+repage", "-depth", "8", "rgb:-"],
                                capture_output=True, timeout=15)
        return result.stdout if result.returncode == 0 and result.stdout else None

    def inspector_changed(self, what, before, timeout=10):
        """The inspector's pixels once they differ from `before`: the inspector has followed a
        new selection."""
        def changed():
            now = self.inspector()
            return now if now and now != before else None
        return wait_for(f"the inspector to follow {what}", changed, timeout, 0.3)

    def rename_in_inspector(self, name):
        """Types `name` into the inspector's name field and commits it with Return."""
        x, y = self.origin()
        self.x.move(x + INSPECTOR_NAME[0], y + INSPECTOR_NAME[1])
        self.x.run("click", "--repeat", "3", "1")
        self.x.key("ctrl+a")
        self.x.type(name)
        self.x.key("Return")
        time.sleep(0.7)

    # 7. Undo every coding from the Edit menu, then redo them all, each checked in the store
    # before the next, with a screenshot after each: the Family coding goes first and takes its
    # new code Family with it, then the two dropped ones, then the first, which takes Coping.
    def step7(self):
        # The codes saved after n codings.
        codes = [[], ["Coping"], ["Coping"], ["Coping"]]
        for undone in range(1, 5):
            self.menu(MENU_EDIT, ITEM_UNDO)
            self.edited(f"undo {undone}")
            left = 4 - undone
            found = self.save()
            self.shot(f"7-undo{undone}" if left else 7)
            state = (found["codes"], found["quotations"], found["codings"], found["documents"])
            self.expect(f"the codes, quotations, codings and documents after undo {undone}",
                        state, (codes[left], left, left, 2))
        for redone in range(1, 5):
            self.menu(MENU_EDIT, ITEM_REDO)
            self.edited(f"redo {redone}")
            found = self.save()
            self.shot(f"7-redo{redone}")
            if redone < 4:
                state = (found["codes"], found["quotations"], found["codings"], found["documents"])
                self.expect(f"the codes, quotations, codings and documents after redo {redone}",
                            state, (codes[redone], redone, redone, 2))
            else:
                self.expect("the store after redoing", found, self.made)
        log("step 7: four undos back to the uncoded document and four redos, each checked")

    # 6. A new memo, named in the inspector (after the undo and redo of step 7, so that those
    # undo only the codings).
    def saved_project_store(self):
        """The saved store the path's project window writes (a path of several projects says
        which)."""
        return saved_store(self.sandbox)

    def new_memo(self, text, name):
        """Project > New Memo, `text` typed into it and `name` given in the inspector; the
        saved store's contents after."""
        self.menu(MENU_PROJECT, ITEM_NEW_MEMO)
        time.sleep(1.5)
        # The new memo's text has the focus: typed text is saved by File > Save.
        self.x.type(text)
        time.sleep(0.5)
        self.save()
        texts = memo_texts(self.saved_project_store())
        for _ in range(2):
            # On a loaded machine the keys can come before the new memo's editor has shown its
            # page, and none of them is taken: once it shows, the text is typed into it again.
            if ("Memo", "") not in texts:
                break
            log("the new memo's editor took none of the keys: typing into it again")
            time.sleep(1.5)
            self.click_in(MEMO_BODY)
            self.x.type(text)
            time.sleep(0.5)
            self.save()
            texts = memo_texts(self.saved_project_store())
        if ("Memo", text) not in texts:
            raise Failure(f"the saved memo texts: {texts}, expected one with {text!r}")
        self.rename_in_inspector(name)
        return self.save()

    def step6(self):
        made = self.new_memo(MEMO_TEXT, "First impressions")
        self.expect("the memos", made["memos"], ["First impressions"])
        self.expect("the memo texts", memo_texts(saved_store(self.sandbox)),
                    [("First impressions", MEMO_TEXT)])
        # The memo, dragged from the memo list onto the label of Coping in the interview's
        # margin, is linked to the code.
        self.click_in(INTERVIEW_TAB)
        time.sleep(1.5)
        self.click_in(MEMOS_TAB)
        time.sleep(1)
        self.drop_from_list(LIST_ROW_1, MARGIN_LABEL_Q3)
        linked = self.save()
        self.expect("the memo's links", linked["memo links"], [("First impressions", "Coping")])
        self.group_codes()
        grouped = self.save()
        self.expect("the code groups", grouped["code groups"],
                    [("Coping + Family", ["Coping", "Family"])])
        self.made = grouped
        log("step 6: the memo First impressions, named in the inspector, linked to Coping; "
            "both codes in a code group")

    def close_window(self, name):
        """Closes the window titled /name/ with Ctrl+W, given the focus first."""
        for _ in range(3):
            self.x.focus(self.x.window(name))
            time.sleep(0.3)
            self.x.key("ctrl+w")
            try:
                self.x.gone(name, 5)
                return
            except Failure:
                pass
        raise Failure(f"the window /{name}/ did not close with Ctrl+W")

    def group_codes(self):
        """Both codes selected in the Code Manager, grouped from its context menu; the Code
        Group Manager that shows the new group and the Code Manager are closed."""
        self.menu(MENU_TOOLS, ITEM_CODE_MANAGER)
        manager = self.x.window("Code Manager$")
        time.sleep(1.5)
        x, y, _, _ = self.x.geometry(manager)
        self.x.click(x + MANAGER_ROW_1[0], y + MANAGER_ROW_1[1])
        time.sleep(0.5)
        self.x.move(x + MANAGER_ROW_2[0], y + MANAGER_ROW_2[1])
        self.x.run("keydown", "shift")
        self.x.run("click", "1")
        self.x.run("keyup", "shift")
        time.sleep(0.5)
        self.x.click(x + MANAGER_ROW_2[0], y + MANAGER_ROW_2[1], 3)
        menu = wait_for("the Code Manager's context menu",
                        lambda: [w for w, t in self.x.visible() if t == "Tavrel"], 10)[0]
        time.sleep(0.3)
        mx, my, _, _ = self.x.geometry(menu)
        self.x.click(mx + MENU_GROUP_CODES[0], my + MENU_GROUP_CODES[1])
        self.x.window("Code Group Manager$", 20)
        time.sleep(1)
        self.close_window("Code Group Manager$")
        self.close_window("Code Manager$")

    def alt_click_in(self, point):
        """A click with Alt held: in the text it places the caret inside a quotation (a plain
        click there selects the quotation)."""
        x, y = self.origin()
        self.x.move(x + point[0], y + point[1])
        self.x.run("keydown", "alt")
        self.x.run("click", "1")
        self.x.run("keyup", "alt")

    # 8. The interview's text edited in its edit mode, each key right after the click or key
    # before it: text typed into the second answer, before the quotation of the third question,
    # selected back by keys and copied; inside that quotation (a click with Alt puts the caret
    # there) two letters typed, one deleted and the copied text pasted. Leaving edit mode saves
    # the text: the quotations keep their passages, those after the edit moved by what was typed
    # before them, the edited one grown by what was typed into it.
    def step8(self):
        before = quotation_places(saved_store(self.sandbox))
        q3 = next((t for t in before if t.startswith("Q3:")), None)
        if q3 is None:
            raise Failure(f"no quotation of the third question before the edit: {sorted(before)}")
        self.no_dialog(None, "the windows over the project window")
        self.x.focus(self.project_window())
        self.click_in(EDIT_TEXT)
        time.sleep(1.5)
        self.click_in(EDIT_LINE_Q2)
        self.x.type(EDIT_TYPED)
        self.x.key(*["shift+Left"] * len(EDIT_TYPED), "ctrl+c", "Right")
        self.alt_click_in(EDIT_INSIDE_Q3)
        self.x.type("ZZ")
        self.x.key("BackSpace", "ctrl+v")
        time.sleep(1.5)
        self.shot(8)
        # Leaving edit mode ends the edit: it is saved into the document, then the project.
        self.click_in(EDIT_TEXT)
        time.sleep(1)
        made = self.save()
        after = quotation_places(saved_store(self.sandbox))
        typed = len(EDIT_TYPED)
        grown = 1 + typed
        edited = [t for t in after if t.startswith("Q3:")]
        if len(edited) != 1 or "Z" + EDIT_TYPED not in edited[0]:
            raise Failure(f"the third question's quotation after the edit: {edited}, expected "
                          f"one holding {'Z' + EDIT_TYPED!r} (before: {q3!r})")
        expected = {}
        for text, (start, length) in before.items():
            if text == q3:
                expected[edited[0]] = (start + typed, length + grown)
            elif start > before[q3][0]:
                expected[text] = (start + typed + grown, length)
            else:
                expected[text] = (start, length)
        self.expect("the quotations after editing the text", after, expected)
        self.made = made
        self.places = after
        log("step 8: text typed before and inside a quotation, deleted, copied and pasted; the "
            "quotations keep their passages")

    # 9. Quit, start again, everything is back; the store is sound.
    def step9(self):
        window = self.project_window()
        self.x.focus(window)
        self.x.key("ctrl+q")
        status = self.app.wait_exit(60)
        if status != 0:
            raise Failure(f"Tavrel quit with status {status}")
        self.start()
        self.project_window(90)
        time.sleep(2)
        self.shot(9)
        store = saved_store(self.sandbox)
        check = query(store, "PRAGMA integrity_check")
        if check != [("ok",)]:
            raise Failure(f"integrity check of {store}: {check}")
        self.expect("the store after the restart", contents(store), self.made)
        if hasattr(self, "places"):
            self.expect("the quotations' places after the restart", quotation_places(store),
                        self.places)
        log("step 9: the project window is back, the store is sound and holds what was made")


    # 10. Delete the code Family from the code list; its quotation, coded with nothing else, goes
    # with it when the question about orphaned quotations is answered Delete; undo brings both.
    def step10(self):
        self.click_in(CODES_TAB)
        time.sleep(1)
        self.click_in(CODE_ROW_FAMILY)
        time.sleep(0.7)
        self.menu(MENU_PROJECT, ITEM_DELETE_CODES)
        # The menu may still be closing when the question comes: the question is the window
        # over the project window that is still there a moment later.
        time.sleep(1)
        self.dialog(self.project_window(), "the question about orphaned quotations")
        time.sleep(0.5)
        question = self.dialog(self.project_window(), "the question about orphaned quotations")
        self.x.focus(question)
        self.x.key("Return")
        self.no_dialog(None, "the question")
        # The deletion runs after the question, on the project's queue: until it has, the title
        # is the saved one and File > Save has nothing to save.
        self.edited("deleting Family")
        deleted = self.save()
        self.shot(10)
        self.expect("the codes after deleting Family", deleted["codes"], ["Coping"])
        self.expect("the quotations after deleting Family", deleted["quotations"], 3)
        self.expect("the codings after deleting Family", deleted["codings"], 3)
        self.menu(MENU_EDIT, ITEM_UNDO)
        self.edited("undoing the deletion")
        self.expect("the store after undoing the deletion", self.save(), self.made)
        log("step 10: Family and its orphaned quotation deleted, and back with undo")

    # 11. File > Export > Export Project…: the save panel proposes the project's name; Return
    # writes the exchange archive, a zip of "project.vrqx" (valid against the program's schema)
    # and the interview's content file. Exporting again replaces the archive.
    def step11(self):
        archives, inodes = [], []
        for attempt in (1, 2):
            self.menu(MENU_FILE, ITEM_EXPORT)
            time.sleep(0.7)
            self.click_in(ITEM_EXPORT_PROJECT)
            panel = self.dialog(self.project_window(), "the export panel")
            time.sleep(1)
            self.shot(f"11-panel-{attempt}")
            self.x.focus(panel)
            self.x.key("Return")
            if attempt == 2:
                # The panel asks whether to replace the archive (its default is No): Yes.
                wait_for("the question to replace the archive",
                         lambda: len(self.others(self.project_window())) > 1, 15)
                time.sleep(0.5)
                self.shot("11-replace")
                self.x.focus(self.others(self.project_window())[-1])
                self.x.key("alt+y")
            # The second archive takes the first one's place by a rename: a new file.
            replaced = self.exported_archive_other_than(inodes)
            found = wait_for("the exported archive", replaced, 60)
            wait_for("the export to end", lambda: not self.others(self.project_window()), 60)
            inodes.append(os.stat(found).st_ino)
            with open(found, "rb") as archive:
                archives.append(archive.read())
        import io
        import zipfile
        with zipfile.ZipFile(io.BytesIO(archives[-1])) as archive:
            if archive.testzip() is not None:
                raise Failure("the exported archive does not read back")
            names = archive.namelist()
            if "project.vrqx" not in names or not any(
                    n.startswith("contents/") and n.endswith("/content") for n in names):
                raise Failure(f"the exported archive holds {names}")
            document = archive.read("project.vrqx")
        schema = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                              "resources", "Schemas", "tavrel_hu_2.7[v2.1]d.xsd")
        if shutil.which("xmllint"):
            checked = subprocess.run(["xmllint", "--noout", "--nonet", "--schema", schema, "-"],
                                     input=document, capture_output=True)
            if checked.returncode != 0:
                raise Failure(f"xmllint refuses project.vrqx: {checked.stderr.decode()[:400]}")
        # The document says what the store holds: its codes, quotations and codings.
        import xml.etree.ElementTree as ElementTree
        root = ElementTree.fromstring(document)
        exported = {
            "codes": sorted(tag.get("name") for tag in root.iter("tag")),
            "quotations": sum(1 for _ in root.iter("quotation")),
            "codings": sum(1 for _ in root.iter("tagQuotLink")),
        }
        self.expect("the exported codes, quotations and codings", exported,
                    {key: self.made[key] for key in ("codes", "quotations", "codings")})
        log(f"step 11: the project was exported twice ({', '.join(names)}); xmllint accepts it "
            f"and its {exported} are the store's")

    # 12. File > Export > Export Project to QDPX…: Return writes the REFI-QDA archive; the
    # conversion report says "Project export finished." and lists what the format could not
    # carry ("Word Lists", "Relations"); the archive's "project.qde" passes the published schema
    # and the interview's plain text is among its sources.
    def export_qdpx(self, shots="12"):
        """File > Export > Export Project to QDPX…, Return in its panel and in the conversion
        report (screenshots <shots>-panel and <shots>-report): the archive written."""
        self.menu(MENU_FILE, ITEM_EXPORT)
        time.sleep(0.7)
        self.click_in(ITEM_EXPORT_PROJECT_QDPX)
        panel = self.dialog(self.project_window(), "the REFI-QDA export panel")
        time.sleep(1)
        self.shot(f"{shots}-panel")
        self.x.focus(panel)
        self.x.key("Return")
        found = wait_for("the REFI-QDA archive", self.exported_qdpx, 60)
        # The conversion report, titled by the result's description; "Done" is its default.
        report = self.x.window("^Project export finished\\.$", 60)
        time.sleep(1)
        self.shot(f"{shots}-report")
        self.x.focus(report)
        self.x.key("Return")
        wait_for("the report to close", lambda: not self.others(self.project_window()), 30)
        return found

    def step12(self):
        found = self.export_qdpx()
        import io
        import zipfile
        with open(found, "rb") as f:
            data = f.read()
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            if archive.testzip() is not None:
                raise Failure("the REFI-QDA archive does not read back")
            names = archive.namelist()
            if "project.qde" not in names:
                raise Failure(f"the REFI-QDA archive holds {names}")
            texts = [archive.read(n).decode("utf-8") for n in names
                     if n.startswith("sources/") and n.endswith(".txt")]
            document = archive.read("project.qde")
        if not any("Caf\u00e9" in t for t in texts):
            raise Failure(f"the interview's plain text is not among {names}")
        # Every selection's positions count code points (Python's string indexes) of its
        # source's plain text, and the coded passages hold text.
        import xml.etree.ElementTree as ET
        ns = {"q": "urn:QDA-XML:project:1.0"}
        root = ET.fromstring(document)
        passages = []
        for source in root.iterfind(".//q:TextSource", ns):
            path = source.get("plainTextPath", "")
            with zipfile.ZipFile(io.BytesIO(data)) as archive:
                plain = archive.read("sources/" + path[len("internal://"):]).decode("utf-8")
            for selection in source.iterfind("q:PlainTextSelection", ns):
                start, end = int(selection.get("startPosition")), int(selection.get("endPosition"))
                if not 0 <= start <= end <= len(plain) or not plain[start:end].strip():
                    raise Failure(f"selection {start}-{end} does not fit its text")
                passages.append(" ".join(plain[start:end].split()))
        if not passages:
            raise Failure("project.qde holds no coded passages")
        # Each passage the positions pick out is a quotation's text in the store (which keeps
        # the beginning of long texts), one for one.
        stored = sorted((" ".join(t.split()) for t in self.made["quotation texts"]),
                        key=len, reverse=True)
        left = list(passages)
        for text in stored:
            match = next((p for p in left if p.startswith(text)), None)
            if match is None:
                raise Failure(f"no exported passage holds the quotation {text!r}: {passages}")
            left.remove(match)
        if left:
            raise Failure(f"exported passages without a quotation in the store: {left}")
        schema = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures",
                              "refi-qda", "Project-mrt2019.xsd")
        if shutil.which("xmllint"):
            checked = subprocess.run(["xmllint", "--noout", "--nonet", "--schema", schema, "-"],
                                     input=document, capture_output=True)
            if checked.returncode != 0:
                raise Failure(f"xmllint refuses project.qde: {checked.stderr.decode()[:400]}")
        # The independent checker: unique GUIDs, every reference and file resolved.
        checker = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                               "ProjectExchange", "qdpx_check.py")
        checked = subprocess.run([sys.executable, checker, found], capture_output=True)
        if checked.returncode != 0:
            raise Failure(f"the REFI-QDA checker refuses the archive: "
                          f"{checked.stdout.decode()[:400]}{checked.stderr.decode()[:400]}")
        log(f"step 12: the project was exported as REFI-QDA ({', '.join(names)}); xmllint "
            f"and the checker accept it, and its {len(passages)} passages are the store's")

    def exported_qdpx(self):
        for folder, _, files in os.walk(self.sandbox.root):
            for name in files:
                if name.endswith(".qdpx") and not name.startswith("."):
                    path = os.path.join(folder, name)
                    if os.path.getsize(path) > 0:
                        return path
        return None

    def exported_archive_other_than(self, inodes):
        def probe():
            found = self.exported_archive()
            return found if found and os.stat(found).st_ino not in inodes else None
        return probe

    def exported_archive(self):
        for folder, _, files in os.walk(self.sandbox.root):
            for name in files:
                if name.endswith(".vrqproj") and not name.startswith("."):
                    path = os.path.join(folder, name)
                    if os.path.getsize(path) > 0:
                        return path
        return None


# The steps this run does not drive, and why.
NOT_DRIVEN = []


def children(pid):
    """The processes whose parent is pid."""
    return [number for number, fields in processes() if fields[1] == str(pid)]


def run_under_xvfb(command, env):
    """Runs the script again under xvfb-run, in a process group of its own. A signal to stop is
    passed on to the script under it, which cleans up and returns, so that xvfb-run stops its
    server and removes its folder; whatever is left of the group after a grace time is killed."""
    runner = subprocess.Popen(command, env=env, start_new_session=True)
    stopped = []

    def forward(number, frame):
        if not stopped:
            stopped.append((number, time.monotonic()))
            for child in children(runner.pid):
                try:
                    os.kill(child, signal.SIGTERM)
                except ProcessLookupError:
                    pass

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, forward)
    while True:
        try:
            status = runner.wait(0.5)
            return 128 + stopped[0][0] if stopped else status
        except subprocess.TimeoutExpired:
            if stopped and time.monotonic() > stopped[0][1] + 20:
                try:
                    os.killpg(runner.pid, signal.SIGKILL)
                except (ProcessLookupError, PermissionError):
                    pass


# The path in two runs, each within its own time limit: the codings with their undo and the
# deletion of a code; the memo with its link and the code group. Both restart the program and
# check what it kept.
RUNS = {
    "codings": (1, 2, 3, 4, 5, 7, 9, 10),
    "memo": (1, 2, 3, 4, 5, 6, 9),
    "text": (1, 2, 3, 4, 5, 8, 9),
    "export": (1, 2, 3, 4, 5, 11, 12),
}
# The runs that start the program with text editing offered.
EDITING_RUNS = ("text",)


def print_stacks(pid):
    """Prints where each thread of a program that shows nothing stands (its threads' states from
    /proc, their stacks through gdb where there is one and time is left), so that a run seen only
    through its output tells a hang from a slow start."""
    print(f"the threads of process {pid}:", flush=True)
    try:
        for task in sorted(os.listdir(f"/proc/{pid}/task"), key=int):
            def read(name):
                try:
                    with open(f"/proc/{pid}/task/{task}/{name}") as f:
                        return f.read().strip()
                except OSError:
                    return "?"
            state = read("stat").rsplit(")", 1)[-1].split()[:1]
            print(f"  | {task} {read('comm')} {''.join(state)} {read('wchan')}", flush=True)
    except OSError as error:
        print(f"  | {error}", flush=True)
    gdb = shutil.which("gdb")
    left = START + HARD_LIMIT - 5 - time.monotonic()
    if not gdb or left < 5:
        return
    try:
        result = subprocess.run([gdb, "-p", str(pid), "-batch", "-nx", "-ex", "set pagination off",
                                 "-ex", "thread 1", "-ex", "bt 40", "-ex", "thread apply all bt 8"], capture_output=True, text=True,
                                timeout=left)
    except subprocess.TimeoutExpired:
        print("gdb did not answer in time", flush=True)
        return
    frames = [line for line in result.stdout.splitlines()
              if line.startswith(("Thread ", "#"))]
    print(f"where the threads of process {pid} stand:", flush=True)
    for line in frames[:400]:
        print(f"  | {line[:200]}", flush=True)


def keep_own_log(path, out, failed):
    """Keeps the application's own log beside the screenshots; a failed run also prints its end,
    so that a run seen only through its output (a CI log) shows what the program last did."""
    own = os.path.join(path.sandbox.home, ".local", "share", "Tavrel", "logging.txt")
    if not os.path.exists(own):
        return
    shutil.copy(own, os.path.join(out, "logging.txt"))
    if failed:
        with open(own, encoding="utf-8", errors="replace") as f:
            lines = f.readlines()[-40:]
        print("the application's log, its last lines:", flush=True)
        for line in lines:
            print(f"  | {line.rstrip()}", flush=True)


def run_path(script, name, argv, make_path, drive, tools=(), paths=("executable", "out"),
             words=()):
    """Runs one black-box path: `script` is the path's file, `name` its name in messages,
    `make_path(executable, out)` makes its Path, `drive(path)` drives its steps; `tools` are
    programs it needs beside the display's. A path given more files names them in `paths` (the
    program first, the output folder last), and the words that may follow them in `words`:
    `make_path` then takes the files and the words given. Returns the exit status (0 passed,
    SKIP, 1 failed)."""
    given = argv[len(paths) + 1:]
    if len(argv) < len(paths) + 1 or len(given) > len(words) or any(w not in words for w in given):
        print(sys.modules["__main__"].__doc__)
        return 2
    files = [os.path.abspath(a) for a in argv[1:len(paths) + 1]]
    out = files[-1]
    os.makedirs(out, exist_ok=True)
    for tool in ("xvfb-run", "Xvfb", "xauth", "xdotool", "import", "convert") + tuple(tools):
        if not shutil.which(tool):
            print(f"{name} skipped: {tool} is missing (scripts/install-deps)")
            return SKIP
    if os.environ.get(UNDER_XVFB) != "1":
        # A display of its own, never the desktop's: the run starts again under xvfb-run.
        env = dict(os.environ, **{UNDER_XVFB: "1"})
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        command = ["xvfb-run", "-a", "-s", f"-screen 0 {SCREEN} -nolisten tcp",
                   sys.executable, os.path.abspath(script)] + files + given
        return run_under_xvfb(command, env)
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGALRM):
        signal.signal(number, stop_on_signal)
    signal.alarm(HARD_LIMIT)
    for old in ("tavrel.log", "logging.txt", "failure.png"):
        if os.path.exists(os.path.join(out, old)):
            os.remove(os.path.join(out, old))
    try:
        path = make_path(*files, *given)
    except SkipRun as reason:
        print(f"{name} skipped: {reason}")
        return SKIP
    failed = True
    try:
        drive(path)
        failed = False
    except Failure as failure:
        log(f"FAILED: {failure}")
        path.x.screenshot(os.path.join(out, "failure.png"))
        log(f"open windows: {path.x.titles()}")
        return 1
    finally:
        signal.alarm(0)
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(number, signal.SIG_IGN)
        # The application's own log, kept beside the screenshots.
        keep_own_log(path, out, failed)
        path.close()
    log("passed")
    return 0


def main(argv):
    if len(argv) not in (3, 4) or (len(argv) == 4 and argv[3] not in RUNS):
        print(__doc__)
        return 2
    executable, out = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    run = argv[3] if len(argv) == 4 else "codings"
    os.makedirs(out, exist_ok=True)
    for tool in ("xvfb-run", "Xvfb", "xauth", "xdotool", "import", "convert"):
        if not shutil.which(tool):
            print(f"FirstAnalysisPath skipped: {tool} is missing (scripts/install-deps)")
            return SKIP
    if os.environ.get(UNDER_XVFB) != "1":
        # A display of its own, never the desktop's: the run starts again under xvfb-run.
        env = dict(os.environ, **{UNDER_XVFB: "1"})
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        command = ["xvfb-run", "-a", "-s", f"-screen 0 {SCREEN} -nolisten tcp",
                   sys.executable, os.path.abspath(__file__), executable, out, run]
        return run_under_xvfb(command, env)
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGALRM):
        signal.signal(number, stop_on_signal)
    signal.alarm(HARD_LIMIT)
    for old in ("tavrel.log", "logging.txt", "failure.png"):
        if os.path.exists(os.path.join(out, old)):
            os.remove(os.path.join(out, old))
    try:
        path = Path(executable, out, TEXT_EDITING if run in EDITING_RUNS else ())
    except SkipRun as reason:
        print(f"FirstAnalysisPath skipped: {reason}")
        return SKIP
    failed = True
    try:
        for step in RUNS[run]:
            getattr(path, f"step{step}")()
        for step, reason in NOT_DRIVEN:
            path.skip(step, reason)
        failed = False
    except Failure as failure:
        log(f"FAILED: {failure}")
        path.x.screenshot(os.path.join(out, "failure.png"))
        log(f"open windows: {path.x.titles()}")
        return 1
    finally:
        signal.alarm(0)
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(number, signal.SIG_IGN)
        # The application's own log, kept beside the screenshots.
        keep_own_log(path, out, failed)
        path.close()
    for step, reason in path.skipped:
        print(f"step {step} not driven: {reason}")
    print(f"steps driven in this run ({run}): {', '.join(map(str, RUNS[run]))}")
    log("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
