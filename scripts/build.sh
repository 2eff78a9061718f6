#!/usr/bin/env bash
# Configures and builds into build/ (BUILD_DIR overrides), the tests and the benchmarks
# included unless CONTAB_DEVELOPER_BUILD=OFF (as the start script sets it).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
developer="${CONTAB_DEVELOPER_BUILD:-ON}"
gen=(); command -v ninja >/dev/null && gen=(-G Ninja)
[ -f "$build/CMakeCache.txt" ] && gen=()
cmake -S "$root" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING="$developer" -DBUILD_BENCHMARKS="$developer" >/dev/null
cmake --build "$build" -j "$(nproc)"
