#!/usr/bin/env python3
"""Keys and clicks typed ahead while the program is busy, then the link lost; and a
lost-link box left up for a minute while the menu's timers tick.

Attaches to the state of `lost_links.py up --out OUT`. The program is made busy by a timer
of its menu: psql holds `LOCK TABLE tbContactos_Comunicacoes IN ACCESS EXCLUSIVE MODE`,
which the notices' reads wait on (their backend seen waiting on the lock). Meanwhile the
inputs of a scenario are typed, then the link is lost:

- stop: the server stopped (fast), started again once the boxes were answered;
- restart: the server restarted (fast);
- terminate: the workstation's backends ended (pg_terminate_backend);
- silence: workstation b's packets dropped both ways (nft) until the boxes were answered.

Scenarios: line (the entry's line window: amounts typed, Return in "Débito", clicks on
"Descrição", "Referência", "Crédito"), entry (the entry window: "Obs" typed, "Gravar",
"Novo (F2)"), chart (the chart of accounts: clicks on rows, Down), desk (the pending issues:
a category and two issues clicked). Every box is read for a second and answered with
Return; the trace tells each box, its text and its answer. For each run: the boxes, the
window that has the focus after them, the standard error, whether the program lives, and
for the line and entry what the database holds of the marker typed.

`minute`: a lost-link box (an issue clicked with the server stopped) left up for a minute
while the timers tick (the server down all along, back after 20 s, or the backends ended
meanwhile), then answered.

    tools/ui-trials/lost_link_typeahead.py --out /work/trials-out/lost-links --scenarios line,entry,chart,desk

Writes typeahead-summary.json (or minute-summary.json), per-run screenshots and the trial's
log into OUT.
"""
import argparse
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lost_link_common as c  # noqa: E402
import lost_links as ll  # noqa: E402
import yearend_question as yq  # noqa: E402

ENTRY = "Lançamento no Diário"
LINE = "Lançamento do Diário"
CHART = "Plano de Contas (Estrutura Contabilística)"
# Offsets in the windows' client areas, measured on this layout.
LINE_FIELDS = dict(conta=(189, 144), descricao=(454, 243), referencia=(189, 291), debito=(659, 318),
                   credito=(659, 366), cancelar=(739, 554), ok=(629, 554))
ENTRY_FIELDS = dict(tipo=(581, 86), tipo_geral=(498, 192), novo=(59, 246), obs=(581, 188), gravar=(1176, 99),
                    fechar=(1176, 78))
CHART_ROW = lambda i: (162, int((99 + 16.62 * i) * 1.0819) - 20)  # noqa: E731  row i of the tree
DESK_CATEGORY = lambda i: (448, int((146 + 13.2 * i) * 1.0819) - 20)  # noqa: E731
DESK_ISSUE = lambda i: (475, int((305 + 17 * i) * 1.0819) - 20)  # noqa: E731
TIMERS_TABLE = "tbContactos_Comunicacoes"


class Trial:
    def __init__(self, out):
        self.out = out
        self.state = c.load_state(out)
        self.log = yq.Log(os.path.join(out, "inputs.log"))
        self.x = yq.X(self.state["display"], self.log)
        self.server = c.Server(self.state["pg"], self.log)
        self.stations = {n: c.Station(n, st, self.x, self.log) for n, st in self.state["stations"].items()}
        self.runs = []

    def shot(self, name):
        return self.x.shot(os.path.join(self.out, name + ".png"))

    # -- getting a window ready -----------------------------------------------------------
    def entry_window(self, ws):
        w = ws.topmost(ENTRY)
        if w:
            return w
        ws.activate(ws.main)
        ws.click(ws.main, *c.MENU["Novo Lançamento"], "Novo Lançamento")
        w = yq.wait("the entry window", lambda: ws.topmost(ENTRY), 20)
        time.sleep(1)
        ws.click(w, *ENTRY_FIELDS["tipo"], "Tipo de Diário")
        time.sleep(0.8)
        ws.click(w, *ENTRY_FIELDS["tipo_geral"], "Diário Geral")
        time.sleep(0.8)
        return w

    def line_window(self, ws):
        w = ws.topmost(LINE)
        if w:
            return w
        e = self.entry_window(ws)
        ws.activate(e)
        ws.click(e, *ENTRY_FIELDS["novo"], "Novo (F2)")
        w = yq.wait("the line window", lambda: ws.topmost(LINE), 20)
        time.sleep(1)
        return w

    def wait_busy(self, ws, timeout=12):
        """The program waits on the lock: its timer's read is seen waiting on it."""
        try:
            yq.wait("a read waiting on the lock", lambda: self.server.waiting_on_lock(ws.pid), timeout, 0.2)
            self.log("busy", ws.name, "a read waits on the lock")
            return True
        except TimeoutError:
            self.log("busy", ws.name, "NO read waited on the lock")
            return False

    def wake(self, ws):
        """After a loss the notices' timers read again only once a read the user asked for
        has opened a link to the server: when no notice came for 6 s, the desk's first
        category is clicked, as a user looking at the pending issues would."""
        seen = []
        end = time.monotonic() + 6
        while time.monotonic() < end and not seen:
            seen = [l for l in ws.trace.new() if l.startswith("window\tfrmBrevoNotify")]
            time.sleep(0.3)
        if seen:
            return False
        ws.activate(ws.main)
        ws.click(ws.main, *DESK_CATEGORY(0), "desk: Assuntos por Resolver (the notices are away)")
        time.sleep(1.5)
        c.answer_boxes(ws, quiet_for=1, timeout=20)
        return True

    # -- the losses ----------------------------------------------------------------------------
    def lose(self, ws, how):
        if how == "stop":
            self.server.stop()
        elif how == "restart":
            self.server.restart()
        elif how == "terminate":
            self.server.terminate(ws.pid)
            self.server.unlock()
        elif how == "silence":
            ll.silence(self.state["pg"]["port"])
            self.log("silence", "b")

    def mend(self, how):
        if how == "silence":
            ll.unsilence()
            self.log("silence", "ended")
        if not self.server.up():
            self.server.start()
        self.server.unlock()

    # -- the scenarios' inputs ------------------------------------------------------------------
    def prepare(self, ws, scenario, marker):
        if scenario == "line":
            w = self.line_window(ws)
            ws.activate(w)
            ws.click(w, *LINE_FIELDS["conta"], "Conta")
            self.x.key("ctrl+a", "Conta")
            self.x.type("111", "Conta")
            self.x.key("Return", "Conta")
            time.sleep(0.6)
            self.x.key("ctrl+a", "Sub-conta")
            self.x.type("11100000001", "Sub-conta")
            for what in ("Sub-conta", "Descrição (código)"):
                self.x.key("Return", what)
                time.sleep(0.6)
            self.x.type(marker, "Descrição")
            self.x.key("Return", "Descrição")
            time.sleep(0.4)
            self.x.key("Return", "Referência")
            time.sleep(0.4)
            self.x.type("1,23", "Débito")
            return w
        if scenario == "entry":
            lw = ws.topmost(LINE)
            if lw:
                ws.activate(lw)
                ws.click(lw, *LINE_FIELDS["cancelar"], "Cancelar")
                time.sleep(1)
            w = self.entry_window(ws)
            ws.activate(w)
            return w
        if scenario == "chart":
            w = ws.topmost(CHART)
            if not w:
                ws.activate(ws.main)
                ws.click(ws.main, *c.MENU["Plano de Contas"], "Plano de Contas")
                w = yq.wait("the chart", lambda: ws.topmost(CHART), 20)
                time.sleep(1.5)
            ws.activate(w)
            return w
        if scenario == "desk":
            ws.activate(ws.main)
            return ws.main

    def typeahead(self, ws, scenario, w, marker, n):
        if scenario == "line":
            self.x.key("Return", "Débito (typed ahead)", quick=True)
            for f in ("descricao", "referencia", "credito"):
                ws.click(w, *LINE_FIELDS[f], f + " (typed ahead)")
                time.sleep(0.15)
        elif scenario == "entry":
            ws.click(w, *ENTRY_FIELDS["obs"], "Obs (typed ahead)")
            self.x.key("ctrl+a", "Obs", quick=True)
            self.x.type(marker, "Obs (typed ahead)")
            ws.click(w, *ENTRY_FIELDS["gravar"], "Gravar (typed ahead)")
            time.sleep(0.15)
            ws.click(w, *ENTRY_FIELDS["novo"], "Novo (F2) (typed ahead)")
        elif scenario == "chart":
            rows = [3 + (n % 5), 7 + (n % 4), 12]
            for r in rows:
                ws.click(w, *CHART_ROW(r), "chart row %d (typed ahead)" % r)
                time.sleep(0.15)
            self.x.key("Down", "chart (typed ahead)", quick=True)
            self.x.key("Down", "chart (typed ahead)", quick=True)
        elif scenario == "desk":
            ws.click(w, *DESK_CATEGORY(1 + n % 2), "desk category (typed ahead)")
            time.sleep(0.15)
            ws.click(w, *DESK_ISSUE(0), "desk issue 1 (typed ahead)")
            time.sleep(0.15)
            ws.click(w, *DESK_ISSUE(1), "desk issue 2 (typed ahead)")

    def stored(self, scenario, marker):
        if scenario == "line":
            return int(self.server.sql("SELECT count(*) FROM tbZUR_Vazideviriv_Details WHERE descrit = '%s'"
                                       % marker).strip() or -1)
        if scenario == "entry":
            return int(self.server.sql("SELECT count(*) FROM tbZUR_Vazideviriv WHERE obs = '%s'" % marker).strip()
                       or -1)
        return None

    def one(self, name, scenario, how, n):
        def act(ws, run, marker):
            w = self.prepare(ws, scenario, marker)
            time.sleep(0.5)
            self.server.lock(TIMERS_TABLE)
            run["busy"] = self.wait_busy(ws)
            self.typeahead(ws, scenario, w, marker, n)
            time.sleep(0.5)
            self.lose(ws, how)

        def held(ws, run, marker):
            run["stored"] = self.stored(scenario, marker)

        return self.lost_run(name, scenario, how, n, "T", act, held)

    def lost_run(self, name, scenario, how, n, letter, act, held, before_mend=None):
        """One run of `scenario` on workstation `name` with the link lost as `how` says.
        `act(ws, run, marker)` does the user's part and loses the link; the boxes are then
        answered as they come (with the server stopped it is started again only after
        them), the focus noted, `before_mend(ws, run)` run, the link mended and any later
        box answered; `held(ws, run, marker)` records what the database holds. The run's
        marker (`letter` first) is unique to it: one typed in an earlier trial is never
        counted again."""
        ws = self.stations[name]
        tag = "%s-%s-%s-%02d" % (scenario, name, how, n)
        marker = "%s%s%s%02d%s%s" % (letter, scenario[0].upper(), name, n, how[:2], os.urandom(2).hex())
        run = dict(run=tag, station=name, scenario=scenario, loss=how, marker=marker, error=None,
                   boxes_answered=[])
        self.log("run", tag)
        ws.trace.new()
        ws.new_stderr()

        def shot_of_box(box, title):
            self.shot(tag + "-box-%d" % len(run["boxes_answered"]))
            run["boxes_answered"].append(title)

        try:
            if not self.server.up():
                self.server.start()
            run["woken"] = self.wake(ws)
            act(ws, run, marker)
            # A silent link is given up by its socket's probes (some 40 s for a read
            # already sent), then the open that follows waits its timeout.
            lines, _ = c.answer_boxes(ws, quiet_for=6 if how != "silence" else 90, timeout=150,
                                      on_box=shot_of_box)
            time.sleep(0.5)
            run["focus_after"] = ws.focus_name()[1]
            self.shot(tag + "-after")
            if before_mend:
                before_mend(ws, run)
            self.mend(how)
            time.sleep(2)
            lines += ws.trace.new()
            more, run["late_boxes"] = c.answer_boxes(ws, quiet_for=3, timeout=30)
            lines += more
            a, shown = c.boxes_in(lines)
            run["boxes"] = [dict(title=t[0], text=t[1], answer=t[2] if len(t) > 2 else None,
                                 how=t[3] if len(t) > 3 else None) for t in a]
            run["boxes_shown"] = len(shown)
            held(ws, run, marker)
        except Exception as e:  # noqa: BLE001 - told in the run
            run["error"] = "%s: %s" % (type(e).__name__, e)
            self.log("error", run["error"])
            self.shot(tag + "-error")
            try:
                self.mend(how)
            except Exception:  # noqa: BLE001
                pass
            c.answer_boxes(ws, quiet_for=2, timeout=20)
        run["stderr"] = ws.new_stderr()
        run["exceptions"] = c.exceptions_in(run["stderr"])
        run["alive"] = ws.alive()
        run["trace"] = ws.trace.new()
        self.runs.append(run)
        print(json.dumps({k: v for k, v in run.items() if k != "trace"}, ensure_ascii=False), flush=True)
        return run

    def minute(self, name, how, n):
        """A lost-link box left up for a minute while the timers tick."""
        ws = self.stations[name]
        tag = "minute-%s-%s-%02d" % (name, how, n)
        run = dict(run=tag, station=name, loss=how, error=None)
        self.log("run", tag)
        ws.trace.new()
        ws.new_stderr()
        try:
            self.prepare(ws, "desk", "")
            ws.click(ws.main, *DESK_CATEGORY(0), "desk: Assuntos por Resolver (the list read)")
            time.sleep(2)
            c.answer_boxes(ws, quiet_for=1, timeout=20)
            ws.trace.new()
            if how == "silence":
                ll.silence(self.state["pg"]["port"])
            else:
                self.server.stop()
            ws.click(ws.main, *DESK_ISSUE(n % 2), "an issue")
            box = yq.wait("the box", lambda: ws.boxes(), 90)[0]
            t0 = time.monotonic()
            self.shot(tag + "-box")
            texts = []
            while time.monotonic() - t0 < 60:
                el = time.monotonic() - t0
                if how == "back" and el > 20 and not self.server.up():
                    self.server.start()
                if how == "terminate" and el > 20 and not self.server.up():
                    self.server.start()
                    time.sleep(3)
                    self.server.terminate(ws.pid)
                lines = ws.trace.new()
                texts += lines
                time.sleep(1)
            run["boxes_during_minute"] = [(b[1], b[3]["w"]) for b in ws.boxes()]
            run["trace_during_minute"] = texts
            self.shot(tag + "-after-minute")
            lines, answered = c.answer_boxes(ws, quiet_for=5, timeout=60)
            run["focus_after"] = ws.focus_name()[1]
            self.mend("silence" if how == "silence" else "stop")
            time.sleep(2)
            ws.click(ws.main, *DESK_ISSUE((n + 1) % 2), "the other issue, after")
            more, answered2 = c.answer_boxes(ws, quiet_for=4, timeout=60)
            a, shown = c.boxes_in(texts + lines + more)
            run["boxes"] = [dict(title=t[0], text=t[1], answer=t[2] if len(t) > 2 else None,
                                 how=t[3] if len(t) > 3 else None) for t in a]
            run["boxes_after_mend"] = answered2
            self.shot(tag + "-end")
        except Exception as e:  # noqa: BLE001
            run["error"] = "%s: %s" % (type(e).__name__, e)
            self.log("error", run["error"])
            self.mend("silence")
            c.answer_boxes(ws, quiet_for=2, timeout=20)
        run["stderr"] = ws.new_stderr()
        run["exceptions"] = c.exceptions_in(run["stderr"])
        run["alive"] = ws.alive()
        self.runs.append(run)
        print(json.dumps({k: v for k, v in run.items() if k != "trace_during_minute"}, ensure_ascii=False), flush=True)


def notices_back(t, name, how, n, limit=300):
    """How long the notices stay away after a lost link the user was told of: the server
    lost (stopped and started again, or the backends ended), an issue clicked (its box
    answered, when one comes), the server back, the other issue clicked (it reads); then
    the seconds until the next notice is shown (the trace's frmBrevoNotify) and until a
    timer's read reaches the server (pg_stat_activity)."""
    ws = t.stations[name]
    run = dict(run="notices-%s-%s-%02d" % (name, how, n), station=name, loss=how)
    t.log("run", run["run"])
    t.prepare(ws, "desk", "")
    ws.click(ws.main, *DESK_CATEGORY(0), "desk: Assuntos por Resolver (the list read)")
    time.sleep(2)
    c.answer_boxes(ws, quiet_for=1, timeout=20)
    ws.trace.new()
    before = time.monotonic()
    seen = []
    while time.monotonic() - before < 12:
        seen += [l for l in ws.trace.new() if l.startswith("window\tfrmBrevoNotify")]
        time.sleep(0.5)
    run["notices_in_12s_before"] = len(seen)
    if how == "stop":
        t.server.stop()
    else:
        t.server.terminate(ws.pid)
    ws.click(ws.main, *DESK_ISSUE(n % 2), "an issue")
    lines, answered = c.answer_boxes(ws, quiet_for=4, timeout=60)
    run["boxes"] = [b[1] for b in c.boxes_in(lines)[0]]
    if not t.server.up():
        t.server.start()
    ws.click(ws.main, *DESK_ISSUE((n + 1) % 2), "the other issue, the server back")
    lines, answered = c.answer_boxes(ws, quiet_for=3, timeout=30)
    run["boxes_after"] = [b[1] for b in c.boxes_in(lines)[0]]
    back = time.monotonic()
    run["notice_after_s"] = run["timer_read_after_s"] = None
    while time.monotonic() - back < limit and (run["notice_after_s"] is None or run["timer_read_after_s"] is None):
        if run["notice_after_s"] is None and any(l.startswith("window\tfrmBrevoNotify") for l in ws.trace.new()):
            run["notice_after_s"] = round(time.monotonic() - back, 1)
        if run["timer_read_after_s"] is None:
            q = t.server.sql("SELECT count(*) FROM pg_stat_activity WHERE query LIKE '%%tbContactos_Comunicacoes%%' "
                             "AND query NOT LIKE '%%pg_stat_activity%%' AND client_port IN (%s)"
                             % (",".join(map(str, t.server.ports_of(ws.pid))) or "0"))
            if q.strip() not in ("", "0"):
                run["timer_read_after_s"] = round(time.monotonic() - back, 1)
        time.sleep(0.5)
    run["stderr"] = ws.new_stderr()
    run["alive"] = ws.alive()
    t.runs.append(run)
    print(json.dumps(run, ensure_ascii=False), flush=True)


def one_box(t, name, runs=3):
    """Quicker than a box: with the server stopped, a row of the chart clicked, Down, Down
    and another row clicked at once; the boxes counted. Then one more row clicked after
    the box was answered (an action of its own)."""
    ws = t.stations[name]
    for n in range(runs):
        w = t.prepare(ws, "chart", "")
        time.sleep(1)
        ws.trace.new()
        t.server.stop()
        ws.click(w, *CHART_ROW(3 + n), "row")
        t.x.key("Down", "Down", quick=True)
        t.x.key("Down", "Down", quick=True)
        ws.click(w, *CHART_ROW(9 + n), "row")
        lines, _ = c.answer_boxes(ws, quiet_for=3, timeout=40)
        t.shot("onebox-%d-after-first" % n)
        ws.click(w, *CHART_ROW(14), "row, after the box")
        more, _ = c.answer_boxes(ws, quiet_for=3, timeout=40)
        t.server.start()
        run = dict(run="onebox-%s-%d" % (name, n), four_actions_boxes=[x[1] for x in c.boxes_in(lines)[0]],
                   dropped=[l for l in lines if l.startswith("key dropped")],
                   after_box_action_boxes=[x[1] for x in c.boxes_in(more)[0]], focus=ws.focus_name()[1],
                   stderr=ws.new_stderr())
        t.runs.append(run)
        print(json.dumps(run, ensure_ascii=False), flush=True)
        time.sleep(2)


def summary(out, files):
    """The runs of the given summary files, counted by scenario and loss."""
    table = {}
    for path in files:
        with open(path, encoding="utf-8") as f:
            for r in json.load(f):
                if "scenario" not in r:
                    continue
                key = "%s %s %s" % (r["station"], r["scenario"], r["loss"])
                t = table.setdefault(key, dict(runs=0, busy=0, errors=0, boxes={}, stored_against_box=[],
                                               unsaved_without_box=[], focus_after={}, exceptions=0,
                                               not_alive=0, stderr=[]))
                t["runs"] += 1
                t["busy"] += 1 if r.get("busy") else 0
                t["errors"] += 1 if r.get("error") else 0
                for b in r.get("boxes", []):
                    t["boxes"][b["text"]] = t["boxes"].get(b["text"], 0) + 1
                f_ = r.get("focus_after")
                t["focus_after"][f_] = t["focus_after"].get(f_, 0) + 1
                texts = " ".join(b["text"] for b in r.get("boxes", []))
                if r.get("stored") and "não foi gravad" in texts:
                    t["stored_against_box"].append(r["run"])
                if r.get("stored") == 0 and "não foi gravad" not in texts and not r.get("error"):
                    t["unsaved_without_box"].append(r["run"])
                t["exceptions"] += len(r.get("exceptions", []))
                t["not_alive"] += 0 if r.get("alive") else 1
                if r.get("stderr"):
                    t["stderr"].append(r["stderr"])
    return table


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("what", choices=["typeahead", "minute", "notices", "onebox", "summary"])
    ap.add_argument("files", nargs="*", help="summary: the runs' summary files")
    ap.add_argument("--out", required=True)
    ap.add_argument("--scenarios", default="line,entry,chart,desk")
    ap.add_argument("--losses", default="stop,restart,terminate,stop")
    ap.add_argument("--station", default="a")
    ap.add_argument("--runs", type=int, default=1, help="rounds of the losses")
    args = ap.parse_args()
    if args.what == "summary":
        print(json.dumps(summary(args.out, args.files), ensure_ascii=False, indent=1))
        return
    t = Trial(args.out)
    try:
        if args.what == "typeahead":
            for sc in args.scenarios.split(","):
                for r in range(args.runs):
                    for i, how in enumerate(args.losses.split(",")):
                        t.one(args.station, sc, how, r * 10 + i)
        elif args.what == "onebox":
            one_box(t, args.station)
        elif args.what == "minute":
            for i, how in enumerate(args.losses.split(",")):
                t.minute(args.station, how, i)
        else:
            for i, how in enumerate(args.losses.split(",")):
                notices_back(t, args.station, how, i)
    finally:
        ll.unsilence()
        if not t.server.up():
            t.server.start()
        t.server.unlock()
        path = os.path.join(args.out, "%s-%s-%s-summary.json" % (args.what, args.station, int(time.time())))
        with open(path, "w", encoding="utf-8") as f:
            json.dump(t.runs, f, ensure_ascii=False, indent=1)
        print("written", path)


if __name__ == "__main__":
    main()
