#!/usr/bin/env python3
"""The year-end question at the screen, tried as a bookkeeper meets it.

The year closing ("Encerramento") and the year opening ("Abertura") are run from the main
window, each RUNS times on each engine: the embedded demonstration database, and a
PostgreSQL server database built as the README's server section says (on a private server
this script starts with scripts/pg-server.sh). Everything happens under a private Xvfb with
openbox, with real clicks and keys (xdotool); every input is logged with its time. Windows
are found by the program's process id, their title, and for boxes the window they stand
over (WM_TRANSIENT_FOR), never by title alone. In half of the runs a Return is typed right
after the click on "&OK", as a quick typist would.

For each run the script notes whether the question "tem a certeza que deseja continuar
...?" was on the screen before it was answered (the X windows, a screenshot, the program's
UI trace), how the program says it was answered (the trace), and whether an entry was
written without the script having answered the question (the database). It prints the
counts and writes summary.json, inputs.log, the traces and a sample of screenshots into
--out.

    tools/ui-trials/yearend_question.py --display :95 --runs 50 --out "$(mktemp -d)"

Every process it starts (Xvfb, openbox, the programs, the database server) it ends by its
id; it needs xdotool, xwininfo, xprop, ImageMagick's import, Xvfb, openbox and, for the
server engine, PostgreSQL's programs.
"""
import argparse
import datetime
import json
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

WINDOWS = {
    # main window item (offset in the main window), the window's title, its question,
    # its success text, the entry's obs
    "encerramento": dict(item=(150, 555), title="Encerramento do Exercício",
                         question="tem a certeza que deseja continuar com o encerramento?",
                         success="Apuramento de contas concluído com sucesso!",
                         obs="Apuramento de Resultados"),
    "abertura": dict(item=(150, 583), title="Abertura do Exercício",
                     question="tem a certeza que deseja continuar com a abertura?",
                     success="Abertura de contas concluído com sucesso!",
                     obs="Reabertura"),
}
# Offsets inside the windows (client area), measured on this layout.
YEAR_END_SIZE = (392, 177)
JOURNAL = (269, 89)
OK_BUTTON = (253, 153)
CANCEL_BUTTON = (339, 153)


def now():
    return datetime.datetime.now().isoformat(timespec="milliseconds")


class Log:
    def __init__(self, path):
        self.f = open(path, "a", encoding="utf-8")

    def __call__(self, *fields):
        line = "\t".join([now()] + [str(f) for f in fields])
        self.f.write(line + "\n")
        self.f.flush()


class X:
    """The display: windows, inputs (each logged with its time) and screenshots."""

    def __init__(self, display, log):
        # Window names are read in the user's language: UTF-8 titles whole.
        self.env = dict(os.environ, DISPLAY=display, LANG="pt_PT.UTF-8")
        self.env.pop("LC_ALL", None)
        self.log = log

    def run(self, *args, check=False):
        r = subprocess.run(list(args), env=self.env, capture_output=True, text=True)
        if check and r.returncode != 0:
            raise RuntimeError(" ".join(args) + ": " + r.stderr)
        return r.stdout

    def windows(self, pid, title):
        """Viewable windows of the process whose title is exactly `title`."""
        out = self.run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
                       "--name", "^" + re.sub(r"([][(){}.*+?^$|\\])", r"\\\1", title) + "$")
        return [int(w) for w in out.split()]

    def geometry(self, wid):
        out = self.run("xwininfo", "-id", str(wid))
        g = {}
        for key, name in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                          ("w", "Width"), ("h", "Height")):
            m = re.search(name + r":\s+(-?\d+)", out)
            if not m:
                return None
            g[key] = int(m.group(1))
        g["viewable"] = "IsViewable" in out
        return g

    def gone(self, wid):
        """The window is no more on the screen: asked twice, as a search made while another
        window goes away may miss windows that are still there."""
        for i in range(2):
            g = self.geometry(wid)
            if g and g["viewable"]:
                return False
            time.sleep(0.05 * (1 - i))
        return True

    def transient_for(self, wid):
        m = re.search(r"window id # (0x[0-9a-f]+)", self.run("xprop", "-id", str(wid), "WM_TRANSIENT_FOR"))
        return int(m.group(1), 16) if m else None

    def focus(self):
        out = self.run("xdotool", "getwindowfocus").strip()
        return int(out) if out.isdigit() else None

    def click(self, wid, dx, dy, what):
        g = self.geometry(wid)
        x, y = g["x"] + dx, g["y"] + dy
        self.run("xdotool", "mousemove", str(x), str(y))
        self.log("click", what, "window 0x%x" % wid, "%d,%d" % (x, y))
        self.run("xdotool", "click", "1")

    def key(self, name, what, quick=False):
        """A key to the window that has the focus; `quick`: at once, the focus not asked first."""
        if quick:
            t = now()
            self.run("xdotool", "key", name)
            self.log("key", name, what, "sent at " + t)
            return
        self.log("key", name, what, "focus 0x%x" % (self.focus() or 0))
        self.run("xdotool", "key", name)

    def type(self, text, what, secret=False):
        self.log("type", "*" * len(text) if secret else text, what)
        self.run("xdotool", "type", "--delay", "40", text)

    def shot(self, path):
        self.run("import", "-window", "root", path)
        return path


class Trace:
    def __init__(self, path):
        self.path = path
        self.pos = 0

    def new(self):
        try:
            with open(self.path, encoding="utf-8") as f:
                f.seek(self.pos)
                data = f.read()
                self.pos = f.tell()
        except FileNotFoundError:
            return []
        return [l for l in data.split("\n") if l]

    def all(self):
        try:
            with open(self.path, encoding="utf-8") as f:
                return [l for l in f.read().split("\n") if l]
        except FileNotFoundError:
            return []


def wait(what, cond, timeout=20, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        v = cond()
        if v:
            return v
        time.sleep(step)
    raise TimeoutError(what)


class Processes:
    """The processes this script started, ended by their ids."""

    def __init__(self):
        self.procs = []

    def start(self, args, **kw):
        p = subprocess.Popen(args, **kw)
        self.procs.append(p)
        return p

    def end_all(self):
        for p in reversed(self.procs):
            end_process(p)


def end_process(p):
    """Ends a process this script started, by its handle."""
    if p.poll() is None:
        p.terminate()
        try:
            p.wait(10)
        except subprocess.TimeoutExpired:
            p.kill()


def start_display(procs, display, log):
    """A private Xvfb with openbox on `display`; the X helper for it."""
    procs.start(["Xvfb", display, "-screen", "0", "1400x1000x24", "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait("the display", lambda: os.path.exists("/tmp/.X11-unix/X" + display.lstrip(":")), 20)
    x = X(display, log)
    procs.start(["openbox"], env=x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.5)
    return x


def end_pid(pid, exe):
    """Ends a program the launcher started, by the id it traced, while it still runs `exe`."""
    try:
        if os.path.realpath("/proc/%d/exe" % pid) != os.path.realpath(exe):
            return
        os.kill(pid, signal.SIGTERM)
        for _ in range(100):
            if not os.path.exists("/proc/%d" % pid):
                return
            time.sleep(0.1)
        os.kill(pid, signal.SIGKILL)
    except (FileNotFoundError, ProcessLookupError):
        pass


class Ledger:
    def __init__(self, engine, path=None, pg=None):
        self.engine, self.path, self.pg = engine, path, pg

    def entries(self, obs):
        sql = "SELECT COUNT(*) FROM tbZUR_Vazideviriv WHERE obs = '%s'" % obs.replace("'", "''")
        if self.engine == "embedded":
            c = sqlite3.connect("file:%s?mode=ro" % self.path, uri=True, timeout=10)
            c.create_collation("UNICODE_NOCASE",
                               lambda a, b: (a.casefold() > b.casefold()) - (a.casefold() < b.casefold()))
            try:
                return c.execute(sql).fetchone()[0]
            finally:
                c.close()
        out = subprocess.run(["psql", "-At", "-h", "127.0.0.1", "-p", self.pg["port"], "-U", "contab",
                              "-d", "seguros_brevo", "-c", sql],
                             env=dict(os.environ, PGPASSWORD=self.pg["contab"]),
                             capture_output=True, text=True, check=True).stdout
        return int(out.strip())


class Workstation:
    """One user's program on the display, in private folders."""

    def __init__(self, name, work, bindir, x, procs, log):
        self.name = name
        self.dir = os.path.join(work, name)
        for d in ("xdg", "tmp", "home", "common", "desk", "prog", "shots"):
            os.makedirs(os.path.join(self.dir, d), exist_ok=True)
        os.chmod(os.path.join(self.dir, "xdg"), 0o700)
        prog = os.path.join(self.dir, "prog")
        for f in os.listdir(bindir):
            if f.startswith(("test_", "liblogin_", "libcom_test")) or "bench" in f or f == "start.dat":
                continue
            dst = os.path.join(prog, f)
            if not os.path.lexists(dst):
                os.symlink(os.path.join(bindir, f), dst)
        self.bindir, self.x, self.procs, self.log = bindir, x, procs, log
        self.trace = Trace(os.path.join(self.dir, "trace.txt"))
        self.pid = None
        self.cwd = None
        self._leaders = {}

    def env(self):
        e = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "CONTAB_", "QT_"))}
        e.update(self.x.env)
        d, name = self.dir, self.name
        e.update(LANG="pt_PT.UTF-8", XDG_RUNTIME_DIR=d + "/xdg", TMPDIR=d + "/tmp", HOME=d + "/home",
                 CONTAB_COMMON_DATA_DIR=d + "/common", CONTAB_DESKTOP_DIR=d + "/desk",
                 CONTAB_PROGRAM_DIR=d + "/prog", CONTAB_UI_TRACE=d + "/trace.txt", QT_QPA_PLATFORM="xcb",
                 # A system of its own: the same user's other systems on this machine (a
                 # program started by hand) never take its programs for theirs, nor end them.
                 CONTAB_OBJECT_SERVER="yearend-trial-" + os.path.basename(os.path.dirname(d)) + "-" + name)
        return e

    def start(self):
        out = open(os.path.join(self.dir, "run.log"), "a")
        self.log("start", os.path.join(self.dir, "prog", "Run"))
        self.procs.start([os.path.join(self.dir, "prog", "Run")], env=self.env(), cwd=self.dir,
                         stdout=out, stderr=out,
                         preexec_fn=lambda: __import__("resource").setrlimit(
                             __import__("resource").RLIMIT_CORE, (-1, -1)))
        line = wait("the program's start", lambda: [l for l in self.trace.all() if l.startswith("start\t")], 30)
        self.pid = int(line[-1].split("\t")[1])
        try:
            self.cwd = os.readlink("/proc/%d/cwd" % self.pid)
        except OSError:
            self.cwd = None

    def cores(self):
        """Core files the program left (its folders and its working folder)."""
        found = []
        for d in (self.dir, os.path.join(self.dir, "prog"), self.cwd):
            if d and os.path.isdir(d):
                found += [os.path.join(d, f) for f in os.listdir(d) if f.startswith("core")]
        return found

    def alive(self):
        return self.pid is not None and os.path.exists("/proc/%d" % self.pid)

    def stop(self):
        if self.pid:
            end_pid(self.pid, os.path.join(self.bindir, "Tarvel"))

    def traced(self, line, timeout=30):
        return wait(line, lambda: line in self.trace.all(), timeout)

    def window(self, title, size=None, timeout=20, exclude=()):
        """The newest viewable window of the program with this title (and about this size)."""
        def find():
            for w in sorted(self.x.windows(self.pid, title), reverse=True):
                if w in exclude:
                    continue
                g = self.x.geometry(w)
                if g and g["viewable"] and (not size or (abs(g["w"] - size[0]) < 30 and abs(g["h"] - size[1]) < 30)):
                    return w
            return None
        return wait(title, find, timeout)

    def boxes_over(self, owner, title):
        """The boxes over a window: the program's other windows of its title, standing over it
        (or over the program's own leader window, when the window had not yet taken the focus
        back from an earlier box)."""
        return [w for w in self.x.windows(self.pid, title)
                if w != owner and self.x.transient_for(w) in (owner, self.leader(owner))]

    def leader(self, wid):
        if wid not in self._leaders:
            m = re.search(r"window id # (0x[0-9a-f]+)", self.x.run("xprop", "-id", str(wid), "WM_CLIENT_LEADER"))
            self._leaders[wid] = int(m.group(1), 16) if m else None
        return self._leaders[wid]

    def answer_box(self, owner, title, how="key"):
        """Waits for a box over `owner`, lets it be read for a second, then answers it."""
        box = wait("a box over 0x%x" % owner, lambda: (self.boxes_over(owner, title) or [None])[0], 60)
        time.sleep(1.0)
        g = self.x.geometry(box)
        if how == "click":
            self.x.click(box, g["w"] - 51, g["h"] - 24, "the box's button")
        else:
            wait("the box's focus", lambda: self.x.focus() == box, 5)
            self.x.key("Return", "the box's default button")
        wait("the box answered", lambda: self.x.gone(box), 20)

    def login(self, user, password):
        self.user = (user, password)
        self.traced("window\tfrmLogin\tBrevo Contabilidade Software")
        w = self.window("Brevo Contabilidade Software", (459, 274))
        self.x.click(w, 257, 98, "Utilizador")
        self.x.key("ctrl+a", "Utilizador")
        self.x.type(user, "Utilizador")
        self.x.click(w, 257, 137, "Palavra-passe")
        self.x.type(password, "Palavra-passe", secret=True)
        self.x.click(w, 308, 249, "OK")
        self.traced("window\tfrmMainContactos\tBrevo Contabilidade Software", 60)
        self.main = wait("the main window", lambda: self.largest("Brevo Contabilidade Software"), 20)

    def largest(self, title):
        best, area = None, 0
        for w in self.x.windows(self.pid, title):
            g = self.x.geometry(w)
            if g and g["viewable"] and g["w"] * g["h"] > area:
                best, area = w, g["w"] * g["h"]
        return best if area > 600 * 400 else None


def build_demo(ws):
    """The first start: the demonstration wizard builds the embedded database."""
    ws.start()
    ws.traced("window\tfrmInstallDemo\tConfigurações Iniciais (versão de demonstração)")
    title = "Configurações Iniciais (versão de demonstração)"
    w = ws.window(title)
    g = ws.x.geometry(w)
    ws.x.click(w, g["w"] - 153, g["h"] - 35, "Seguinte >")
    ws.answer_box(w, title, "click")  # "Base de dados criada com sucesso!"
    ws.x.click(w, g["w"] - 61, g["h"] - 35, "Finalizar")
    ws.login("sa", "kolp")


def pg_server(work):
    out = subprocess.run(["bash", "-c", 'source "%s/scripts/pg-server.sh" && pg_start && '
                          'printf "%%s\\n" "$PG_DIR" "$CONTAB_TEST_PG_PORT" "$CONTAB_TEST_PG_ADMIN_PASSWORD"' % ROOT],
                         capture_output=True, text=True, check=True).stdout.split("\n")
    return {"dir": out[0], "port": out[1], "admin": out[2]}


def pg_stop(pg):
    as_ = "runuser -u postgres --" if os.getuid() == 0 else ""
    subprocess.run(["bash", "-c", 'source "%s/scripts/pg-server.sh"; PG_DIR="%s"; PG_AS=(%s); pg_stop'
                    % (ROOT, pg["dir"], as_)], check=False)


def build_server_database(pg, log):
    """The README's server section, on the private server."""
    def psql(user, password, db, *args, stdin=None):
        return subprocess.run(["psql", "-q", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p", pg["port"],
                               "-U", user, "-d", db] + list(args), input=stdin, capture_output=True, text=True,
                              env=dict(os.environ, PGPASSWORD=password,
                                       PGOPTIONS="-c client_min_messages=warning"), check=True)
    pg["contab"] = "contab-" + os.urandom(6).hex()
    pg["cmartins"] = "cm-" + os.urandom(6).hex()
    psql("postgres", pg["admin"], "postgres", "-c", "CREATE ROLE contab LOGIN PASSWORD '%s'" % pg["contab"])
    psql("postgres", pg["admin"], "postgres", "-c",
         "CREATE DATABASE seguros_brevo OWNER contab ENCODING 'UTF8' TEMPLATE template0")
    for n in (1, 2, 3, 4):
        with open(os.path.join(ROOT, "database", "postgres", "%d.sql" % n), encoding="utf-8") as f:
            text = re.sub(r"(?m)^[ \t]*[Gg][Oo][ \t]*$", "", f.read())
        psql("contab", pg["contab"], "seguros_brevo", stdin=text)
    psql("postgres", pg["admin"], "postgres", "-c", "CREATE ROLE cmartins LOGIN PASSWORD '%s'" % pg["cmartins"])
    psql("contab", pg["contab"], "seguros_brevo",
         "-c", "INSERT INTO tbUsers (user_id, descrit, code) VALUES (10, 'cmartins', 'U04')",
         "-c", "INSERT INTO tbGroups_Users_Links (group_id, user_id) VALUES (2, 10)")
    log("server database", "127.0.0.1:" + pg["port"], "seguros_brevo")


def server_workstation(ws, pg, host="127.0.0.1", user="cmartins", password=None,
                       settings=(b"HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\ZUR:IsDemo=0",)):
    """A workstation whose settings hold `settings`, set up through the server wizard (the
    server as `host`), then logged in as `user` (by default cmartins)."""
    folder = os.path.join(ws.dir, "common", "Tovel Software")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "RegShadow.db"), "wb") as f:
        f.write(b"\r\n".join(settings) + b"\r\n")
    ws.start()
    ws.traced("window\tfrmStartUP\tConfigurações Iniciais")
    title = "Configurações Iniciais"
    w = ws.window(title)
    g = ws.x.geometry(w)
    nxt = (g["w"] - 153, g["h"] - 35)
    ws.x.click(w, *nxt, "Seguinte >")
    time.sleep(0.5)
    for field, value in ((SERVER_FIELDS[0], host + ":" + pg["port"]), (SERVER_FIELDS[1], "seguros_brevo")):
        ws.x.click(w, *field[0], "campo")
        ws.x.key("ctrl+a", "campo")
        ws.x.type(value, "campo")
    ws.x.click(w, *nxt, "Seguinte >")
    time.sleep(0.5)
    for field, value, secret in ((SERVER_FIELDS[0], "contab", False), (SERVER_FIELDS[1], pg["contab"], True)):
        ws.x.click(w, *field[1], "campo")
        ws.x.key("ctrl+a", "campo")
        ws.x.type(value, "campo", secret)
    for _ in range(3):
        ws.x.click(w, *nxt, "Seguinte >")
        time.sleep(0.5)
    ws.x.click(w, g["w"] - 61, g["h"] - 35, "Finalizar")
    ws.login(user, pg["cmartins"] if password is None else password)


# The server wizard's first and second field on its steps 2 and 3 (offsets in the wizard).
SERVER_FIELDS = (((345, 161), (345, 147)), ((345, 209), (345, 195)))


def one_run(ws, ledger, kind, n, typeahead, shots, log):
    spec = WINDOWS[kind]
    title = spec["title"]
    run = dict(engine=ledger.engine, window=kind, run=n, typeahead=typeahead, question_seen=False,
               success_seen=False, written=0, written_without_question=False, error=None, trace=[])
    before = ledger.entries(spec["obs"])
    ws.trace.new()
    known = set(ws.x.windows(ws.pid, title))
    log("run", ledger.engine, kind, n, "typeahead" if typeahead else "")
    try:
        ws.x.click(ws.main, *spec["item"], kind)
        w = ws.window(title, YEAR_END_SIZE, exclude=known)
        time.sleep(0.3)
        ws.x.click(w, *JOURNAL, "Diário a movimentar")
        time.sleep(0.4)
        ws.x.click(w, *JOURNAL, "Diário: " + ("Encerramento" if kind == "encerramento" else "Abertura"))
        time.sleep(0.3)
        ws.x.click(w, *OK_BUTTON, "&OK")
        if typeahead:
            ws.x.key("Return", "right after &OK", quick=True)
        answered = False
        end = time.monotonic() + 60
        shown = []  # the boxes' texts the trace says were painted
        while time.monotonic() < end:
            lines = ws.trace.new()
            run["trace"] += lines
            shown += [l.split("\t")[2] for l in lines if l.startswith("box shown\t")]
            if ws.x.gone(w):
                break
            boxes = ws.boxes_over(w, title)
            if not boxes:
                time.sleep(0.03)
                continue
            box = boxes[0]
            time.sleep(0.15)  # its paint
            run["trace"] += ws.trace.new()
            shown = [l.split("\t")[2] for l in run["trace"] if l.startswith("box shown\t")]
            # Which box: the trace names it; a program that traces no box is told by the
            # ledger (an entry already written: the success box).
            if shown:
                is_question = shown[-1] == spec["question"]
            else:
                is_question = ledger.entries(spec["obs"]) == before
            stage = "question" if is_question else "success"
            shot = ws.x.shot(os.path.join(ws.dir, "shots", "%s-%s-%02d-%s.png" % (ledger.engine, kind, n, stage)))
            run[stage + "_shot"] = shot
            if is_question:
                run["question_seen"] = True
                run["written_while_asked"] = ledger.entries(spec["obs"]) - before
                time.sleep(1.0)  # read
                g = ws.x.geometry(box)
                if n % 2:
                    ws.x.click(box, g["w"] - 138, g["h"] - 24, "Sim")
                else:
                    wait("the question's focus", lambda: ws.x.focus() == box, 5)
                    ws.x.key("Return", "Sim (the default button)")
                answered = True
            else:
                run["success_seen"] = True
                time.sleep(0.8)
                g = ws.x.geometry(box)
                ws.x.click(box, g["w"] - 51, g["h"] - 24, "OK")
            wait("the box answered", lambda: ws.x.gone(box), 20)
        else:
            raise TimeoutError("the window stayed open")
        run["trace"] += ws.trace.new()
        run["written"] = ledger.entries(spec["obs"]) - before
        run["written_without_question"] = run["written"] > 0 and not answered
    except Exception as e:  # noqa: BLE001 - a run that went wrong is counted and told
        run["error"] = "%s: %s" % (type(e).__name__, e)
        log("error", run["error"])
        if not ws.alive():
            run["error"] += " (the program ended)"
            return run
        for b in ws.x.windows(ws.pid, title):
            if ws.x.transient_for(b):
                ws.x.key("Escape", "recovery")
        for b in ws.x.windows(ws.pid, title):
            ws.x.click(b, *CANCEL_BUTTON, "recovery: &Cancelar")
    return run


def summarise(runs):
    table = {}
    for r in runs:
        key = "%s %s %s" % (r["engine"], r["window"], "Return after OK" if r["typeahead"] else "no Return")
        t = table.setdefault(key, dict(runs=0, question_not_seen=0, written_without_question=0, errors=0,
                                       keys_dropped=0, question_answered={}))
        t["runs"] += 1
        t["question_not_seen"] += 0 if r["question_seen"] else 1
        t["written_without_question"] += 1 if r["written_without_question"] else 0
        t["errors"] += 1 if r["error"] else 0
        t["keys_dropped"] += sum(1 for l in r["trace"] if l.startswith("key dropped\t"))
        for l in r["trace"]:
            f = l.split("\t")
            if f[0] == "box" and len(f) > 4 and f[2] == WINDOWS[r["window"]]["question"]:
                how = f[3] + " by " + f[4]
                t["question_answered"][how] = t["question_answered"].get(how, 0) + 1
    return table


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--display", default=":95")
    ap.add_argument("--runs", type=int, default=50, help="runs of each window on each engine")
    ap.add_argument("--engines", default="embedded,server")
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "bin"), help="the programs' folder")
    ap.add_argument("--out", required=True, help="summary, logs and a sample of screenshots")
    ap.add_argument("--sample", type=int, default=2, help="screenshots kept of each kind of run")
    ap.add_argument("--keep", action="store_true", help="keep the work folder (programs' folders, traces)")
    args = ap.parse_args()

    os.makedirs(args.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="yearend-trial-")
    log = Log(os.path.join(args.out, "inputs.log"))
    procs = Processes()
    stations, pg, runs = [], None, []
    lock = "/tmp/.X%s-lock" % args.display.lstrip(":")
    if os.path.exists(lock):
        sys.exit("display %s is in use" % args.display)
    try:
        x = start_display(procs, args.display, log)
        for engine in args.engines.split(","):
            ws = Workstation(engine, work, os.path.abspath(args.bin), x, procs, log)
            stations.append(ws)
            if engine == "embedded":
                build_demo(ws)
                ledger = Ledger("embedded", path=os.path.join(ws.dir, "common", "Databases",
                                                              "Seguros_brevo_Demo.sqlite"))
            else:
                pg = pg_server(work)
                build_server_database(pg, log)
                server_workstation(ws, pg)
                ledger = Ledger("server", pg=pg)
            for kind in ("encerramento", "abertura"):
                for n in range(args.runs):
                    r = one_run(ws, ledger, kind, n, typeahead=(n % 2 == 0), shots=args.out, log=log)
                    runs.append(r)
                    print("%s %s %02d %s: question %s, written %d%s" % (
                        engine, kind, n, "Return after OK" if r["typeahead"] else "", "seen" if r["question_seen"]
                        else "NOT SEEN", r["written"], (", error: " + r["error"]) if r["error"] else ""),
                        flush=True)
                    if not ws.alive():
                        # Counted as an error above; the program is started again, as a user would.
                        log("the program ended", ws.pid, "cores: " + " ".join(ws.cores()))
                        print("the program ended (%s); started again" % " ".join(ws.cores()), flush=True)
                        ws.start()
                        ws.login(*ws.user)
            with open(os.path.join(args.out, "trace-%s.txt" % engine), "w", encoding="utf-8") as f:
                f.write("\n".join(ws.trace.all()) + "\n")
            ws.stop()
    finally:
        for ws in stations:
            ws.stop()
        if pg:
            pg_stop(pg)
        procs.end_all()
        # A sample of the screenshots: the first runs of each kind, and every run that went wrong.
        kept = {}
        for r in runs:
            key = (r["engine"], r["window"], r["typeahead"])
            wrong = r["error"] or not r["question_seen"] or r["written_without_question"]
            if kept.get(key, 0) < args.sample or wrong:
                kept[key] = kept.get(key, 0) + 1
                for stage in ("question", "success"):
                    if r.get(stage + "_shot") and os.path.exists(r[stage + "_shot"]):
                        shutil.copy(r[stage + "_shot"], args.out)
        summary = summarise(runs)
        with open(os.path.join(args.out, "summary.json"), "w", encoding="utf-8") as f:
            json.dump(dict(summary=summary, runs=[{k: v for k, v in r.items()} for r in runs]), f,
                      ensure_ascii=False, indent=1)
        print(json.dumps(summary, ensure_ascii=False, indent=1))
        print("runs %d, question not seen %d, entries written without it %d, errors %d" % (
            len(runs), sum(not r["question_seen"] for r in runs),
            sum(bool(r["written_without_question"]) for r in runs), sum(bool(r["error"]) for r in runs)))
        if args.keep:
            print("work folder:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
