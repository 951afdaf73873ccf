#!/usr/bin/env python3
"""Runs the OS-rule cases (os_rules_cases.cpp) on one witness and gives their lines.

The emulated phone: a fresh device root holding the program as \\os_rules.exe, its serial
port COM9: on a pseudo-terminal. Wine: the same, the device root being the drive D: of a
Wine prefix and the current folder, and dosdevices/com9 the pseudo-terminal. On both, the
test's end of the line answers the program's send commands (Peer).

As a program: --emulator PROGRAM [--out FILE] runs the emulator's side alone and checks that
every case ran (the comparison with Wine is compare_rules.py's)."""
import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import tty

LINE = re.compile(r"^(\S+) (ok|fail)(?::(\S*))? (-|\d+)$")
# A child that could not do its part reports 9001 or more (os_rules_cases.cpp).
LOST_CHILD = 9001


class Peer:
    """The far end of COM9: a pseudo-terminal whose master side this thread serves. The
    program writes "@D1:N1,D2:N2;": N1 bytes go back D1 ms after the command came, N2 at D2 ms.
    Everything else written to the port is taken and ignored."""

    def __init__(self):
        self.master, self.keeper = os.openpty()
        # Raw from the start, and held open, so that the line passes bytes unchanged and
        # the master never sees a hang-up between the program's opens.
        tty.setraw(self.keeper)
        self.slave_path = os.ttyname(self.keeper)
        self._stop = threading.Event()
        self._lock = threading.Lock()
        self._pending = []  # (due time, count)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._sender = threading.Thread(target=self._send, daemon=True)
        self._reader.start()
        self._sender.start()

    def _read(self):
        import select
        buf = b""
        while not self._stop.is_set():
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(self.master, 4096)
            except OSError:
                return
            now = time.monotonic()
            buf += data
            while True:
                at = buf.find(b"@")
                if at < 0:
                    buf = b""
                    break
                end = buf.find(b";", at)
                if end < 0:
                    buf = buf[at:]
                    break
                command = buf[at + 1:end].decode("ascii", "replace")
                buf = buf[end + 1:]
                with self._lock:
                    for part in filter(None, command.split(",")):
                        delay, count = part.split(":")
                        self._pending.append((now + int(delay) / 1000.0, int(count)))
                    self._pending.sort()

    def _send(self):
        while not self._stop.is_set():
            with self._lock:
                due = [p for p in self._pending if p[0] <= time.monotonic()]
                self._pending = [p for p in self._pending if p[0] > time.monotonic()]
            for _, count in due:
                os.write(self.master, b"x" * count)
            time.sleep(0.002)

    def close(self):
        self._stop.set()
        self._reader.join()
        self._sender.join()
        os.close(self.master)
        os.close(self.keeper)


def parse(text):
    """The case lines of a run: {name: (result, detail, error)}, and the problems found."""
    cases, problems, ended = {}, [], None
    for line in text.splitlines():
        if line.startswith("end "):
            ended = int(line.split()[1])
            continue
        m = LINE.match(line)
        if not m:
            problems.append(f"not a case line: {line!r}")
            continue
        name, result, detail, error = m.groups()
        if name in cases:
            problems.append(f"case printed twice: {name}")
        cases[name] = (result, detail or "", error)
        if error != "-" and int(error) >= LOST_CHILD:
            problems.append(f"{name}: the other process did not do its part ({error})")
    if ended is None:
        problems.append("the run did not reach its end")
    elif ended != len(cases):
        problems.append(f"the run printed {ended} cases, {len(cases)} read")
    return cases, problems


def fresh_root(work):
    root = pathlib.Path(work) / "device"
    if root.exists():
        shutil.rmtree(root)
    root.mkdir(parents=True)
    return root


def run_emulator(program, work, extra=()):
    """Runs the program on the emulated phone; gives its standard output."""
    root = fresh_root(work)
    shutil.copy2(program, root / "os_rules.exe")
    peer = Peer()
    try:
        ports = root / ".emulator" / "ports"
        ports.mkdir(parents=True)
        (ports / "COM9").symlink_to(peer.slave_path)  # the port is published as a link
        env = dict(os.environ, LUMENFRAME_DEVICE_ROOT=str(root))
        wrapper = os.environ.get("LUMENFRAME_EXEC_WRAPPER", "").split()
        done = subprocess.run(wrapper + [str(root / "os_rules.exe"), *extra], env=env, cwd=root,
                              stdout=subprocess.PIPE, timeout=600)
        return done.stdout.decode("utf-8", "replace")
    finally:
        peer.close()


def wine_env(prefix):
    return dict(os.environ, WINEPREFIX=str(prefix), WINEDEBUG="-all",
                WINEDLLOVERRIDES="mscoree=;mshtml=")


def run_wine(program, work, prefix, drive="b", extra=()):
    """Runs the Windows program under Wine, the device root being the prefix's drive `drive`
    and the current folder. The prefix is made when missing; its wineserver is left to end by
    itself (or by the tests' fixture that made it)."""
    prefix = pathlib.Path(prefix)
    env = wine_env(prefix)
    if not (prefix / "system.reg").exists():
        subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300, check=True)
        subprocess.run(["wineserver", "-w"], env=env, timeout=300)
    root = fresh_root(work)
    shutil.copy2(program, root / "os_rules.exe")
    peer = Peer()
    dosdevices = prefix / "dosdevices"
    links = {f"{drive}:": str(root), "com9": peer.slave_path}
    try:
        for name, target in links.items():
            link = dosdevices / name
            if link.is_symlink() or link.exists():
                link.unlink()
            link.symlink_to(target)
        done = subprocess.run(["wine", f"{drive.upper()}:\\os_rules.exe", "--drive-prefix", "2",
                               *extra], env=env, cwd=root, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=600)
        return done.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    finally:
        peer.close()
        for name in links:
            link = dosdevices / name
            if link.is_symlink():
                link.unlink()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--emulator", required=True, help="the cases built for the emulated phone")
    ap.add_argument("--out", help="where to keep the run's lines")
    ap.add_argument("--only", help="only the cases whose names start so")
    args = ap.parse_args()
    extra = ["--only", args.only] if args.only else []
    with tempfile.TemporaryDirectory(prefix="lfrules-") as work:
        text = run_emulator(args.emulator, work, extra)
    if args.out:
        pathlib.Path(args.out).write_text(text)
    cases, problems = parse(text)
    for p in problems:
        print("os_rules:", p, file=sys.stderr)
    print(f"os_rules: {len(cases)} cases ran on the emulator")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
