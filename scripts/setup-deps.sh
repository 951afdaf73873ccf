#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those dpkg does not have yet.
# Usage: scripts/setup-deps.sh [--check] [--bench] [--armhf] [--win32]
#   --check: only report what is missing; --bench: also the tools the benchmarks compare against
#   and the virtual X server the idle benchmark runs a window on
#   --armhf: also the 32-bit ARM cross build (preset armhf): the armhf architecture, Debian's
#            cross compiler, qemu-arm, and the :armhf libraries that build links
#   --win32: also the Windows cross build (preset win32): mingw-w64's x86-64 compiler with
#            POSIX threads (GoogleTest's threading needs them), Wine to run its tests, and
#            GoogleTest's sources, which that build compiles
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

# What the armhf preset links, as the armhf architecture's packages.
ARMHF_PACKAGES=(
  crossbuild-essential-armhf qemu-user
  libc6:armhf libstdc++6:armhf
  libgtest-dev:armhf libgmock-dev:armhf
  libjpeg62-turbo-dev:armhf libpng-dev:armhf libgif-dev:armhf libwebp-dev:armhf
  libheif-dev:armhf libpixman-1-dev:armhf libfreetype-dev:armhf libfontconfig-dev:armhf
  zlib1g-dev:armhf
)

# What the win32 preset builds with and runs on: only 64-bit Wine, so no i386 architecture.
WIN32_PACKAGES=(
  g++-mingw-w64-x86-64-posix
  wine wine64
  googletest
)

armhf=0
for a in "$@"; do
  [ "$a" = "--bench" ] && PACKAGES+=(libvips-tools imagemagick time xvfb)
  [ "$a" = "--armhf" ] && armhf=1
  [ "$a" = "--win32" ] && PACKAGES+=("${WIN32_PACKAGES[@]}")
done

add_arch=0
if [ $armhf -eq 1 ]; then
  PACKAGES+=("${ARMHF_PACKAGES[@]}")
  if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    add_arch=1
  fi
fi

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *" installed") ;;
    *) missing+=("$p") ;;
  esac
done

if [ ${#missing[@]} -eq 0 ] && [ $add_arch -eq 0 ]; then
  exit 0
fi
if [[ " $* " == *" --check "* ]]; then
  [ $add_arch -eq 1 ] && echo "(architecture armhf)"
  printf '%s\n' "${missing[@]}"
  exit 1
fi

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "lumenframe: these Debian packages are missing: ${missing[*]}" >&2
  echo "Run as root, then try again:" >&2
  [ $add_arch -eq 1 ] && echo "  sudo dpkg --add-architecture armhf" >&2
  echo "  sudo apt-get update && sudo $line" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
if [ $add_arch -eq 1 ]; then
  echo "lumenframe: adding the armhf architecture"
  dpkg --add-architecture armhf
fi
if [ ${#missing[@]} -eq 0 ]; then
  # Only the architecture was new; its package lists come with the next install.
  apt-get update -qq >"$log" 2>&1 || { tail -n 30 "$log" >&2; exit 1; }
  rm -f "$log"
  exit 0
fi
echo "lumenframe: installing ${missing[*]}"
if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "lumenframe: package installation failed (full log: $log)" >&2
  exit 1
fi
rm -f "$log"
