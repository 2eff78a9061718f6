# A private PostgreSQL server in a temporary folder, on a free local port, run as the
# postgres user. Sourced by test.sh; exports CONTAB_TEST_PG_* for the tests. pg_start's
# argument, when given, adds settings of the server's own ("-c name=value ...").
pg_bin() { ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1; }

pg_start() {
  local bin; bin="$(pg_bin)"
  PG_DIR="$(mktemp -d /tmp/contab-pg.XXXXXX)"
  chmod 755 "$PG_DIR"
  local port; port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
  local pw; pw="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')"
  printf '%s\n' "$pw" > "$PG_DIR/pw"
  local as=(); [ "$(id -u)" -eq 0 ] && { chown postgres "$PG_DIR" "$PG_DIR/pw"; as=(runuser -u postgres --); }
  "${as[@]}" "$bin/initdb" -D "$PG_DIR/data" -U postgres --pwfile="$PG_DIR/pw" \
      --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$PG_DIR/initdb.log" 2>&1
  "${as[@]}" "$bin/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w \
      -o "-p $port -k $PG_DIR -c listen_addresses=127.0.0.1 -c max_connections=200 -c fsync=off ${1:-}" start >/dev/null
  export CONTAB_TEST_PG_HOST=127.0.0.1 CONTAB_TEST_PG_PORT="$port"
  export CONTAB_TEST_PG_ADMIN_USER=postgres CONTAB_TEST_PG_ADMIN_PASSWORD="$pw"
  PG_AS=("${as[@]}")
}

pg_stop() {
  [ -n "${PG_DIR:-}" ] || return 0
  "${PG_AS[@]}" "$(pg_bin)/pg_ctl" -D "$PG_DIR/data" -m fast stop >/dev/null 2>&1 || true
  rm -rf "$PG_DIR"
}
