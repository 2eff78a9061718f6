#!/usr/bin/env bash
# Installs what is missing, builds what the system runs (no tests, no benchmarks) and
# starts the system through its launcher.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
echo "A compilar o programa; a primeira vez demora alguns minutos."
bash "$root/scripts/install.sh"
CONTAB_DEVELOPER_BUILD=OFF bash "$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
exec "$build/bin/Run"
