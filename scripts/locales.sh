# The locales the tests need: pt_PT.UTF-8, the users' own, under which CI runs the suite;
# de_DE.UTF-8, a second locale whose decimal mark is a comma, for the tests that run under
# a table of locales; C.UTF-8, which the private PostgreSQL server is made with.
# Sourced by install.sh, test.sh and .ci/run.
#   locales_install  generates the missing ones: for the whole machine when this user may
#                    (/etc/locale.gen and locale-gen), else with localedef into a private
#                    folder, which LOCPATH then names. Fails when neither can.
#   locales_use      exports LOCPATH when the locales live in that private folder.
#   locales_check L  says whether the locale L is in effect with LANG=L alone, and fails
#                    when it is not.
LOCALES_NEEDED=(pt_PT.UTF-8 de_DE.UTF-8)
LOCALES_PRIVATE_DIR="${CONTAB_LOCALE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/contabilidade/locales}"

# A locale loads when `locale` under it says nothing on its error output.
locale_loads() {
  [ -z "$(LC_ALL="$1" locale 2>&1 >/dev/null)" ]
}

locales_missing() {
  local l missing=()
  for l in "${LOCALES_NEEDED[@]}"; do locale_loads "$l" || missing+=("$l"); done
  echo "${missing[@]}"
}

locales_install() {
  local missing; missing="$(locales_missing)"
  [ -n "$missing" ] || return 0
  local l sudo=()
  if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null && sudo -n true 2>/dev/null; then sudo=(sudo); fi
  if [ "$(id -u)" -eq 0 ] || [ ${#sudo[@]} -gt 0 ]; then
    for l in $missing; do
      # Listed, so that later runs of locale-gen keep it.
      grep -Eq "^ *${l//./\\.} UTF-8" /etc/locale.gen 2>/dev/null ||
        echo "$l UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    done
    "${sudo[@]}" locale-gen >/dev/null
  else
    unset LOCPATH
    mkdir -p "$LOCALES_PRIVATE_DIR"
    for l in C.UTF-8 "${LOCALES_NEEDED[@]}"; do
      [ -d "$LOCALES_PRIVATE_DIR/$l" ] ||
        localedef -i "${l%%.*}" -f UTF-8 "$LOCALES_PRIVATE_DIR/$l" >/dev/null 2>&1 || true
    done
    locales_use
  fi
  missing="$(locales_missing)"
  if [ -n "$missing" ]; then
    echo "Could not generate the locales $missing (the package locales holds their sources)." >&2
    return 1
  fi
}

locales_use() {
  local l
  for l in "${LOCALES_NEEDED[@]}"; do
    [ -d "$LOCALES_PRIVATE_DIR/$l" ] || return 0
  done
  # The system's own serve when they load; the private folder only in their place.
  [ -z "$(LOCPATH= locales_missing)" ] && return 0
  export LOCPATH="$LOCALES_PRIVATE_DIR"
}

locales_check() {
  local out
  out="$(env -u LC_ALL LANG="$1" locale 2>&1 >/dev/null)"
  if [ -n "$out" ]; then
    echo "The locale $1 is not in effect: $out" >&2
    return 1
  fi
}
