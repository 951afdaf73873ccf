#!/usr/bin/env python3
"""The `lumenframe` entry script, run in a copy of the checkout whose set-up script, CMake,
CTest and phone are stand-ins that write down what they were asked: the phone runs where
the caller stands, with the caller's flags as given; a build folder without a finished
configure (none, a cache without build.ninja, a cache newer than build.ninja) is configured
afresh, a finished one is not configured again. Then the real phone, started from another
folder with a relative device and script, finds both there.

Usage: lumenframe_script.py --checkout DIR --phone PATH --work DIR
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

RECORDER = """#!/bin/sh
printf '%s|%s\\n' "$(basename "$0") $*" "$PWD" >> "$LUMENFRAME_SCRIPT_LOG"
"""


class Failure(Exception):
    pass


def check(cond, message):
    if not cond:
        raise Failure(message)


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


def fake_checkout(checkout, work):
    root = os.path.join(work, "checkout")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.join(root, "scripts"))
    shutil.copy(os.path.join(checkout, "lumenframe"), root)
    write(os.path.join(root, "scripts", "setup-deps.sh"), RECORDER, 0o755)
    write(os.path.join(root, "build", "default", "bin", "lumenframe-phone"), RECORDER, 0o755)
    tools = os.path.join(work, "tools")
    for tool in ("cmake", "ctest"):
        write(os.path.join(tools, tool), RECORDER, 0o755)

    def folder(preset, files):
        d = os.path.join(root, "build", preset)
        os.makedirs(d, exist_ok=True)
        for name in files:
            write(os.path.join(d, name), "")
            time.sleep(0.02)  # each file newer than the one before
    folder("default", ["CMakeCache.txt", "build.ninja"])  # finished
    folder("armhf", ["CMakeCache.txt"])                   # its configure failed
    folder("asan", ["build.ninja", "CMakeCache.txt"])     # a later configure failed
    return root, tools


def run(script, cwd, args, tools, log):
    env = dict(os.environ)
    env["PATH"] = tools + os.pathsep + env["PATH"]
    env["LUMENFRAME_SCRIPT_LOG"] = log
    if os.path.exists(log):
        os.remove(log)
    proc = subprocess.run([script, *args], cwd=cwd, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=60)
    out = proc.stdout.decode("utf-8", "replace")
    check(proc.returncode == 0, "%s %s failed (%d):\n%s" % (script, args, proc.returncode, out))
    with open(log) as f:
        return [tuple(line.rstrip("\n").split("|", 1)) for line in f]


def test_entry_script(checkout, work):
    root, tools = fake_checkout(checkout, work)
    caller = os.path.join(work, "caller")
    os.makedirs(caller, exist_ok=True)
    log = os.path.join(work, "calls.log")
    # Called by a relative path from another folder, with relative paths in the flags.
    calls = run(os.path.join("..", "checkout", "lumenframe"), caller,
                ["--headless", "--device", "rel", "--script", "s.txt"], tools, log)
    phone = [c for c in calls if c[0].startswith("lumenframe-phone")]
    check(phone == [("lumenframe-phone --headless --device rel --script s.txt", caller)],
          "the phone was not run from the caller's folder with its flags: %s" % calls)
    check(not any(c[0].startswith("cmake --preset default") for c in calls),
          "a finished build folder was configured again: %s" % calls)
    check(any(c[0].startswith("cmake --build --preset default -j ") and c[0].endswith(" --target phone") and
              c[1] == root for c in calls), "the phone's build did not run in the checkout: %s" % calls)

    calls = run(os.path.join(root, "lumenframe"), caller, ["test"], tools, log)
    configures = [c[0] for c in calls if c[0].startswith("cmake --preset")]
    for preset in ("armhf", "asan", "fuzz"):
        check("cmake --preset %s --fresh" % preset in configures,
              "build/%s, without a finished configure, was not configured afresh: %s" % (preset, configures))
    check(not any(c.startswith("cmake --preset default") for c in configures),
          "a finished build folder was configured again: %s" % configures)
    check(all(c[1] == root for c in calls if not c[0].startswith("setup-deps")),
          "the build ran outside the checkout: %s" % calls)


def test_real_phone(phone, work):
    caller = os.path.join(work, "elsewhere")
    shutil.rmtree(caller, ignore_errors=True)
    os.makedirs(caller)
    write(os.path.join(caller, "s.txt"), "dump seen.json\nquit\n")
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    wrapper = os.environ.get("LUMENFRAME_EXEC_WRAPPER", "").split()
    proc = subprocess.run([*wrapper, phone, "--headless", "--device", "rel", "--script", "s.txt"], cwd=caller,
                          env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=240)
    out = proc.stdout.decode("utf-8", "replace")
    check(proc.returncode == 0, "the phone failed (%d):\n%s" % (proc.returncode, out))
    check(os.path.isfile(os.path.join(caller, "rel", "widgets", "photo", "config.ini")),
          "the relative device root was not made in the caller's folder:\n%s" % out)
    check(os.path.isfile(os.path.join(caller, "seen.json")), "the script's dump is not beside the script")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--checkout", required=True)
    ap.add_argument("--phone", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    work = os.path.join(args.work, "lumenframe_script")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        test_entry_script(args.checkout, work)
        test_real_phone(args.phone, work)
    except (Failure, subprocess.TimeoutExpired) as e:
        print("FAIL: %s" % e)
        print("(files kept in %s)" % work)
        return 1
    print("PASS")
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
