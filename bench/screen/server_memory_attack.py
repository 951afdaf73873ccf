#!/usr/bin/env python3
"""Peak memory of the phone while local clients hold incomplete messages on its screen server.

Starts lumenframe-phone headless with no app on a fresh device root, then opens connections
to its screen socket: --greeted of them send Hello and then a message header announcing
--announce payload bytes, --ungreeted send the same header with no Hello first. Each then
sends all but the last byte of the announced payload, as fast as the server takes it, until
it has, the server hangs up, or the server has taken nothing for --stall seconds. The
connections are held open while a fresh client checks that the server still answers, then
the phone's peak resident size (VmHWM in /proc) is read and compared with --limit-mb.

With --windows N the greeted connections send complete messages instead: each makes N
hidden windows and presents each a whole 480 x 720 frame with a dump of the longest
length the protocol takes, a tree of empty texts (what costs the server the most to keep).

Usage: server_memory_attack.py --phone PATH [--greeted 16] [--ungreeted 4]
                               [--announce 64M] [--windows N] [--limit-mb 200]
Exit status 0 when the peak stays under the limit and the server still answers, 1 otherwise.
"""
import argparse
import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

HELLO, CREATE_WINDOW, COMMAND, PRESENT, REPLY = 1, 2, 11, 6, 101
MAX_CONTROLS = 8 << 20


def protocol_version():
    here = os.path.dirname(os.path.abspath(__file__))
    header = os.path.join(here, "..", "..", "emulator", "screen", "protocol", "protocol.h")
    with open(header) as f:
        return int(re.search(r"kVersion = (\d+);", f.read()).group(1))


def size_arg(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    if text[-1:].upper() in units:
        return int(text[:-1]) * units[text[-1].upper()]
    return int(text)


def status_kb(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def message(kind, payload):
    return struct.pack("<II", kind, len(payload)) + payload


def connect(path):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(path)
    return s


def receive(s, count):
    """Exactly `count` bytes, or None when the server hangs up first."""
    data = b""
    while len(data) < count:
        chunk = s.recv(count - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def read_message(s):
    """The next message's kind and payload, or None."""
    head = receive(s, 8)
    if head is None:
        return None
    kind, size = struct.unpack("<II", head)
    body = receive(s, size)
    return None if body is None else (kind, body)


def greet(s, version):
    s.sendall(message(HELLO, struct.pack("<II", version, os.getpid())))
    s.settimeout(10)
    m = read_message(s)
    return m is not None and m[0] == 100 and m[1][:1] == b"\x01"


def still_serves(path, version, dump):
    """A fresh client is greeted and gets an answer to a command."""
    try:
        s = connect(path)
    except OSError:
        return False
    try:
        if not greet(s, version):
            return False
        line = ("dump " + dump).encode()
        s.sendall(message(COMMAND, struct.pack("<II", 1, len(line)) + line))
        s.settimeout(30)
        while True:
            m = read_message(s)
            if m is None:
                return False
            if m[0] == REPLY:
                return struct.unpack("<q", m[1][4:12])[0] == 1
    except OSError:
        return False
    finally:
        s.close()


def u16(text):
    data = text.encode("utf-16-le")
    return struct.pack("<I", len(text)) + data


def windows(s, count):
    """Makes `count` hidden windows, each presented a whole frame and the longest dump."""
    pixels = bytes(480 * 720 * 4)
    dump = b"[" + b'{"rect": [0, 0, 1, 1], "texts": [' + b'"",' * ((MAX_CONTROLS - 60) // 3) + b'""]}]'
    s.settimeout(30)
    for i in range(count):
        desc = u16("Attack") + u16("") + struct.pack("<iiiiIBB", 0, 30, 480, 720, 0, 0, 0)
        s.sendall(message(CREATE_WINDOW, struct.pack("<I", i + 1) + desc))
        m = read_message(s)
        if m is None:
            return False
        window = struct.unpack("<q", m[1][4:12])[0]
        if window == 0:
            return True
        s.sendall(message(PRESENT, struct.pack("<Iiiiiii", window, 480, 720, 0, 0, 480, 720) +
                          struct.pack("<I", len(pixels)) + pixels + struct.pack("<I", len(dump)) + dump))
    return True


def flood(conns, announce, stall):
    """Sends every connection's payload but its last byte; returns how many were cut off."""
    left = {s: announce - 1 for s in conns}
    chunk = bytes(1 << 16)
    cut = 0
    last_progress = time.monotonic()
    while left:
        _, writable, _ = select.select([], list(left), [], 0.2)
        for s in writable:
            try:
                n = s.send(chunk[:min(len(chunk), left[s])])
            except (BrokenPipeError, ConnectionResetError):
                cut += 1
                del left[s]
                continue
            except BlockingIOError:
                continue
            left[s] -= n
            last_progress = time.monotonic()
            if left[s] == 0:
                del left[s]
        if time.monotonic() - last_progress > stall:
            break
    return cut


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--phone", required=True)
    ap.add_argument("--greeted", type=int, default=16)
    ap.add_argument("--ungreeted", type=int, default=4)
    ap.add_argument("--announce", type=size_arg, default=64 << 20)
    ap.add_argument("--stall", type=float, default=3.0)
    ap.add_argument("--windows", type=int, default=0)
    ap.add_argument("--limit-mb", type=float, default=200)
    args = ap.parse_args()
    version = protocol_version()

    work = tempfile.mkdtemp(prefix="lf-attack-")
    root = os.path.join(work, "d")
    err = open(os.path.join(work, "phone.err"), "w")
    phone = subprocess.Popen([args.phone, "--headless", "--no-home", "--device", root],
                             stdout=subprocess.DEVNULL, stderr=err, start_new_session=True)
    try:
        sock = os.path.join(root, ".emulator", "screen.sock")
        deadline = time.monotonic() + 60
        while not still_serves(sock, version, os.path.join(work, "before.json")):
            if time.monotonic() > deadline or phone.poll() is not None:
                print("the phone did not start serving", file=sys.stderr)
                return 1
            time.sleep(0.1)
        before = status_kb(phone.pid, "VmHWM")

        conns, floods = [], []
        cut_early = 0
        header = struct.pack("<II", PRESENT, args.announce)
        for i in range(args.greeted + args.ungreeted):
            try:
                s = connect(sock)
                if i < args.greeted and not greet(s, version):
                    s.close()
                    continue
                if i < args.greeted and args.windows:
                    if not windows(s, args.windows):
                        cut_early += 1
                    conns.append(s)
                    continue
                s.sendall(header)
                s.setblocking(False)
                conns.append(s)
                floods.append(s)
            except OSError:
                cut_early += 1
        cut = cut_early + flood(floods, args.announce, args.stall)
        time.sleep(0.5)
        serves = still_serves(sock, version, os.path.join(work, "after.json"))
        alive = phone.poll() is None
        peak = status_kb(phone.pid, "VmHWM") if alive else 0
        rss = status_kb(phone.pid, "VmRSS") if alive else 0
        for s in conns:
            s.close()
        ok = alive and serves and peak / 1024 < args.limit_mb
        what = ("%d windows of a whole frame and dump each" % args.windows if args.windows
                else "a message of %d bytes announced" % args.announce)
        print("connections: %d greeted (%s), %d without Hello; %d cut off while sending"
              % (args.greeted, what, args.ungreeted, cut))
        print("phone peak RSS (VmHWM): %.1f MB before the attack, %.1f MB after (limit %.0f MB); "
              "resident now %.1f MB" % (before / 1024, peak / 1024, args.limit_mb, rss / 1024))
        print("server still answers: %s" % ("yes" if serves else "no"))
        err.flush()
        with open(os.path.join(work, "phone.err")) as f:
            lines = [l for l in f if "lumenframe-phone:" in l]
        print("phone log lines: %d" % len(lines))
        for l in lines[:5]:
            print("  " + l.rstrip())
        return 0 if ok else 1
    finally:
        if phone.poll() is None:
            os.killpg(phone.pid, signal.SIGTERM)
            try:
                phone.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(phone.pid, signal.SIGKILL)
                phone.wait()
        err.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
