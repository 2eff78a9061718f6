#!/usr/bin/env python3
"""A box that takes the focus while the program moves it, and the lists a search could not
read, tried as a user would on the workstations of `lost_links.py up --out OUT`.

Scenarios (each run: the link lost as --losses says, the boxes read for a second and
answered with Return, counted from the UI trace):

- click: the line window, "AB" typed in the description's code, a click on "Débito", a
  click back into the code; the link lost; one click on "Referência".
- ahead: the same code and an amount, no account; the program made busy (a timer's read
  waiting on a lock, as lost_link_typeahead.py makes it), then typed ahead: Return in
  "Débito", a click into the code and one on "Referência"; then the link lost.
- docno: the entry window, a number typed in "Doc. Interno" (its loss of the focus looks
  the number up); the link lost; a click on "Obs".
- subs: the chart of accounts, a row chosen, "Ver Vuvudedez" clicked with the link lost.
- procurar: the line window, "Procurar" beside "Sub-conta" clicked with the link lost.
- repair: the year-end repair window (Integração), its receipt button clicked with the
  link lost.

Losses: stop (the server stopped, started again after the boxes), terminate (the
workstation's backends ended), silence (workstation b's packets dropped), limit (the
database's CONNECTION LIMIT at 0, so that no new link is taken; set back afterwards),
none (the link kept: the list is read, no box).

For each run: the boxes and their texts, the window that has the focus after them,
whether a list window showed as read, what the database holds of the run's marker, the
standard error, and whether the program lives.

    tools/ui-trials/lost_link_focus.py --out /work/trials-out/lost-links --scenarios click,ahead --station a

Writes focus-<station>-<time>-summary.json and screenshots into OUT.
"""
import argparse
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lost_link_common as c  # noqa: E402
import lost_link_typeahead as ta  # noqa: E402
import lost_links as ll  # noqa: E402
import yearend_question as yq  # noqa: E402

# Offsets in the line window's client area, measured on this layout.
CODE = (190, 242)
SUB_FIND = (705, 191)
LIST_TITLES = ("Pesquisa de Vuvudedez", "Pesquisa de Recibos")


class Trial(ta.Trial):
    def lose(self, ws, how):
        if how == "none":
            return
        if how == "limit":
            self.server.sql("ALTER DATABASE seguros_brevo CONNECTION LIMIT 0", check=True)
            self.log("limit", "CONNECTION LIMIT 0")
            return
        super().lose(ws, how)

    def mend(self, how):
        if how == "none":
            return
        if how == "limit":
            self.server.sql("ALTER DATABASE seguros_brevo CONNECTION LIMIT -1", check=True)
            self.log("limit", "CONNECTION LIMIT -1")
        super().mend(how)

    def line(self, ws, marker, back_into_code):
        w = self.line_window(ws)
        ws.activate(w)
        ws.click(w, *ta.LINE_FIELDS["referencia"], "Referência")
        self.x.key("ctrl+a", "Referência")
        self.x.type(marker, "Referência")
        ws.click(w, *CODE, "Descrição (código)")
        self.x.key("ctrl+a", "Descrição (código)")
        self.x.type("AB", "Descrição (código)")
        ws.click(w, *ta.LINE_FIELDS["debito"], "Débito")
        time.sleep(0.6)
        self.x.key("ctrl+a", "Débito")
        self.x.type("1,23", "Débito")
        if back_into_code:
            ws.click(w, *CODE, "Descrição (código), back")
            time.sleep(0.4)
        return w

    def list_windows(self, ws):
        return [w for w in ws.windows() if w[1] in LIST_TITLES]

    def run(self, name, scenario, how, n):
        lists_before = 0

        def act(ws, run, marker):
            nonlocal lists_before
            lists_before = len(self.list_windows(ws))
            if scenario == "click":
                w = self.line(ws, marker, True)
                self.lose(ws, how)
                ws.click(w, *ta.LINE_FIELDS["referencia"], "Referência, the link lost")
            elif scenario == "ahead":
                w = self.line(ws, marker, False)
                time.sleep(0.5)
                self.server.lock(ta.TIMERS_TABLE)
                run["busy"] = self.wait_busy(ws)
                self.x.key("Return", "Débito (typed ahead)", quick=True)
                ws.click(w, *CODE, "Descrição (código) (typed ahead)")
                time.sleep(0.15)
                ws.click(w, *ta.LINE_FIELDS["referencia"], "Referência (typed ahead)")
                time.sleep(0.5)
                self.lose(ws, how)
            elif scenario == "docno":
                line = ws.topmost(ta.LINE)
                if line:  # it lies over the entry window's fields: closed as a user closes it
                    ws.activate(line)
                    ws.click(line, *ta.LINE_FIELDS["cancelar"], "Cancelar (the line window)")
                    time.sleep(1)
                    c.answer_boxes(ws, quiet_for=2, timeout=20)
                w = self.entry_window(ws)
                ws.activate(w)
                ws.click(w, *DOCNO, "Doc. Interno")
                self.x.key("ctrl+a", "Doc. Interno")
                self.x.type(marker[:12], "Doc. Interno")
                self.lose(ws, how)
                ws.click(w, *ta.ENTRY_FIELDS["obs"], "Obs, the link lost")
            elif scenario == "procurar":
                w = self.line_window(ws)
                ws.activate(w)
                self.lose(ws, how)
                ws.click(w, *SUB_FIND, "Procurar beside Sub-conta, the link lost")
            elif scenario == "subs":
                w = self.chart(ws)
                self.lose(ws, how)
                self.see_subaccounts(ws, w)
            elif scenario == "repair":
                w = self.repair(ws)
                self.lose(ws, how)
                self.repair_click(ws, w)

        def close_lists(ws, run):
            run["lists_shown"] = [x[1] for x in self.list_windows(ws)][lists_before:]
            # Closed as a user closes them (the window manager asks the window to close): a
            # window destroyed under the program would leave a modal one's wait running.
            for lw in self.list_windows(ws)[lists_before:]:
                for key in ("Escape", "alt+F4"):
                    if self.x.gone(lw[0]) or not self.x.geometry(lw[0])["viewable"]:
                        break
                    ws.activate(lw[0])
                    self.x.key(key, "close " + lw[1])
                    time.sleep(0.8)

        def held(ws, run, marker):
            run["stored"] = int(self.server.sql(
                "SELECT count(*) FROM tbZUR_Vazideviriv_Details WHERE ref = '%s'" % marker).strip() or -1)
            run["log_lines"] = self.error_log_lines(ws)

        return self.lost_run(name, scenario, how, n, "F", act, held, before_mend=close_lists)

    def error_log_lines(self, ws):
        """The error log's lines written since the last look."""
        path = os.path.join(ws.dir, "errors.log")
        for root, _, files in os.walk(ws.dir):
            for f in files:
                if f.lower() in ("errorlog.txt", "errors.log", "error.log"):
                    path = os.path.join(root, f)
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                data = f.read().splitlines()
        except FileNotFoundError:
            return []
        seen = getattr(self, "_log_seen", {}).get(path, 0)
        self._log_seen = dict(getattr(self, "_log_seen", {}), **{path: len(data)})
        return data[seen:]

    # -- the windows of the search scenarios; their offsets are set where they are measured --
    def chart(self, ws):
        w = ws.topmost(ta.CHART)
        if not w:
            ws.activate(ws.main)
            ws.click(ws.main, *c.MENU["Plano de Contas"], "Plano de Contas")
            w = yq.wait("the chart", lambda: ws.topmost(ta.CHART), 20)
            time.sleep(1.5)
        ws.activate(w)
        ws.click(w, *ta.CHART_ROW(5), "a row of the chart")
        time.sleep(1)
        return w

    def see_subaccounts(self, ws, w):
        """The row's menu (a right click), then its "Ver Vuvudedez"."""
        row = ta.CHART_ROW(5)
        g = self.x.geometry(w)
        self.x.run("xdotool", "mousemove", str(g["x"] + row[0]), str(g["y"] + row[1]))
        self.log("right click", "a row of the chart")
        self.x.run("xdotool", "click", "3")
        time.sleep(0.8)
        ws.click(w, row[0] + CHART_MENU_SUBS[0], row[1] + CHART_MENU_SUBS[1], "Ver Vuvudedez, the link lost")

    def repair(self, ws):
        """The repair tool, reached by a double click on the system's name and its access
        code, a type of movement chosen."""
        w = ws.topmost(REPAIR)
        if not w:
            ws.activate(ws.main)
            g = self.x.geometry(ws.main)
            self.x.run("xdotool", "mousemove", str(g["x"] + SYSTEM_NAME[0]), str(g["y"] + SYSTEM_NAME[1]))
            self.log("double click", "the system's name")
            self.x.run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
            yq.wait("the access code's box", lambda: ws.boxes(), 10)
            time.sleep(0.8)
            self.x.type(REPAIR_CODE, "the access code", secret=True)
            self.x.key("Return", "the access code")
            w = yq.wait("the repair window", lambda: ws.topmost(REPAIR), 20)
            time.sleep(1)
        ws.activate(w)
        ws.click(w, *REPAIR_TYPE, "Tipo de Movimento")
        time.sleep(0.6)
        self.x.key("Home", "Tipo de Movimento: the first")
        self.x.key("Return", "Tipo de Movimento: the first")
        time.sleep(0.6)
        return w

    def repair_click(self, ws, w):
        ws.click(w, *REPAIR_RECEIPT, "Recibo, the link lost")


# Measured on this layout: the chart row's menu item "Ver Vuvudedez" from the right click;
# the entry window's "Doc. Interno";
# the main window's system name; the repair tool's type of movement and "Recibo".
CHART_MENU_SUBS = (72, 124)
DOCNO = (940, 86)
SYSTEM_NAME = (697, 30)
REPAIR = "Reparação de Revuzavovev Automáticos"
REPAIR_CODE = "mirtolavequinor"
REPAIR_TYPE = (334, 24)
REPAIR_RECEIPT = (200, 52)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", required=True)
    ap.add_argument("--scenarios", default="click,ahead")
    ap.add_argument("--losses", default="stop,terminate")
    ap.add_argument("--station", default="a")
    ap.add_argument("--runs", type=int, default=1)
    args = ap.parse_args()
    t = Trial(args.out)
    try:
        for sc in args.scenarios.split(","):
            for r in range(args.runs):
                for i, how in enumerate(args.losses.split(",")):
                    t.run(args.station, sc, how, r * 10 + i)
    finally:
        ll.unsilence()
        if not t.server.up():
            t.server.start()
        t.server.sql("ALTER DATABASE seguros_brevo CONNECTION LIMIT -1")
        t.server.unlock()
        path = os.path.join(args.out, "focus-%s-%s-summary.json" % (args.station, int(time.time())))
        with open(path, "w", encoding="utf-8") as f:
            json.dump(t.runs, f, ensure_ascii=False, indent=1)
        print("written", path)


if __name__ == "__main__":
    main()
