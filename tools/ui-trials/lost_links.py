#!/usr/bin/env python3
"""Lost database links at the screen: two workstations on one PostgreSQL server.

`up` sets up, under a private Xvfb with openbox: a private PostgreSQL server listening on
127.0.0.1 and 127.0.0.2 (one port), the database built as the README's server section
says, and two workstations, each a system of its own (its own common data folder and
object server name), set up through the server set-up wizard: "a" reaches the server as
127.0.0.1:PORT, "b" as 127.0.0.2:PORT, so that b's link alone can be made silent (nft
drops b's packets both ways). The notices are on (the README's settings lines, with short
intervals). The program's stderr goes to each workstation's run.log, and its UI trace to
trace.txt. The state (ports, passwords, folders, process ids) is written to STATE; `up`
then waits until the file STATE.stop appears, and ends everything it started.

The trials (lost_link_trials.py) attach to that state.

    tools/ui-trials/lost_links.py up --display :93 --out /work/trials-out/lost-links

Every process it starts it ends by its id; it needs xdotool, xwininfo, xprop, ImageMagick's
import, Xvfb, openbox, nft and PostgreSQL's programs.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import yearend_question as yq  # noqa: E402

ROOT = yq.ROOT
PG_BIN = sorted(os.listdir("/usr/lib/postgresql"), key=lambda v: float(v))[-1]
PG_BIN = "/usr/lib/postgresql/%s/bin" % PG_BIN
HOSTS = {"a": "127.0.0.1", "b": "127.0.0.2"}
USERS = {"a": ("cmartins", 10, "U04"), "b": ("rsilva", 11, "U05")}


class Station(yq.Workstation):
    def env(self):
        e = super().env()
        e["CONTAB_OBJECT_SERVER"] = "lostlinks-trial-" + self.name
        e["TZ"] = "Atlantic/Azores"
        return e


def as_postgres(args, **kw):
    return subprocess.run(["runuser", "-u", "postgres", "--"] + args, **kw)


def pg_start(work):
    d = tempfile.mkdtemp(prefix="lostlinks-pg-")
    os.chmod(d, 0o755)
    import socket
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = str(s.getsockname()[1])
    s.close()
    admin = os.urandom(12).hex()
    with open(os.path.join(d, "pw"), "w") as f:
        f.write(admin + "\n")
    shutil.chown(d, "postgres")
    shutil.chown(os.path.join(d, "pw"), "postgres")
    as_postgres([PG_BIN + "/initdb", "-D", d + "/data", "-U", "postgres", "--pwfile=" + d + "/pw",
                 "--auth=scram-sha-256", "-E", "UTF8", "--locale=C.UTF-8"], check=True,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pg = {"dir": d, "port": port, "admin": admin}
    pg_ctl(pg, "start")
    return pg


def pg_ctl(pg, what, mode="fast"):
    args = [PG_BIN + "/pg_ctl", "-D", pg["dir"] + "/data", "-l", pg["dir"] + "/server.log", "-w", "-m", mode]
    if what in ("start", "restart"):
        args += ["-o", "-p %s -k %s -c listen_addresses=127.0.0.1,127.0.0.2 -c max_connections=200 -c fsync=off "
                 "-c log_connections=on -c log_disconnections=on" % (pg["port"], pg["dir"])]
    return as_postgres(args + [what], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


def psql(pg, user, password, db, *args, stdin=None, check=True, host="127.0.0.1"):
    return subprocess.run(["psql", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h", host, "-p", pg["port"],
                           "-U", user, "-d", db] + list(args), input=stdin, capture_output=True, text=True,
                          env=dict(os.environ, PGPASSWORD=password, PGOPTIONS="-c client_min_messages=warning"),
                          check=check)


def admin_sql(pg, sql, db="seguros_brevo"):
    return psql(pg, "postgres", pg["admin"], db, "-c", sql).stdout


def build_database(pg, log):
    """The README's server section."""
    pg["contab"] = "contab-" + os.urandom(6).hex()
    psql(pg, "postgres", pg["admin"], "postgres", "-c", "CREATE ROLE contab LOGIN PASSWORD '%s'" % pg["contab"])
    psql(pg, "postgres", pg["admin"], "postgres", "-c",
         "CREATE DATABASE seguros_brevo OWNER contab ENCODING 'UTF8' TEMPLATE template0")
    psql(pg, "postgres", pg["admin"], "postgres", "-c",
         "ALTER DATABASE seguros_brevo SET timezone TO 'Atlantic/Azores'")
    for n in (1, 2, 3, 4):
        with open(os.path.join(ROOT, "database", "postgres", "%d.sql" % n), encoding="utf-8") as f:
            text = re.sub(r"(?m)^[ \t]*[Gg][Oo][ \t]*$", "", f.read())
        psql(pg, "contab", pg["contab"], "seguros_brevo", stdin=text)
    pg["users"] = {}
    for name, (role, uid, code) in USERS.items():
        pw = role + "-" + os.urandom(6).hex()
        pg["users"][name] = pw
        psql(pg, "postgres", pg["admin"], "postgres", "-c", "CREATE ROLE %s LOGIN PASSWORD '%s'" % (role, pw))
        psql(pg, "contab", pg["contab"], "seguros_brevo",
             "-c", "INSERT INTO tbUsers (user_id, descrit, code) VALUES (%d, '%s', '%s')" % (uid, role, code),
             "-c", "INSERT INTO tbGroups_Users_Links (group_id, user_id) VALUES (2, %d)" % uid)
    log("server database", "port " + pg["port"], "seguros_brevo")


def settings_lines(last_com):
    return [b"HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\ZUR:IsDemo=0",
            b"HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\ZUR\\Notifications:CountPendentesSeconds=5",
            b"HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\ZUR\\Notifications:LastKnownCom_ID_Interval=3",
            ("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\ZUR\\Notifications:LastKnownCom_ID=%d" % last_com).encode()]


def set_up_station(ws, pg, host, user, password, last_com):
    """Through the server set-up wizard, with the notices on, then logged in through a
    server profile named "Ensaio" made of the settings the wizard wrote: the main window
    then shows the system's name, whose double click reaches the year-end repair tool."""
    yq.server_workstation(ws, pg, host, user, password, settings_lines(last_com))
    ws.stop()
    yq.wait("the program's end", lambda: not ws.alive(), 20)
    with open(os.path.join(ws.dir, "common", "Tovel Software", "RegShadow.db"), "rb") as f:
        values = dict(re.findall(r"Quendra\\ZUR:(\w+)=([^\r\n]*)", f.read().decode("latin-1")))
    with open(os.path.join(ws.dir, "prog", "Ensaio.rom"), "w", encoding="latin-1", newline="") as f:
        for k in ("dtDataSource", "dtInitialCatalog", "dtSecurityInfo", "dtUser", "dtPassword", "Templates"):
            f.write("%s=%s\r\n" % (k, values.get(k, "")))
        f.write("dtFriendlyName=Ensaio\r\n")
    open(ws.trace.path, "w").close()
    ws.trace.pos = 0
    ws.start()
    ws.traced("window\tfrmLogin\tBrevo Contabilidade Software")
    time.sleep(1)
    w = ws.window("Brevo Contabilidade Software", (459, 274))
    ws.x.click(w, 257, 178, "Servidor")
    time.sleep(0.8)
    ws.x.key("Up", "Servidor: Ensaio")
    ws.x.key("Return", "Servidor: Ensaio")
    time.sleep(0.5)
    ws.x.click(w, 257, 137, "Palavra-passe")
    ws.x.type(password, "Palavra-passe", secret=True)
    ws.x.click(w, 308, 249, "OK")
    ws.traced("window\tfrmMainContactos\tBrevo Contabilidade Software - Ensaio", 60)
    ws.main = yq.wait("the main window", lambda: ws.largest("Brevo Contabilidade Software - Ensaio"), 20)


def nft_table(port):
    return "table inet lostlinks_trial {\n chain out {\n  type filter hook output priority 0; policy accept;\n" \
           "  ip daddr 127.0.0.2 tcp dport %s drop\n  ip saddr 127.0.0.2 tcp sport %s drop\n }\n}\n" % (port, port)


def silence(port):
    """Station b's link to the server goes silent: its packets dropped both ways."""
    subprocess.run(["nft", "-f", "-"], input=nft_table(port), text=True, check=True)


def unsilence():
    subprocess.run(["nft", "delete", "table", "inet", "lostlinks_trial"], capture_output=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("what", choices=["up"])
    ap.add_argument("--display", default=":93")
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "bin"))
    ap.add_argument("--out", required=True)
    ap.add_argument("--stations", default="a,b")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    state_path = os.path.join(args.out, "state.json")
    work = tempfile.mkdtemp(prefix="lostlinks-trial-")
    log = yq.Log(os.path.join(args.out, "inputs.log"))
    procs = yq.Processes()
    stations, pg = [], None
    if os.path.exists("/tmp/.X%s-lock" % args.display.lstrip(":")):
        sys.exit("display %s is in use" % args.display)
    try:
        x = yq.start_display(procs, args.display, log)
        pg = pg_start(work)
        build_database(pg, log)
        last_com = int(admin_sql(pg, "SELECT max(comunicacao_id) FROM tbContactos_Comunicacoes").strip() or 0)
        state = dict(display=args.display, work=work, pg=pg, bin=os.path.abspath(args.bin), stations={},
                     out=os.path.abspath(args.out), up_pid=os.getpid())
        for name in args.stations.split(","):
            ws = Station(name, work, os.path.abspath(args.bin), x, procs, log)
            stations.append(ws)
            set_up_station(ws, pg, HOSTS[name], USERS[name][0], pg["users"][name], last_com)
            state["stations"][name] = dict(dir=ws.dir, pid=ws.pid, main=ws.main, user=USERS[name][0],
                                           host=HOSTS[name], env=ws.env())
            # It holds the private server's passwords: the user's alone.
            with open(os.open(state_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
                json.dump(state, f, indent=1)
        print("up:", state_path, flush=True)
        while not os.path.exists(state_path + ".stop"):
            time.sleep(1)
        os.unlink(state_path + ".stop")
    finally:
        unsilence()
        for ws in stations:
            ws.stop()
        if pg:
            pg_ctl(pg, "stop", "fast")
            shutil.rmtree(pg["dir"], ignore_errors=True)
        procs.end_all()


if __name__ == "__main__":
    main()
