#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing; with
# --test-locales also generates the locales the tests run under (scripts/locales.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/locales.sh"
missing=()
while read -r pkg; do
  [ -z "$pkg" ] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$here/packages.txt"
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
if [ "${1:-}" = --test-locales ]; then locales_install; fi
