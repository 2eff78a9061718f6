"""What the lost-link trials share: the state `lost_links.py up` wrote, the stations, the
server (its backends, restarts, a lock held in psql) and the boxes (found by the program's
process id and the UI trace, answered as a user would)."""
import json
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lost_links as ll  # noqa: E402
import yearend_question as yq  # noqa: E402

# Offsets in the main window's client area.
MENU = {
    "Novo Lançamento": (150, 126), "Revuzavovev Predefinidos": (150, 154), "Pesquisar Revuzavovev": (150, 182),
    "Pesquisar Documentos": (150, 210), "Plano de Contas": (150, 250), "Vuvudedez": (150, 279),
    "Def. Demonstração de Resultados": (150, 307), "Def. Balanço": (150, 335), "Diários": (150, 362),
    "Integração": (150, 390), "Mapa Demonstração de Resultados": (150, 430), "Mapa Balanço": (150, 458),
    "Balancete": (150, 486), "Mapa Diário": (150, 514), "Encerramento": (150, 555), "Abertura": (150, 583),
}
EXCEPTION_TEXTS = ("Uma exceção saiu do tratamento de um evento", "Qt has caught an exception")
LOST = "ligação à base de dados"


class Station:
    """One workstation of the state: its windows, trace and standard error."""

    def __init__(self, name, st, x, log):
        self.name, self.st, self.x, self.log = name, st, x, log
        self.dir = st["dir"]
        self.pid = st["pid"]
        self.main = st["main"]
        self.trace = yq.Trace(os.path.join(self.dir, "trace.txt"))
        self.trace.new()
        self.stderr_path = os.path.join(self.dir, "run.log")
        self.stderr_pos = os.path.getsize(self.stderr_path) if os.path.exists(self.stderr_path) else 0

    def new_stderr(self):
        try:
            with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
                f.seek(self.stderr_pos)
                data = f.read()
                self.stderr_pos = f.tell()
            return data
        except FileNotFoundError:
            return ""

    def alive(self):
        return os.path.exists("/proc/%d" % self.pid) and \
            os.path.realpath("/proc/%d/exe" % self.pid).endswith("/Tarvel")

    def windows(self):
        """The program's viewable top-level windows: (id, title, transient_for)."""
        out = self.x.run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.pid), "--name", ".*")
        found = []
        for w in (int(v) for v in out.split()):
            g = self.x.geometry(w)
            if not g or not g["viewable"] or g["w"] < 40:
                continue
            name = self.x.run("xdotool", "getwindowname", str(w)).strip()
            found.append((w, name, self.x.transient_for(w), g))
        return found

    def boxes(self):
        """The boxes standing: windows that stand over another and are no notice."""
        return [w for w in self.windows() if w[2] and not is_notice(w) and w[3]["h"] < 400]

    def focus_name(self):
        f = self.x.focus()
        return (f, self.x.run("xdotool", "getwindowname", str(f)).strip() if f else "")

    def activate(self, wid):
        self.x.run("xdotool", "windowactivate", "--sync", str(wid))

    def click(self, wid, dx, dy, what):
        """A click in the window; none when the window is gone meanwhile (logged)."""
        if not self.x.geometry(wid):
            self.log("click not made", what, "window 0x%x gone" % wid)
            return False
        self.x.click(wid, dx, dy, what)
        return True

    def topmost(self, title):
        ws = [w for w in self.windows() if w[1] == title]
        return max(ws, key=lambda w: w[0])[0] if ws else None


def is_notice(w):
    """The notices' pop-ups (320 by 84, in the screen's lower right corner)."""
    return w[3]["w"] == 320 and w[3]["h"] == 84 and w[3]["y"] > 800


def load_state(out):
    with open(os.path.join(out, "state.json")) as f:
        return json.load(f)


class Server:
    def __init__(self, pg, log):
        self.pg, self.log = pg, log
        self.locker = None

    def sql(self, sql, check=False):
        r = ll.psql(self.pg, "postgres", self.pg["admin"], "seguros_brevo", "-c", sql, check=False)
        if check and r.returncode:
            raise RuntimeError(r.stderr)
        return r.stdout

    def up(self):
        return subprocess.run(["pg_isready", "-h", "127.0.0.1", "-p", self.pg["port"]],
                              capture_output=True).returncode == 0

    def ports_of(self, pid):
        """The local ports of the program's links to the server."""
        out = subprocess.run(["ss", "-Htnp", "state", "established", "( dport = :%s )" % self.pg["port"]],
                             capture_output=True, text=True).stdout
        ports = []
        for line in out.splitlines():
            if "pid=%d," % pid in line:
                m = re.search(r"127\.0\.0\.1:(\d+)\s+127\.0\.0\.[12]:%s" % self.pg["port"], line)
                if m:
                    ports.append(int(m.group(1)))
        return ports

    def backends(self, pid):
        ports = self.ports_of(pid)
        if not ports:
            return []
        out = self.sql("SELECT pid, coalesce(wait_event_type,''), state FROM pg_stat_activity WHERE client_port IN (%s)"
                       % ",".join(map(str, ports)))
        return [l.split("|") for l in out.split("\n") if l]

    def waiting_on_lock(self, pid):
        return [b for b in self.backends(pid) if b[1] == "Lock"]

    def terminate(self, pid, which=None):
        bs = self.backends(pid)
        if which is not None:
            bs = which(bs)
        for b in bs:
            self.sql("SELECT pg_terminate_backend(%s)" % b[0])
        self.log("terminate", "program %d" % pid, "backends %s" % " ".join(b[0] for b in bs))
        return len(bs)

    def stop(self):
        self.log("server", "stop (fast)")
        self.locker = None
        return ll.pg_ctl(self.pg, "stop", "fast")

    def start(self):
        self.log("server", "start")
        return ll.pg_ctl(self.pg, "start")

    def restart(self):
        self.log("server", "restart (fast)")
        self.locker = None
        return ll.pg_ctl(self.pg, "restart", "fast")

    def lock(self, table):
        """BEGIN; LOCK TABLE … IN ACCESS EXCLUSIVE MODE in a psql left open."""
        self.unlock()
        p = subprocess.Popen(["psql", "-q", "-h", "127.0.0.1", "-p", self.pg["port"], "-U", "postgres",
                              "-d", "seguros_brevo"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, text=True, env=dict(os.environ, PGPASSWORD=self.pg["admin"]))
        p.stdin.write("BEGIN;\nLOCK TABLE %s IN ACCESS EXCLUSIVE MODE;\nSELECT 1;\n" % table)
        p.stdin.flush()
        self.locker = p
        self.log("lock", table)
        yq.wait("the lock", lambda: "AccessExclusiveLock" in self.sql(
            "SELECT mode FROM pg_locks WHERE relation = '%s'::regclass AND granted" % table.lower()), 10, 0.1)

    def unlock(self):
        if self.locker:
            try:
                if self.locker.poll() is None:
                    self.locker.stdin.write("ROLLBACK;\n\\q\n")
                    self.locker.stdin.flush()
                    self.locker.wait(5)
            except Exception:  # noqa: BLE001 - a psql the server ended
                pass
            if self.locker.poll() is None:
                self.locker.terminate()
            self.locker = None
            self.log("unlock")


def answer_boxes(ws, quiet_for=4.0, timeout=90, how="key", on_box=None):
    """Answers every box the station shows until none came for `quiet_for` seconds: each is
    read for a second, then answered (Return, or a click on its right-most button). Returns
    the trace lines seen meanwhile and the boxes answered (title, text)."""
    lines, answered = [], []
    end = time.monotonic() + timeout
    last = time.monotonic()
    while time.monotonic() < end:
        lines += ws.trace.new()
        bs = ws.boxes()
        if bs:
            w, title, owner, g = bs[-1]
            time.sleep(1.0)
            if on_box:
                on_box(w, title)
            lines += ws.trace.new()
            if how == "click":
                ws.x.click(w, g["w"] - 51, g["h"] - 24, "the box's button")
            else:
                try:
                    yq.wait("the box's focus", lambda: ws.x.focus() == w, 3)
                except TimeoutError:
                    ws.activate(w)
                ws.x.key("Return", "the box's default button")
            try:
                yq.wait("the box answered", lambda: ws.x.gone(w), 10)
            except TimeoutError:
                ws.log("box stays", title)
            answered.append(title)
            last = time.monotonic()
            continue
        if time.monotonic() - last > quiet_for:
            break
        time.sleep(0.1)
    lines += ws.trace.new()
    return lines, answered


def boxes_in(lines):
    """(title, text, answer, how) of each box the trace says was answered, and the texts shown."""
    answered = [tuple(l.split("\t")[1:5]) for l in lines if l.startswith("box\t")]
    shown = [tuple(l.split("\t")[1:3]) for l in lines if l.startswith("box shown\t")]
    return answered, shown


def exceptions_in(text):
    return [l for l in text.splitlines() if any(t in l for t in EXCEPTION_TEXTS)]
