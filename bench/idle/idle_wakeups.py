#!/usr/bin/env python3
"""Wake-ups per second of each process of an idle phone.

Starts lumenframe-phone on a fresh device root in each of three states (the home screen,
the settings program open, its picture list's file browser open), lets it settle, then
counts the context switches (voluntary and involuntary, all threads) of every process of
the phone over the measuring time. With --window the phone runs its SDL window on a
virtual X server (Xvfb, from `scripts/setup-deps.sh --bench`); without it, headless.

With --set KEY=VALUE (repeatable) the device root is prepared first and the settings file
gets those keys in its [setting] section, e.g. --set fade=1000 to count an idle phone whose
widget fades at every change.

Usage: idle_wakeups.py --phone PATH [--seconds 60] [--window] [--states home,settings,browser]
                       [--set KEY=VALUE ...]
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CORNER = "dbltap 48 70\nwaitfor 照片插件配置 20000\n"
STATES = {
    "home": "",
    "settings": CORNER,
    "browser": CORNER + "taptext 图片列表--->\nwaitfor 添加 10000\ntaptext 添加\nwaitfor 确定 10000\n",
}


def switches(pid):
    """Context switches of all threads of pid, or None once it has gone."""
    total = 0
    try:
        for tid in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        return None
    return total


def tree(root):
    """The pids of root and all its descendants, with their names."""
    parent, names = {}, {}
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % d) as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        parent[int(d)] = int(fields[1])
        names[int(d)] = name
    out, todo = {}, [root]
    while todo:
        p = todo.pop()
        if p in names:
            out[p] = names[p]
        todo += [c for c, pp in parent.items() if pp == p]
    return out


def prepare(phone, device, settings, env):
    """Sets the device root up (a phone run that quits at once), then puts the keys into the
    settings file's [setting] section."""
    script = os.path.join(os.path.dirname(device), "setup.lfs")
    with open(script, "w", encoding="utf-8") as f:
        f.write("quit\n")
    subprocess.run([phone, "--device", device, "--headless", "--script", script], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    path = os.path.join(device, "widgets", "photo", "config.ini")
    with open(path, "rb") as f:
        data = f.read()
    lines = data[2:].decode("utf-16-le").split("\r\n")
    keys = [s.split("=", 1)[0].lower() for s in settings]
    lines = [l for l in lines if l.split("=", 1)[0].strip().lower() not in keys]
    at = next(i for i, l in enumerate(lines) if l.strip().lower() == "[setting]") + 1
    lines[at:at] = settings
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + "\r\n".join(lines).encode("utf-16-le"))


def measure(phone, state, seconds, settle, env, settings=()):
    work = tempfile.mkdtemp(prefix="lumenframe-idle-")
    try:
        if settings:
            prepare(phone, os.path.join(work, "device"), settings, env)
        script = os.path.join(work, "idle.lfs")
        with open(script, "w", encoding="utf-8") as f:
            f.write(STATES[state] + "wait 86400000\n")
        args = [phone, "--device", os.path.join(work, "device"), "--script", script]
        if "DISPLAY" not in env:
            args.append("--headless")
        proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        time.sleep(settle)
        pids = tree(proc.pid)
        pids = {p: n for p, n in pids.items() if n not in ("sh",)}
        before = {p: switches(p) for p in pids}
        time.sleep(seconds)
        after = {p: switches(p) for p in pids}
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(30)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
        rows = []
        for p, n in sorted(pids.items()):
            if before[p] is None or after[p] is None:
                continue
            rows.append((n, p, (after[p] - before[p]) / seconds))
        return rows
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--phone", required=True)
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--settle", type=float, default=8, help="seconds before counting starts")
    ap.add_argument("--window", action="store_true", help="run the window on Xvfb")
    ap.add_argument("--states", default="home,settings,browser")
    ap.add_argument("--set", action="append", default=[], metavar="KEY=VALUE",
                    help="a key of the settings file's [setting] section")
    args = ap.parse_args()
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    xvfb = None
    if args.window:
        if not shutil.which("Xvfb"):
            print("Xvfb is missing: scripts/setup-deps.sh --bench installs it", file=sys.stderr)
            return 1
        display = ":%d" % (90 + os.getpid() % 500)
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.5)
        env["DISPLAY"] = display
    try:
        print("%-10s %-18s %8s  (%s, %g s%s)" % ("state", "process", "wakeups/s",
                                                 "window" if args.window else "headless", args.seconds,
                                                 "".join(", " + kv for kv in args.set)))
        for state in args.states.split(","):
            for name, pid, rate in measure(args.phone, state, args.seconds, args.settle, env, args.set):
                print("%-10s %-18s %8.2f" % (state, name, rate))
            sys.stdout.flush()
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
