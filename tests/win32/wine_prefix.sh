#!/usr/bin/env bash
# The Windows tests' Wine prefix ($WINEPREFIX, in the build tree).
#   wine_prefix.sh setup LETTERS   makes the prefix when it is missing (no Mono, no Gecko:
#                                  $WINEDLLOVERRIDES) and links each drive LETTER: to its own
#                                  folder $WINEPREFIX/drives/LETTER, a test's device root
#   wine_prefix.sh cleanup         ends the prefix's wineserver
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
export WINEPREFIX

case "${1:-}" in
setup)
  letters=${2:?drive letters}
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1
    # Let the first start finish writing the registry before tests start.
    wineserver --wait
  fi
  for ((i = 0; i < ${#letters}; ++i)); do
    letter=${letters:i:1}
    mkdir -p "$WINEPREFIX/drives/$letter"
    ln -sfn "../drives/$letter" "$WINEPREFIX/dosdevices/$letter:"
  done
  ;;
cleanup)
  wineserver --kill 2>/dev/null || true
  ;;
*)
  echo "usage: $0 setup LETTERS | cleanup" >&2
  exit 2
  ;;
esac
