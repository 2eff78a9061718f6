#!/usr/bin/env bash
# Installs what is missing, builds, and starts the system through its launcher.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install.sh"
bash "$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
if [ -x "$build/bin/Run" ]; then
  exec "$build/bin/Run"
fi
echo "O programa foi compilado; o lançador ainda não existe nesta versão." >&2
