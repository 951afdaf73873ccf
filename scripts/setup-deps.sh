#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those dpkg does not have yet.
# Usage: scripts/setup-deps.sh [--check] [--bench]
#   --check: only report what is missing; --bench: also the tools the benchmarks compare against
#   and the virtual X server the idle benchmark runs a window on
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs libpng-dev libgif-dev libwebp-dev libheif-dev
  libpixman-1-dev libfreetype-dev libfontconfig-dev fonts-wqy-microhei
  libsdl2-dev
  python3
)

for a in "$@"; do
  [ "$a" = "--bench" ] && PACKAGES+=(libvips-tools imagemagick time xvfb)
done

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *" installed") ;;
    *) missing+=("$p") ;;
  esac
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [[ " $* " == *" --check "* ]]; then
  printf '%s\n' "${missing[@]}"
  exit 1
fi

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "lumenframe: these Debian packages are missing: ${missing[*]}" >&2
  echo "Run as root, then try again:" >&2
  echo "  sudo apt-get update && sudo $line" >&2
  exit 1
fi

echo "lumenframe: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "lumenframe: package installation failed (full log: $log)" >&2
  exit 1
fi
rm -f "$log"
