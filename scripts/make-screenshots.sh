#!/usr/bin/env bash
# Remakes the README's screenshots with the emulator's own headless screenshots.
# Usage: scripts/make-screenshots.sh [BUILD_DIR]   (default: build/default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
phone=$build/bin/lumenframe-phone
[ -x "$phone" ] || { echo "build first: $phone is missing" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$root/docs
mkdir -p "$out"

# A device with three sample photos, a 3 x 2 tile and a frame.
"$phone" --device "$work/device" --headless --seconds 1 >/dev/null
python3 - "$work/device/widgets/photo/config.ini" <<'PY'
import sys
lines = ["[setting]", "xGrid=3", "yGrid=2", "inflate=8", "period=0", "[photo]", "total=3",
         r"path0=\Disk\photo\sunset.jpg", "phone0=10086", r"path1=\Disk\photo\forest.jpg", "phone1=",
         r"path2=\Disk\photo\meadow.png", "phone2="]
open(sys.argv[1], "wb").write(b"\xff\xfe" + "\r\n".join(lines).encode("utf-16-le"))
PY
cat > "$work/shots.lfs" <<SCRIPT
wait 1500
shot $out/home.png
dbltap 48 70
waitfor 照片插件配置 20000
wait 800
shot $out/settings.png
taptext 图片列表--->
waitfor 添加 10000
wait 800
shot $out/list.png
taptext 返回
waitfor 预览 5000
wait 400
taptext 预览
waitfor 返回 20000
wait 1500
shot $out/preview.png
taptext 返回
waitfor 预览 5000
taptext 退出
wait 1000
quit
SCRIPT
LUMENFRAME_RANDOM_SEED=3 "$phone" --device "$work/device" --headless --script "$work/shots.lfs"
echo "screenshots written to $out"
