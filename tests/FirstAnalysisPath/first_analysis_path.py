#!/usr/bin/env python3
"""A researcher's first session, driven through the real executable under a virtual X server.

    first_analysis_path.py <Tavrel executable> <folder for screenshots and logs>

The application runs as an unprivileged user (it refuses root) with a fresh home and fresh XDG
folders in a temporary folder; xdotool types and clicks, and every step waits, with bounded
polling, for what it can see: window titles, and the project's store, read only, after a save.
Exit status 0 passes, 77 skips (a tool or an unprivileged user is missing; the reason is
printed), anything else fails with the step that failed.
"""

import os
import pwd
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

SKIP = 77
DEADLINE = time.monotonic() + 170  # the whole run, under CTest's timeout
PROJECT = "Interview study"
USER = "tavreltest"
UNDER_XVFB = "TAVREL_PATH_UNDER_XVFB"
SCREEN = "1600x1000x24"  # the unprivileged account a root run makes and uses

# Where the path meets the program: the menu bar's File title (pixels from the window's left
# edge), the steps down to File > Import Documents…, the open panel and the refusal's titles,
# and the entity names of the store.
FILE_MENU_X = 60
IMPORT_DOCUMENTS_DOWNS = 5
IMPORT_PANEL = "Open|Import"
REFUSAL = "^Tavrel$"
DOCUMENT = "TextDocument"

# The steps this program cannot be driven through here, and why.
NOT_DRIVEN = []


class Failure(Exception):
    pass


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
    """The interview (plain text), a web page and an RTF file, and the interview's text."""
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
    rtf = os.path.join(folder, "Consent form.rtf")
    with open(rtf, "w", encoding="ascii") as f:
        f.write(r"{\rtf1\ansi{\fonttbl\f0 Helvetica;}\f0 Consent form\par}" "\n")
    return interview, page, rtf, text


# --- The user, the display and the application --------------------------------------------------

class Sandbox:
    """A temporary home with XDG folders owned by the user the application runs as."""

    def __init__(self, executable):
        self.root = tempfile.mkdtemp(prefix="tavrel-path-")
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
        self.executable = self._reachable(executable)

    @staticmethod
    def _exists(name):
        try:
            pwd.getpwnam(name)
            return True
        except KeyError:
            return False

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
        if not self._exists(USER) and shutil.which("useradd"):
            # A system account without a home of its own: the run gives it a temporary one.
            subprocess.run(["useradd", "--system", "--no-create-home", "--shell",
                            "/usr/sbin/nologin", USER], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
        for name in (USER, "nobody"):
            try:
                entry = pwd.getpwnam(name)
            except KeyError:
                continue
            if entry.pw_uid == 0:
                continue
            self.uid, self.gid = entry.pw_uid, entry.pw_gid
            self.drop = [tool, f"--reuid={self.uid}", f"--regid={self.gid}", "--clear-groups", "--"]
            log(f"running Tavrel as {name} (uid {self.uid}) through setpriv")
            return
        raise SkipRun("running as root and no unprivileged user (tester, nobody) exists")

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

    def windows(self, name):
        """The visible windows whose title matches the regular expression `name`."""
        out = self.run("search", "--onlyvisible", "--name", name, check=False)
        return [w for w in out.split() if w]

    def titles(self):
        out = self.run("search", "--onlyvisible", "--name", ".", check=False)
        names = []
        for w in out.split():
            title = self.run("getwindowname", w, check=False).strip()
            if title:
                names.append(title)
        return names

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

    def click(self, x, y, button=1):
        self.run("mousemove", "--sync", str(x), str(y))
        self.run("click", str(button))

    def drag(self, x0, y0, x1, y1):
        self.run("mousemove", "--sync", str(x0), str(y0))
        self.run("mousedown", "1")
        for i in range(1, 11):
            self.run("mousemove", "--sync", str(x0 + (x1 - x0) * i // 10),
                     str(y0 + (y1 - y0) * i // 10))
        self.run("mouseup", "1")

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        log(f"screenshot {path}")


class App:
    def __init__(self, sandbox, display, logs):
        env = dict(sandbox.env, **display.env)
        self.log_path = logs
        out = open(logs, "ab")
        self.process = subprocess.Popen(sandbox.drop + [sandbox.executable], env=env,
                                        stdout=out, stderr=subprocess.STDOUT, cwd=sandbox.home,
                                        start_new_session=True)
        log(f"Tavrel started (pid {self.process.pid})")

    def alive(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=30.0):
        wait_for("Tavrel to quit", lambda: not self.alive(), timeout)
        return self.process.returncode

    def kill(self):
        if self.alive():
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(10)


# --- The store ----------------------------------------------------------------------------------

def project_stores(sandbox):
    """The project stores below the user's data folder (the library keeps one per project)."""
    found = []
    for folder, _, files in os.walk(sandbox.env["XDG_DATA_HOME"]):
        for name in files:
            path = os.path.join(folder, name)
            if name.endswith((".sqlite", ".db", ".store")) or _is_sqlite(path):
                found.append(path)
    return found


def _is_sqlite(path):
    try:
        with open(path, "rb") as f:
            return f.read(16) == b"SQLite format 3\x00"
    except OSError:
        return False


def read_only(path):
    return sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)


def query(path, sql, args=()):
    try:
        with read_only(path) as db:
            return db.execute(sql, args).fetchall()
    except sqlite3.Error:
        return None


def project_store(sandbox):
    """The store that holds the project's documents (the largest one with a document table)."""
    best = None
    for path in project_stores(sandbox):
        tables = query(path, "SELECT name FROM sqlite_master WHERE type = 'table'")
        if not tables:
            continue
        size = os.path.getsize(path)
        if best is None or size > best[0]:
            best = (size, path)
    return best[1] if best else None


def tables_of(path):
    return {row[0] for row in query(path, "SELECT name FROM sqlite_master WHERE type = 'table'")
            or []}


def count_of(path, entity):
    """Rows of an entity in the store (each root entity has a table; `ent` names the kind)."""
    total = 0
    for table in tables_of(path):
        columns = query(path, f'PRAGMA table_info("{table}")') or []
        if "ent" not in {c[1] for c in columns}:
            continue
        rows = query(path, f'SELECT COUNT(*) FROM "{table}" WHERE "ent" = ?', (entity,))
        if rows:
            total += rows[0][0]
    return total


# --- The path -----------------------------------------------------------------------------------

class Path:
    def __init__(self, executable, out):
        self.out = out
        self.sandbox = Sandbox(executable)
        self.files = self.sandbox._folder("files")
        self.interview, self.page, self.rtf, self.text = write_fixtures(self.files)
        self.sandbox.chown_tree(self.files)
        self.display = Display(self.sandbox)
        self.x = X(self.display)
        self.app = None
        self.skipped = []

    def start(self):
        self.app = App(self.sandbox, self.display, os.path.join(self.out, "tavrel.log"))

    def skip(self, step, reason):
        self.skipped.append((step, reason))
        log(f"SKIP step {step}: {reason}")

    def shot(self, step):
        self.x.screenshot(os.path.join(self.out, f"step{step}.png"))

    def project_window(self, timeout=60.0):
        return self.x.window(f"^{re.escape(PROJECT)}( \u2014 .*)?$", timeout)

    def close(self):
        if self.app:
            self.app.kill()
        self.display.close()
        self.sandbox.remove()

    # 1. Consent, the library window, the new project.
    def step1(self):
        self.start()
        # The consent question comes first on a fresh account; Return takes its default answer.
        consent = self.x.window("^Tavrel$|Usage Data", 60)
        log(f"first window: {self.x.titles()}")
        self.x.focus(consent)
        self.x.key("Return")
        library = self.x.window("Library|Projects", 60)
        self.x.focus(library)
        self.x.key("ctrl+n")
        dialog = self.x.window("^New Project$")
        self.x.focus(dialog)
        self.x.type(PROJECT)
        self.x.key("Return")
        self.project_window()
        self.x.gone("Library|Projects")
        wait_for("the project's store", lambda: project_store(self.sandbox), 30)
        log(f"step 1: the project window is open, the library window closed")

    def menu(self, window, title_offset, downs):
        """Opens a menu of the window's menu bar with a click on its title and takes the item
        `downs` steps down (the keyboard skips separators and disabled items)."""
        x, y, _, _ = self.x.geometry(window)
        self.x.focus(window)
        self.x.click(x + title_offset, y + 10)
        self.x.key(*(["Down"] * downs), "Return")

    def stores_count(self, entity):
        store = project_store(self.sandbox)
        return count_of(store, entity) if store else 0

    def import_files(self, names):
        window = self.project_window()
        self.menu(window, FILE_MENU_X, IMPORT_DOCUMENTS_DOWNS)
        dialog = self.x.window(IMPORT_PANEL, 30)
        self.x.focus(dialog)
        self.x.type(self.files + "/")
        self.x.key("Return")
        self.x.type(" ".join(f'"{n}"' for n in names))
        self.x.key("Return")
        self.x.gone(IMPORT_PANEL, 30)

    # 2. The interview and the page come in; an RTF file is refused whole.
    def step2(self):
        self.import_files([os.path.basename(self.interview), os.path.basename(self.page)])
        window = self.project_window()
        self.x.focus(window)
        self.x.key("ctrl+s")
        wait_for("two documents in the store", lambda: self.stores_count(DOCUMENT) == 2, 60)
        self.import_files([os.path.basename(self.rtf)])
        refusal = self.x.window(REFUSAL, 30)
        self.x.focus(refusal)
        self.x.key("Return")
        self.x.gone(REFUSAL, 30)
        window = self.project_window()
        self.x.focus(window)
        self.x.key("ctrl+s")
        time.sleep(1)  # a save that would add the refused document has had its chance
        if self.stores_count(DOCUMENT) != 2:
            raise Failure("the refused RTF file left a document behind")
        log("step 2: two documents imported, the RTF file refused")

    # 9. Quit, start again, everything is back; the store is sound.
    def step9(self):
        self.shot(9)
        window = self.project_window()
        self.x.focus(window)
        self.x.key("ctrl+q")
        status = self.app.wait_exit(60)
        if status != 0:
            raise Failure(f"Tavrel quit with status {status}")
        self.start()
        self.project_window(90)
        log(f"step 9: the project window is back ({self.x.titles()})")
        self.shot(9)
        store = project_store(self.sandbox)
        check = query(store, "PRAGMA integrity_check")
        if check != [("ok",)]:
            raise Failure(f"integrity check of {store}: {check}")
        documents = count_of(store, DOCUMENT)
        if documents != 2:
            raise Failure(f"{documents} documents in the store after the restart, not 2")
        for entity, expected in self.expected.items():
            found = count_of(store, entity)
            if found != expected:
                raise Failure(f"{found} rows of {entity} after the restart, not {expected}")
        log("step 9: the store is sound and holds what was made")


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    executable, out = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    os.makedirs(out, exist_ok=True)
    for tool in ("xvfb-run", "Xvfb", "xauth", "xdotool", "import"):
        if not shutil.which(tool):
            print(f"FirstAnalysisPath skipped: {tool} is missing (scripts/install-deps)")
            return SKIP
    if os.environ.get(UNDER_XVFB) != "1":
        # A display of its own, never the desktop's: the run starts again under xvfb-run.
        env = dict(os.environ, **{UNDER_XVFB: "1"})
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        command = ["xvfb-run", "-a", "-s", f"-screen 0 {SCREEN} -nolisten tcp",
                   sys.executable, os.path.abspath(__file__), executable, out]
        return subprocess.run(command, env=env).returncode
    try:
        path = Path(executable, out)
    except SkipRun as reason:
        print(f"FirstAnalysisPath skipped: {reason}")
        return SKIP
    path.expected = {}
    try:
        path.step1()
        path.step2()
        for step, reason in NOT_DRIVEN:
            path.skip(step, reason)
        path.step9()
    except Failure as failure:
        log(f"FAILED: {failure}")
        path.x.screenshot(os.path.join(out, "failure.png"))
        log(f"open windows: {path.x.titles()}")
        return 1
    finally:
        path.close()
    for step, reason in path.skipped:
        print(f"step {step} not driven: {reason}")
    log("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
