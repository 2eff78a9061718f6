#!/usr/bin/env python3
"""Random keys, clicks and menu entries on two workstations while their links are lost.

Attaches to the state of `lost_links.py up --out OUT` and, for --minutes, types random
keys, clicks at random in the programs' windows (the box or window on top first), double
clicks, and opens random menu entries, one input every 0.2-1.2 s; every 15-50 s it ends the
program's backends (all of one workstation's, or some), restarts the server, stops it for a
few seconds, or makes workstation b's link silent for a while. Each program (Tarvel) runs
under gdb, attached (`gdb -p`), which writes a back-trace of every thread when it stops on
a signal. A program that ends is started again and logged in. Every input and disruption is
logged with its time (inputs.log); each trace line is stamped with the time it was read
(timeline-<station>.txt); the standard error of each program is kept (run.log, copied).

    tools/ui-trials/lost_link_chaos.py --out /work/trials-out/chaos --minutes 20

Prints the counts and writes chaos-summary.json into OUT. Ends only the processes it
started (gdb, the programs it started again), by their ids.
"""
import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lost_link_common as c  # noqa: E402
import lost_links as ll  # noqa: E402
import yearend_question as yq  # noqa: E402

KEYS = ["Return", "Return", "Escape", "Tab", "shift+Tab", "F1", "F2", "Down", "Up", "Left", "Right", "space",
        "1", "2", "5", "9", "0", "comma", "a", "x", "BackSpace", "Delete", "Next", "Prior", "Home", "End"]
TEXTS = ["12,5", "111", "278", "Teste", "100", "2026"]


class Chaos:
    def __init__(self, args):
        self.out = args.out
        self.state = c.load_state(args.out)
        self.log = yq.Log(os.path.join(args.out, "inputs.log"))
        self.x = yq.X(self.state["display"], self.log)
        self.server = c.Server(self.state["pg"], self.log)
        self.stations = {n: c.Station(n, st, self.x, self.log) for n, st in self.state["stations"].items()}
        self.timeline = {n: open(os.path.join(args.out, "timeline-%s.txt" % n), "a", encoding="utf-8")
                         for n in self.stations}
        self.gdbs = {}
        self.procs = yq.Processes()
        self.rng = random.Random(args.seed)
        self.counts = dict(inputs=0, keys=0, clicks=0, menus=0, disruptions={}, program_ended=0, restarts=0)
        self.stderr = {n: "" for n in self.stations}
        self.events = {n: [] for n in self.stations}  # (time, kind, detail)
        self.shots = 0
        self.mix = args.mix
        self.menu_share = args.menus

    # -- gdb -------------------------------------------------------------------------------
    def attach(self, name):
        ws = self.stations[name]
        n = len([k for k in self.gdbs if k[0] == name])
        path = os.path.join(self.out, "gdb-%s-%d.log" % (name, n))
        f = open(path, "w")
        p = self.procs.start(["gdb", "-p", str(ws.pid), "-batch", "-nx",
                              "-ex", "set pagination off", "-ex", "set confirm off",
                              "-ex", "handle SIGPIPE nostop noprint pass",
                              "-ex", "handle SIGUSR1 nostop noprint pass", "-ex", "handle SIGUSR2 nostop noprint pass",
                              "-ex", "continue", "-ex", "echo \\n=== the program stopped ===\\n",
                              "-ex", "info program", "-ex", "thread apply all bt"],
                             stdout=f, stderr=subprocess.STDOUT)
        self.gdbs[(name, n)] = (p, path, ws.pid)
        self.log("gdb", name, "attached to %d" % ws.pid, path)
        time.sleep(2)

    # -- the trace ---------------------------------------------------------------------------
    def poll(self):
        for n, ws in self.stations.items():
            t = time.time()
            for line in ws.trace.new():
                self.timeline[n].write("%.3f\t%s\n" % (t, line))
                if line.startswith("box shown\t"):
                    self.events[n].append((t, "box shown", line))
                elif line.startswith("box\t"):
                    self.events[n].append((t, "box", line))
            self.timeline[n].flush()
            err = ws.new_stderr()
            if err:
                self.stderr[n] += err
                self.timeline[n].write("%.3f\tSTDERR\t%s\n" % (t, err.replace("\n", "\\n")))

    # -- inputs ------------------------------------------------------------------------------
    def note_input(self, name, what):
        self.counts["inputs"] += 1
        self.events[name].append((time.time(), "input", what))

    def one_input(self, name=None):
        name = name or ("a" if self.rng.random() < 0.7 else "b")
        ws = self.stations[name]
        if not ws.alive():
            return
        wins = [w for w in ws.windows() if not c.is_notice(w)]
        if not wins:
            return
        boxes = [w for w in wins if w[2] and w[3]["h"] < 400]
        r = self.rng.random()
        if len([w for w in wins if not w[2]]) > 6 and not boxes:
            w = max((w for w in wins if w[0] != ws.main and not w[2]), key=lambda w: w[0], default=None)
            if w:
                ws.activate(w[0])
                self.x.key("alt+F4", "close the newest window (%s)" % w[1], quick=True)
                self.note_input(name, "alt+F4 " + w[1])
                return
        target = boxes[-1] if boxes else (max(wins, key=lambda w: w[0]) if self.rng.random() < 0.7
                                          else self.rng.choice(wins))
        w, title, owner, g = target
        if r < self.menu_share and not boxes:
            item = self.rng.choice(list(c.MENU))
            ws.activate(ws.main)
            ws.click(ws.main, *c.MENU[item], "menu " + item)
            self.counts["menus"] += 1
            self.note_input(name, "menu " + item)
            return
        try:
            ws.activate(w)
        except Exception:  # noqa: BLE001 - a window gone meanwhile
            return
        if r < 0.5:
            k = self.rng.choice(KEYS)
            self.x.key(k, "random key, station %s, window %s" % (name, title), quick=True)
            self.counts["keys"] += 1
            self.note_input(name, "key %s in %s" % (k, title))
        elif r < 0.58:
            t = self.rng.choice(TEXTS)
            self.x.type(t, "random text, station %s, window %s" % (name, title))
            self.counts["keys"] += 1
            self.note_input(name, "text %s in %s" % (t, title))
        else:
            dx, dy = self.rng.randrange(5, max(6, g["w"] - 5)), self.rng.randrange(5, max(6, g["h"] - 5))
            double = r > 0.9
            if double:
                self.x.run("xdotool", "mousemove", str(g["x"] + dx), str(g["y"] + dy))
                self.log("double click", "station %s, window %s" % (name, title), "%d,%d" % (dx, dy))
                self.x.run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
            else:
                ws.click(w, dx, dy, "random click, station %s, window %s" % (name, title))
            self.counts["clicks"] += 1
            self.note_input(name, "%s %d,%d in %s" % ("double click" if double else "click", dx, dy, title))

    # -- disruptions ----------------------------------------------------------------------------
    def disrupt(self):
        r = self.rng.random()
        name = "a" if self.rng.random() < 0.6 else "b"
        ws = self.stations[name]
        if self.mix == "burst":
            # More outages that a user's next actions meet.
            r = self.rng.choice([0.1, 0.1, 0.45, 0.6, 0.6, 0.8, 0.8, 0.8, 0.95])
            if r >= 0.93:
                name, ws = "b", self.stations["b"]
        if r < 0.4:
            kind = "terminate all of " + name
            self.server.terminate(ws.pid)
        elif r < 0.55:
            kind = "terminate some of " + name
            self.server.terminate(ws.pid, lambda bs: [b for b in bs if self.rng.random() < 0.5])
        elif r < 0.75:
            kind = "server restart"
            self.server.restart()
        elif r < 0.93:
            kind = "server stopped a while"
            self.server.stop()
            self.later.append((time.monotonic() + self.rng.uniform(3, 15), "start"))
        else:
            kind = "silence b"
            ll.silence(self.state["pg"]["port"])
            self.log("silence", "b")
            self.later.append((time.monotonic() + self.rng.uniform(35, 70), "unsilence"))
        self.counts["disruptions"][kind.split(" of ")[0]] = self.counts["disruptions"].get(kind.split(" of ")[0], 0) + 1
        for n in self.stations:
            self.events[n].append((time.time(), "disruption", kind))
        if self.mix == "burst":
            # The user goes on at once: menu entries and clicks, quickly.
            for _ in range(self.rng.randrange(3, 7)):
                try:
                    self.one_input(name)
                except Exception as e:  # noqa: BLE001
                    self.log("input failed", repr(e))
                time.sleep(self.rng.uniform(0.1, 0.4))

    def run_later(self):
        now = time.monotonic()
        for item in [i for i in self.later if i[0] <= now]:
            self.later.remove(item)
            if item[1] == "start":
                self.server.start()
            else:
                ll.unsilence()
                self.log("silence", "ended")
            for n in self.stations:
                self.events[n].append((time.time(), "disruption", item[1]))

    # -- a program that ended ---------------------------------------------------------------------
    def restart_program(self, name):
        ws = self.stations[name]
        self.counts["program_ended"] += 1
        self.log("the program ended", name, ws.pid)
        self.events[name].append((time.time(), "program ended", str(ws.pid)))
        st = self.state["stations"][name]
        station = ll.Station(name, self.state["work"], self.state["bin"], self.x, self.procs, self.log)
        if not self.server.up():
            self.server.start()
        station.start()
        station.login(st["user"], self.state["pg"]["users"][name])
        ws.pid, ws.main = station.pid, station.main
        self.counts["restarts"] += 1
        self.attach(name)

    def shot(self, what):
        if self.shots < 60:
            self.shots += 1
            self.x.shot(os.path.join(self.out, "shot-%02d-%s.png" % (self.shots, what)))

    def main(self, minutes):
        self.later = []
        for n in self.stations:
            self.attach(n)
        end = time.monotonic() + minutes * 60
        next_disruption = time.monotonic() + self.rng.uniform(10, 35)
        next_shot = time.monotonic() + 60
        while time.monotonic() < end:
            self.run_later()
            if time.monotonic() >= next_disruption and not self.later:
                self.disrupt()
                next_disruption = time.monotonic() + self.rng.uniform(10, 35)
            try:
                self.one_input()
            except Exception as e:  # noqa: BLE001 - a window that went meanwhile
                self.log("input failed", repr(e))
            time.sleep(self.rng.uniform(0.2, 1.2))
            self.poll()
            if time.monotonic() >= next_shot:
                self.shot("minute")
                next_shot = time.monotonic() + 60
            for n, ws in self.stations.items():
                if not ws.alive():
                    self.poll()
                    self.shot("ended-" + n)
                    time.sleep(3)
                    self.restart_program(n)
        for item in self.later:
            if item[1] == "start":
                self.server.start()
            else:
                ll.unsilence()
        self.later = []
        time.sleep(3)
        self.poll()


def summarise(ch):
    summary = dict(counts=ch.counts, stations={})
    for n, evs in ch.events.items():
        shown = [e for e in evs if e[1] == "box shown"]
        texts = {}
        for e in shown:
            f = e[2].split("\t")
            key = f[1] + " | " + f[2]
            texts[key] = texts.get(key, 0) + 1
        # A lost-link box whose action had already told its loss: another lost-link box shown
        # after it with no input of the script in between but the one that answered it.
        suspects = []
        last_box, inputs_since = None, 0
        for e in evs:
            if e[1] == "input":
                inputs_since += 1
            elif e[1] == "box shown" and c.LOST in e[2]:
                if last_box is not None and inputs_since <= 1:
                    suspects.append(dict(first=last_box[2], second=e[2], at=e[0], inputs_between=inputs_since))
                last_box, inputs_since = e, 0
        summary["stations"][n] = dict(boxes_shown=len(shown),
                                      lost_link_boxes=sum(1 for e in shown if c.LOST in e[2]),
                                      box_texts=texts, second_box_suspects=suspects,
                                      exception_warnings=c.exceptions_in(ch.stderr[n]),
                                      stderr_lines=len(ch.stderr[n].splitlines()))
    crashes = []
    for (n, k), (p, path, pid) in ch.gdbs.items():
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if "received signal" in text:
            crashes.append(dict(station=n, pid=pid, gdb_log=path,
                                signal=[l for l in text.splitlines() if "received signal" in l]))
    summary["crashes"] = crashes
    return summary


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", required=True)
    ap.add_argument("--minutes", type=float, default=20)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--menus", type=float, default=0.15, help="the share of inputs that are menu entries")
    ap.add_argument("--mix", choices=["plain", "burst"], default="plain",
                    help="burst: mostly outages, each followed at once by a burst of the user's inputs")
    args = ap.parse_args()
    ch = Chaos(args)
    try:
        ch.main(args.minutes)
    finally:
        ll.unsilence()
        if not ch.server.up():
            ch.server.start()
        summary = summarise(ch)
        for n, ws in ch.stations.items():
            with open(os.path.join(args.out, "stderr-%s.txt" % n), "w", encoding="utf-8") as f:
                f.write(ch.stderr[n])
            if os.path.exists(os.path.join(ws.dir, "trace.txt")):
                shutil.copy(os.path.join(ws.dir, "trace.txt"), os.path.join(args.out, "trace-%s.txt" % n))
        for (p, path, pid) in ch.gdbs.values():
            yq.end_process(p)
        with open(os.path.join(args.out, "chaos-summary.json"), "w", encoding="utf-8") as f:
            json.dump(summary, f, ensure_ascii=False, indent=1)
        print(json.dumps(summary, ensure_ascii=False, indent=1))


if __name__ == "__main__":
    main()
