#!/usr/bin/env bash
# Checks that `cmake --install` gives a working emulator and device image: configures a
# fresh build, installs it into a temporary prefix, hides the build tree, runs the
# installed `lumenframe-phone --headless --seconds 3` on a fresh device root and checks
# that it exits 0, warns of nothing, wrote its screenshot and set up the widget folder;
# then runs a short script there that reaches every deliverable. Last, it runs the same
# script from a second install into another prefix, with the first one moved away.
#
# Usage: scripts/check-install.sh [BUILD_DIR]   (default: build/check-install, remade)
#   JOBS=N   parallel build jobs (default 8)
#   KEEP=1   keep the prefix and the device root for a look afterwards
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/check-install}
jobs=${JOBS:-8}
work=$(mktemp -d)
prefix=$work/prefix
device=$work/device
hidden=$build.hidden-$$
failures=()

fail() {
  failures+=("$1")
  echo "FAIL: $1" >&2
}
cleanup() {
  [ -d "$hidden" ] && mv "$hidden" "$build"
  if [ "${KEEP:-0}" = 1 ]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

echo "== configure a fresh build in $build (install prefix $prefix)"
rm -rf "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; echo "configure failed" >&2; exit 1; }
echo "== build (-j$jobs)"
cmake --build "$build" -j "$jobs" >"$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log" >&2; echo "build failed" >&2; exit 1; }
echo "== install"
cmake --install "$build" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; echo "cmake --install failed" >&2; exit 1; }
sed -n 's/^-- Installing: //p' "$work/install.log" | sed "s|^$prefix/|  |"
other=$work/elsewhere
relocated=0
cmake --install "$build" --prefix "$other" >"$work/install2.log" 2>&1 && relocated=1

# Whatever the installed files need must come from the prefix or the system, never from
# the build tree: hide it while the installed phone runs.
mv "$build" "$hidden"

echo "== installed programs and libraries"
phone=$prefix/bin/lumenframe-phone
[ -x "$phone" ] || fail "bin/lumenframe-phone is not installed (emulator/phone/CMakeLists.txt)"
libdir=$(find "$prefix" -maxdepth 3 -type d -name lumenframe -path '*/lib*' | head -1)
[ -n "$libdir" ] || fail "no lib*/lumenframe folder in the prefix"
# What the phone looks for beside itself or in the library folder, and which CMake file
# installs it.
declare -A owner=(
  [lumenframe-home]=emulator/shell/home/CMakeLists.txt
  [Lumenframe.dll]=widget/CMakeLists.txt
  [config.exe]=config/CMakeLists.txt
  [libmzfc.so]=emulator/toolkit/CMakeLists.txt
  [libcoredll.so]=emulator/device/CMakeLists.txt
  [libshellwidget.so]=emulator/shell/widget_host/CMakeLists.txt
  [libfilebrowser.so]=emulator/shell/file_browser/CMakeLists.txt
)
for name in "${!owner[@]}"; do
  [ -n "$libdir" ] && [ -e "$libdir/$name" ] ||
    fail "$name is not installed into lib/lumenframe (install() rule in ${owner[$name]})"
done
# Every ELF file finds all its libraries, and its RUNPATH names no build folder.
while IFS= read -r f; do
  head -c 4 "$f" | grep -q $'\x7fELF' || continue
  rel=${f#$prefix/}
  missing=$(ldd "$f" 2>&1 | sed -n 's/^[[:space:]]*\([^ ]*\) => not found.*/\1/p' | tr '\n' ' ')
  [ -z "$missing" ] || fail "$rel: libraries not found: $missing"
  runpath=$(readelf -d "$f" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  case ":$runpath:" in
    *"$build"*|*"$hidden"*) fail "$rel: RUNPATH points into the build tree: $runpath" ;;
  esac
  printf '  %-40s RUNPATH %s\n' "$rel" "${runpath:-(none)}"
done < <(find "$prefix" -type f \( -perm -u+x -o -name '*.so*' -o -name '*.dll' -o -name '*.exe' \))

if [ -x "$phone" ]; then
  echo "== run: lumenframe-phone --headless --seconds 3 --device $device"
  set +e
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 180 "$phone" --headless --seconds 3 \
    --device "$device" >"$work/phone.out" 2>"$work/phone.err")
  status=$?
  set -e
  sed 's/^/  out: /' "$work/phone.out"
  sed 's/^/  err: /' "$work/phone.err"
  [ $status -eq 0 ] || fail "the installed phone exited with status $status"
  [ -s "$work/phone.err" ] && fail "the installed phone warned (above): something was not found"
  shot=$(tail -n 1 "$work/phone.out")  # the phone prints the screenshot's path
  if [ -f "$shot" ] && head -c 8 "$shot" | grep -q PNG; then
    size=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$shot")
    echo "  screenshot $shot, $size"
    [ "$size" = 480x720 ] || fail "the screenshot is $size, not 480x720"
  else
    fail "no screenshot at $shot"
  fi
  for f in widgets/photo/Lumenframe.dll widgets/photo/config.exe widgets/photo/bg.png \
           widgets/photo/frame.png widgets/photo/sample/photo.png widgets/photo/config.ini; do
    [ -s "$device/$f" ] || fail "the device image lacks $f"
  done
  [ -n "$(ls "$device/Disk/photo" 2>/dev/null)" ] || fail "the device image has no sample photos"

  # The deliverables as the device runs them: the home screen hosts the widget, whose
  # corner starts the settings program; its list opens the file browser; its preview
  # loads the widget library.
  echo "== run the deliverables from the device root (script)"
  cat >"$work/check.lfs" <<SCRIPT
wait 1500
dump $work/home.json
dbltap 48 70
waitfor 照片插件配置 30000
wait 500
taptext 图片列表--->
waitfor 添加 10000
wait 500
taptext 添加
waitfor 取消 15000
wait 500
dump $work/browser.json
taptext 取消
waitfor 添加 10000
wait 500
taptext 返回
waitfor 预览 10000
wait 500
taptext 预览
waitfor 返回 20000
wait 1500
dump $work/preview.json
taptext 返回
waitfor 预览 10000
wait 500
taptext 退出
wait 1500
quit
SCRIPT
  set +e
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 300 "$phone" --headless \
    --device "$device" --script "$work/check.lfs" >"$work/script.out" 2>&1)
  status=$?
  set -e
  sed 's/^/  /' "$work/script.out"
  if [ $status -ne 0 ]; then
    fail "the scripted run from the prefix ended with status $status"
  else
    python3 - "$work" <<'PY' || fail "the scripted run did not show every deliverable (above)"
import json, sys
work = sys.argv[1]
def windows(name):
    return json.load(open("%s/%s.json" % (work, name)))["windows"]
def has(name, cls, control=None):
    for w in windows(name):
        if w["class"] == cls and (control is None or any(c["type"] == control for c in w["controls"])):
            return True
    print("  %s: no %s window%s" % (name, cls, " holding a " + control if control else ""))
    return False
ok = has("home", "CHomeWnd", "CPictureWidget")
ok &= has("browser", "FileBrowserWnd")
ok &= has("preview", "CMainWnd", "CPictureWidget")
print("  home screen with the widget, settings program, file browser, preview: %s" % ("seen" if ok else "NOT all seen"))
sys.exit(0 if ok else 1)
PY
  fi
fi

# `cmake --install --prefix` into another folder than the configured one must run too:
# the same script, with the configured prefix out of the way so nothing is found there.
echo "== relocated install (--prefix other than the configured one)"
if [ "$relocated" = 1 ]; then
  mv "$prefix" "$prefix.away"
  set +e
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY timeout 300 "$other/bin/lumenframe-phone" \
    --headless --device "$work/device2" --script "$work/check.lfs" >"$work/phone2.out" 2>&1)
  status=$?
  set -e
  mv "$prefix.away" "$prefix"
  if [ $status -eq 0 ]; then
    echo "  runs: home screen, settings program, file browser and preview reached"
  else
    sed 's/^/  /' "$work/phone2.out"
    fail "the relocated install ended its script with status $status"
  fi
else
  fail "cmake --install --prefix into another folder failed: $(tail -1 "$work/install2.log")"
fi

echo
if [ ${#failures[@]} -eq 0 ]; then
  echo "check-install: OK (installed into a prefix, ran from there with the build tree hidden)"
  exit 0
fi
echo "check-install: ${#failures[@]} problem(s):"
printf '  - %s\n' "${failures[@]}"
exit 1
