#!/usr/bin/env python3
"""Input boxes at the screen, typed into by a quick typist the moment they come up.

On the embedded demonstration database, under a private Xvfb with openbox, with real clicks
and keys (xdotool), each RUNS times:

- serial: the entry window's related serial number. The newest finalised system entry is
  opened from "Pesquisar Documentos" (its lines' serial cleared first, so that it takes one
  again), "Nº Série:" is clicked, "Sim" answers "Deseja introduzir um Nº Serie para este
  registo?" once it was read, and from the moment the box "ID de Registo" is mapped the
  digits of the serial are typed GAP ms apart, then Return. The database tells what was
  stored.
- unlock: the same window's access code ("Digite a password:", masked), asked by a double
  click on its picture; the code typed from the moment the box is mapped, then Return. The
  box "A password está errada." would tell a code that lost letters.

A Return typed before the box has been on the screen for half a second does not answer it
(by design); when the box still stands a second later, Return is pressed again, and the run
says so. Every input is logged with its time; the program's UI trace tells when each box was
painted, the keys it dropped and how it was answered. The script prints the counts and writes
summary.json, inputs.log, the trace and a sample of screenshots into --out. (The main
window's access code box is the same masked input box; it is reached only through the
system name that a login through a server profile shows, so it is not tried here.)

    tools/ui-trials/input_boxes.py --display :91 --runs 10 --out /work/shots/boxes

Every process it starts (Xvfb, openbox, the program) it ends by its id; it needs xdotool,
xwininfo, xprop, ImageMagick's import, Xvfb and openbox.
"""
import argparse
import json
import os
import shutil
import sqlite3
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import yearend_question as yq  # noqa: E402  the display, the program and its folders

ROOT = yq.ROOT
ENTRY_TITLE = "Lançamento no Diário"
LIST_TITLE = "Pesquisa de Documentos"
QUESTION_TITLE = "ZUR - Revuzavovev"
SERIAL_TITLE = "ID de Registo"
CODE_TITLE = "Alteração de Documento de Sistema"
CODE_PROMPT = "Digite a password:"
WRONG_CODE = "A password está errada."
CODE = "mirtolavequinor"
# Offsets inside the windows (client area), measured on this layout.
MAIN_DOCUMENTS = (150, 210)     # "Pesquisar Documentos"
LIST_FIRST_ROW = (300, 64)      # the list's first row; rows ROW_HEIGHT apart
ROW_HEIGHT = 14
ENTRY_SERIAL_LABEL = (758, 156)  # "Nº Série:"
ENTRY_PICTURE = (33, 26)        # the picture, whose double click asks for the code
ENTRY_CLOSE = (1176, 77)        # "Fechar Janela"


class Station(yq.Workstation):
    def env(self):
        e = super().env()
        e["CONTAB_OBJECT_SERVER"] = "boxes-trial-" + os.path.basename(os.path.dirname(self.dir))
        return e


class Ledger:
    def __init__(self, path):
        self.path = path

    def connect(self, ro=True):
        c = sqlite3.connect(("file:%s?mode=ro" % self.path) if ro else self.path, uri=ro, timeout=10)
        c.create_collation("UNICODE_NOCASE",
                           lambda a, b: (a.casefold() > b.casefold()) - (a.casefold() < b.casefold()))
        return c

    def system_entry(self):
        """The newest finalised system entry, and its row in the documents' list (its order)."""
        c = self.connect()
        try:
            lid, data = c.execute("SELECT lancamento_id, data FROM tbZUR_Vazideviriv WHERE sistema = 1 AND "
                                  "finalizado = 1 ORDER BY data DESC, lancamento_id DESC LIMIT 1").fetchone()
            row = c.execute("SELECT COUNT(*) FROM tbZUR_Vazideviriv WHERE data IS NOT NULL AND "
                            "(data > ? OR (data = ? AND lancamento_id > ?))", (data, data, lid)).fetchone()[0]
            return lid, row
        finally:
            c.close()

    def clear_serial(self, lid):
        c = self.connect(ro=False)
        try:
            c.execute("UPDATE tbZUR_Vazideviriv_Details SET related_id = NULL WHERE lancamento_id = ?", (lid,))
            c.commit()
        finally:
            c.close()

    def serials(self, lid):
        c = self.connect()
        try:
            return [r[0] for r in c.execute("SELECT related_id FROM tbZUR_Vazideviriv_Details "
                                            "WHERE lancamento_id = ?", (lid,))]
        finally:
            c.close()


def visible(ws, title):
    return [w for w in ws.x.windows(ws.pid, title) if (ws.x.geometry(w) or {}).get("viewable")]


def mapped_box(ws, title, known, timeout=20):
    """Polls for a new viewable window of the program with this title; returns it and the time
    it was seen."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for w in ws.x.windows(ws.pid, title):
            if w not in known:
                g = ws.x.geometry(w)
                if g and g["viewable"]:
                    return w, time.monotonic()
    raise TimeoutError("the box " + title)


def type_quickly(ws, keys, gap, what, secret=False):
    """Keys in one xdotool call, `gap` ms apart, to the window that has the focus."""
    t = yq.now()
    ws.x.run("xdotool", "key", "--delay", str(gap), *keys)
    ws.log("keys", "*" * len(keys) if secret else " ".join(keys), what, "from %s, %d ms apart" % (t, gap))


def answer_late_return(ws, box, since, run):
    """A Return typed too soon is dropped: once the box has stood a second, Return again."""
    end = time.monotonic() + 1.2
    while time.monotonic() < end:
        if ws.x.gone(box):
            return
        time.sleep(0.05)
    run["second_return"] = True
    ws.x.key("Return", "again, the box still standing %.0f ms after it was mapped" % ((time.monotonic() - since) * 1000))
    yq.wait("the box answered", lambda: ws.x.gone(box), 10)


def close_entry(ws, entry):
    ws.x.click(entry, *ENTRY_CLOSE, "Fechar Janela")
    end = time.monotonic() + 10
    while time.monotonic() < end and not ws.x.gone(entry):
        time.sleep(0.1)
    if not ws.x.gone(entry):
        raise TimeoutError("the entry window stayed open")


def code_box(ws, run, known, gap, shots, name):
    """The access code box: the code typed from the moment it is mapped, then Return."""
    box, since = mapped_box(ws, CODE_TITLE, known)
    keys = list(CODE) + ["Return"]
    type_quickly(ws, keys, gap, "the access code from the box's map", secret=True)
    run["typed_ms"] = round((time.monotonic() - since) * 1000)
    run["focus_was_box"] = ws.x.focus() == box
    ws.x.shot(os.path.join(shots, name))
    answer_late_return(ws, box, since, run)


def serial_run(ws, ledger, lid, row, n, gap, shots, log):
    run = dict(kind="serial", run=n, stored=None, ok=False, second_return=False, error=None, trace=[])
    serial = "12345"
    ledger.clear_serial(lid)
    ws.trace.new()
    try:
        lists = visible(ws, LIST_TITLE)
        if not lists:
            ws.x.click(ws.main, *MAIN_DOCUMENTS, "Pesquisar Documentos")
            lists = [ws.window(LIST_TITLE)]
        known = set(ws.x.windows(ws.pid, ENTRY_TITLE))
        g = ws.x.geometry(lists[0])
        x, y = g["x"] + LIST_FIRST_ROW[0], g["y"] + LIST_FIRST_ROW[1] + row * ROW_HEIGHT
        ws.x.run("xdotool", "mousemove", str(x), str(y))
        log("double click", "the entry's row %d" % row, "%d,%d" % (x, y))
        ws.x.run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        entry = ws.window(ENTRY_TITLE, exclude=known)
        time.sleep(0.8)
        known_q = set(ws.x.windows(ws.pid, QUESTION_TITLE))
        ws.x.click(entry, *ENTRY_SERIAL_LABEL, "Nº Série:")
        question, _ = mapped_box(ws, QUESTION_TITLE, known_q)
        time.sleep(1.0)  # read
        known_s = set(ws.x.windows(ws.pid, SERIAL_TITLE))
        if n % 2:
            qg = ws.x.geometry(question)
            ws.x.click(question, qg["w"] - 138, qg["h"] - 24, "Sim")
        else:
            yq.wait("the question's focus", lambda: ws.x.focus() == question, 5)
            ws.x.key("Return", "Sim (the default button)")
        box, since = mapped_box(ws, SERIAL_TITLE, known_s)
        type_quickly(ws, list(serial) + ["Return"], gap, "the serial from the box's map")
        run["typed_ms"] = round((time.monotonic() - since) * 1000)
        run["focus_was_box"] = ws.x.focus() == box
        if n < 2:
            ws.x.shot(os.path.join(shots, "serial-%02d-typed.png" % n))
        answer_late_return(ws, box, since, run)
        time.sleep(0.3)
        run["trace"] = ws.trace.new()
        run["stored"] = ledger.serials(lid)
        run["ok"] = bool(run["stored"]) and all(str(s) == serial for s in run["stored"])
        if n < 2:
            ws.x.shot(os.path.join(shots, "serial-%02d-stored.png" % n))

        # The same window's access code.
        known_c = set(ws.x.windows(ws.pid, CODE_TITLE))
        eg = ws.x.geometry(entry)
        ws.x.run("xdotool", "mousemove", str(eg["x"] + ENTRY_PICTURE[0]), str(eg["y"] + ENTRY_PICTURE[1]))
        log("double click", "the entry's picture")
        ws.x.run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        unlock = dict(kind="unlock", run=n, error=None, second_return=False)
        code_box(ws, unlock, known_c, gap, shots if n < 2 else ws.dir, "unlock-%02d-typed.png" % n)
        time.sleep(0.8)
        wrong = [w for w in visible(ws, QUESTION_TITLE) if w not in known_q]
        if wrong:
            ws.x.key("Return", WRONG_CODE)
            time.sleep(0.5)
        unlock["trace"] = ws.trace.new()
        unlock["ok"] = (not wrong and not any(WRONG_CODE in l for l in unlock["trace"]) and
                        any(l.startswith("box\t%s\t%s\tOK\t" % (CODE_TITLE, CODE_PROMPT)) for l in unlock["trace"]))
        run["unlock"] = unlock
        run["trace"] += ws.trace.new()
        close_entry(ws, entry)
    except Exception as e:  # noqa: BLE001 - counted and told
        run["error"] = "%s: %s" % (type(e).__name__, e)
        log("error", run["error"])
        for t in (SERIAL_TITLE, CODE_TITLE, QUESTION_TITLE):
            for w in visible(ws, t):
                ws.x.key("Escape", "recovery")
        for w in visible(ws, ENTRY_TITLE):
            try:
                close_entry(ws, w)
            except Exception:  # noqa: BLE001
                pass
    run["trace"] = run["trace"] + ws.trace.new()
    return run


def box_lines(trace, title):
    return [l for l in trace if l.split("\t")[1:2] == [title]]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--display", default=":91")
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--gap", type=int, default=60, help="ms between the keys typed")
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "bin"), help="the programs' folder")
    ap.add_argument("--out", required=True)
    ap.add_argument("--keep", action="store_true", help="keep the work folder")
    args = ap.parse_args()

    os.makedirs(args.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="boxes-trial-")
    log = yq.Log(os.path.join(args.out, "inputs.log"))
    procs = yq.Processes()
    runs, ws = [], None
    if os.path.exists("/tmp/.X%s-lock" % args.display.lstrip(":")):
        sys.exit("display %s is in use" % args.display)
    try:
        x = yq.start_display(procs, args.display, log)
        ws = Station("embedded", work, os.path.abspath(args.bin), x, procs, log)
        yq.build_demo(ws)
        ledger = Ledger(os.path.join(ws.dir, "common", "Databases", "Seguros_brevo_Demo.sqlite"))
        lid, row = ledger.system_entry()
        log("entry", lid, "row %d" % row)
        for n in range(args.runs):
            r = serial_run(ws, ledger, lid, row, n, args.gap, args.out, log)
            runs.append(r)
            u = r.get("unlock", {})
            print("serial %02d: stored %s%s%s; unlock %s%s" % (
                n, r["stored"], " (Return again)" if r["second_return"] else "",
                (", error: " + r["error"]) if r["error"] else "", "ok" if u.get("ok") else "NOT OK",
                (", error: " + u["error"]) if u.get("error") else ""), flush=True)
        with open(os.path.join(args.out, "trace.txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(ws.trace.all()) + "\n")
    finally:
        if ws:
            ws.stop()
        procs.end_all()
        unlock = [r["unlock"] for r in runs if "unlock" in r]
        traces = [l for r in runs for l in r["trace"]] + [l for u in unlock for l in u["trace"]]
        summary = {
            "serial": dict(runs=len(runs), stored_whole=sum(r["ok"] for r in runs),
                           second_return=sum(r["second_return"] for r in runs),
                           errors=sum(bool(r["error"]) for r in runs)),
            "unlock": dict(runs=len(unlock), code_whole=sum(bool(r.get("ok")) for r in unlock),
                           second_return=sum(r["second_return"] for r in unlock),
                           errors=sum(bool(r["error"]) for r in unlock)),
            "keys_dropped": {t: [l.split("\t")[2] + " at " + l.split("\t")[3] for l in box_lines(traces, t)
                                 if l.startswith("key dropped")] for t in (SERIAL_TITLE, CODE_TITLE)},
            "answered": {t: [l.split("\t")[4] + " at " + l.split("\t")[5] for l in box_lines(traces, t)
                             if l.startswith("box\t") and len(l.split("\t")) > 5] for t in (SERIAL_TITLE, CODE_TITLE)},
        }
        with open(os.path.join(args.out, "summary.json"), "w", encoding="utf-8") as f:
            json.dump(dict(summary=summary, runs=runs), f, ensure_ascii=False, indent=1)
        print(json.dumps(summary, ensure_ascii=False, indent=1))
        if args.keep:
            print("work folder:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
