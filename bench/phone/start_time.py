#!/usr/bin/env python3
"""Phone start to the home screen's first frame, on a device root of its own.

The phone runs a script whose first line dumps the screen; the script starts once the home
screen has shown its first frame, so the dump file's time less the start time is the time to
the first frame. Three kinds of start, side by side in one run:
  first     a fresh device root (everything made)
  again     a prepared device root (what the phone does every day)
  repaint   a prepared root whose set-up record is removed, so every asset is painted and
            every deliverable copied again (what every start cost before the record)

With --peer, another build of the phone (an older one, say) runs the same starts on a device
root of its own, interleaved with this one's, so that both see the same machine.

usage: bench/phone/start_time.py [--phone build/default/bin/lumenframe-phone] [--runs 10]
                                 [--peer OTHER/bin/lumenframe-phone]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def start(phone, device, work):
    dump = os.path.join(work, "first.json")
    if os.path.exists(dump):
        os.remove(dump)
    script = os.path.join(work, "first.txt")
    with open(script, "w") as f:
        f.write("dump first.json\nquit\n")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    began = time.time_ns()
    subprocess.run([phone, "--headless", "--device", device, "--script", script], env=env,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return (os.stat(dump).st_mtime_ns - began) / 1e6


def report(name, times):
    times = sorted(times)
    print(f"{name:13} median {statistics.median(times):7.1f} ms   min {times[0]:7.1f}   "
          f"max {times[-1]:7.1f}   ({len(times)} starts)")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "..", "build", "default", "bin", "lumenframe-phone")
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--phone", default=default)
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--peer", help="another build of the phone, timed side by side")
    args = ap.parse_args()
    phone = os.path.abspath(args.phone)
    if not os.access(phone, os.X_OK):
        sys.exit(f"no phone at {phone}: build the default preset first")

    phones = [("this", phone)]
    if args.peer:
        phones.append(("peer", os.path.abspath(args.peer)))
    work = tempfile.mkdtemp(prefix="lf-start-")
    try:
        times = {(name, kind): [] for name, _ in phones for kind in ("first", "again", "repaint")}
        devices = {name: os.path.join(work, name) for name, _ in phones}
        for _ in range(max(1, args.runs // 4)):
            for name, exe in phones:
                shutil.rmtree(devices[name], ignore_errors=True)
                times[(name, "first")].append(start(exe, devices[name], work))
        # Interleaved, so that a busy machine weighs on every kind alike.
        for _ in range(args.runs):
            for name, exe in phones:
                times[(name, "again")].append(start(exe, devices[name], work))
                record = os.path.join(devices[name], ".emulator", "setup.stamp")
                if os.path.exists(record):
                    os.remove(record)
                times[(name, "repaint")].append(start(exe, devices[name], work))
        for name, _ in phones:
            for kind in ("first", "again", "repaint"):
                report(f"{name} {kind}" if args.peer else kind, times[(name, kind)])
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
