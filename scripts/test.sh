#!/usr/bin/env bash
# Installs what is missing, builds with the tests and the benchmarks, starts a private
# PostgreSQL server for the server-engine tests, runs every test and stops the server.
# Non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install.sh" --test-locales
source "$root/scripts/locales.sh"
locales_use
CONTAB_DEVELOPER_BUILD=ON bash "$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"

source "$root/scripts/pg-server.sh"
pg_start
trap pg_stop EXIT

export CONTAB_REQUIRE_PG=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600
