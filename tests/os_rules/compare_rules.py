#!/usr/bin/env python3
"""Holds the emulated phone's OS rules against Wine's: runs the cases (os_rules_cases.cpp) on
both witnesses and compares them case by case with the differences platform/README.md names.

Every case must agree, or be named in the README's table "The rule suite: where the emulator
and Wine differ" with a kind that fits how it differs:

  the emulator succeeds where Wine fails (kinder)    ce-kinder, wine-fault
  the emulator fails where Wine succeeds (stricter)  ce-stricter, chosen-stricter, wine-fault
  both fail with different errors                    error-code, ce-stricter, chosen-stricter, wine-fault
  both give the same result with another detail      ce-kinder, ce-stricter, chosen-stricter,
                                                     error-code, wine-fault

A ce-* row cites a Windows Embedded CE 6.0 page, a wine-fault row the Windows page that Wine
departs from. A row that no longer matches a difference fails too, so the table stays true.

  compare_rules.py --readme platform/README.md --wine os_rules_cases.exe --prefix DIR
                   (--emulator PROGRAM | --emulator-build BUILD_DIR) [--out DIR]
  compare_rules.py --readme ... --emulator-output FILE --wine-output FILE
"""
import argparse
import fnmatch
import os
import pathlib
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import run_rules  # noqa: E402

SECTION = "The rule suite: where the emulator and Wine differ"
KINDS = {
    "kinder": {"ce-kinder", "wine-fault"},
    "stricter": {"ce-stricter", "chosen-stricter", "wine-fault"},
    "code": {"error-code", "ce-stricter", "chosen-stricter", "wine-fault"},
    "detail": {"ce-kinder", "ce-stricter", "chosen-stricter", "error-code", "wine-fault"},
}
ALL_KINDS = set().union(*KINDS.values())
HOW = {
    "kinder": "the emulator succeeds where Wine fails",
    "stricter": "the emulator fails where Wine succeeds",
    "code": "the emulator fails with another error",
    "detail": "the emulator gives another result",
}
# A page cited inline, [title](address), or by reference, [title][name] with "[name]: address".
LINK = re.compile(r"\[([^\]]+)\]\((https?://[^)\s]+)\)")
REFERENCE = re.compile(r"\[([^\]]+)\]\[([^\]]+)\]")
DEFINITION = re.compile(r"^\[([^\]]+)\]:\s*(\S+)", re.M)


def read_rows(readme):
    """The table's rows: [(patterns, kind, source text)], and the problems found in it."""
    text = pathlib.Path(readme).read_text(encoding="utf-8")
    parts = re.split(r"^## ", text, flags=re.M)
    body = next((p for p in parts if p.startswith(SECTION)), None)
    if body is None:
        return [], [f"platform/README.md has no section '## {SECTION}'"]
    addresses = dict(DEFINITION.findall(text))
    rows, problems = [], []
    for line in body.splitlines():
        if not line.startswith("|") or line.startswith("|---"):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 4 or cells[0] == "cases":
            continue
        patterns = re.findall(r"`([^`]+)`", cells[0])
        kind = cells[1].strip("`")
        source = cells[3]
        where = f"row {cells[0]}"
        if not patterns:
            problems.append(f"{where}: names no case")
        if kind not in ALL_KINDS:
            problems.append(f"{where}: unknown kind {kind!r}")
        links = LINK.findall(source) + [(title, addresses.get(name, ""))
                                         for title, name in REFERENCE.findall(source)]
        for title, url in links:
            if not url:
                problems.append(f"{where}: the page '{title}' has no address")
        if kind.startswith("ce-") and not any(
                "Windows Embedded CE 6.0" in title or "winembedded.60" in url for title, url in links):
            problems.append(f"{where}: a {kind} row cites a Windows Embedded CE 6.0 page")
        if kind == "wine-fault" and not links:
            problems.append(f"{where}: a wine-fault row cites the Windows page Wine departs from")
        rows.append((patterns, kind, source))
    return rows, problems


def classify(emu, wine):
    """How the emulator's result differs from Wine's: None when they agree."""
    if emu == wine:
        return None
    (er, ed, ee), (wr, wd, we) = emu, wine
    if er == "ok" and wr == "fail":
        return "kinder"
    if er == "fail" and wr == "ok":
        return "stricter"
    if er == "fail" and ee != we:
        return "code"
    return "detail"


def show(result):
    r, d, e = result
    return f"{r}{':' + d if d else ''} {e}"


def compare(emu_text, wine_text, readme):
    emu, emu_problems = run_rules.parse(emu_text)
    wine, wine_problems = run_rules.parse(wine_text)
    rows, problems = read_rows(readme)
    problems = [f"README: {p}" for p in problems]
    problems += [f"emulator run: {p}" for p in emu_problems]
    problems += [f"Wine run: {p}" for p in wine_problems]
    used = set()
    table = []
    for name in sorted(set(emu) | set(wine)):
        if name not in emu or name not in wine:
            problems.append(f"{name}: ran only on {'the emulator' if name in emu else 'Wine'}")
            continue
        how = classify(emu[name], wine[name])
        if how is None:
            continue
        matching = [i for i, (pats, _, _) in enumerate(rows)
                    if any(fnmatch.fnmatchcase(name, p) for p in pats)]
        fitting = [i for i in matching if rows[i][1] in KINDS[how]]
        used.update(fitting)
        status = rows[fitting[0]][1] if fitting else "UNLISTED"
        if not fitting:
            named = ", ".join(rows[i][1] for i in matching)
            problems.append(f"{name}: {HOW[how]} (emulator {show(emu[name])}, "
                            f"Wine {show(wine[name])})" +
                            (f"; listed as {named}, which does not fit" if matching else
                             "; not listed in platform/README.md"))
        table.append((name, how, status, show(emu[name]), show(wine[name])))
    for i, (pats, kind, _) in enumerate(rows):
        if i not in used:
            problems.append(f"README row {', '.join(pats)} ({kind}) matches no difference: "
                            "both witnesses agree there now")
    return emu, table, problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--readme", required=True)
    ap.add_argument("--wine", help="the cases built for Windows")
    ap.add_argument("--prefix", default=os.environ.get("WINEPREFIX"),
                    help="the Wine prefix to run them in (default $WINEPREFIX)")
    ap.add_argument("--drive", default="b", help="the prefix's drive letter for the device root")
    ap.add_argument("--emulator", help="the cases built for the emulated phone")
    ap.add_argument("--emulator-build", help="the default preset's build folder: its cases are "
                    "brought up to date there and run")
    ap.add_argument("--emulator-output", help="a saved emulator run instead")
    ap.add_argument("--wine-output", help="a saved Wine run instead")
    ap.add_argument("--out", help="a folder for both runs' lines")
    args = ap.parse_args()

    with tempfile.TemporaryDirectory(prefix="lfrules-") as work:
        if args.emulator_output:
            emu_text = pathlib.Path(args.emulator_output).read_text()
        else:
            program = args.emulator
            if args.emulator_build:
                build = pathlib.Path(args.emulator_build)
                source = pathlib.Path(__file__).resolve().parents[2]
                if not (build / "build.ninja").exists():
                    if build.resolve() != (source / "build" / "default").resolve():
                        print(f"compare_rules: {build} is not configured", file=sys.stderr)
                        return 1
                    subprocess.run(["cmake", "--preset", "default"], cwd=source, check=True,
                                   stdout=subprocess.DEVNULL)
                subprocess.run(["cmake", "--build", str(build), "--target", "os_rules_cases"],
                               check=True, stdout=subprocess.DEVNULL)
                program = str(build / "bin" / "os_rules_cases")
            if not program:
                ap.error("--emulator, --emulator-build or --emulator-output is needed")
            emu_text = run_rules.run_emulator(program, pathlib.Path(work) / "emulator")
        if args.wine_output:
            wine_text = pathlib.Path(args.wine_output).read_text()
        else:
            if not args.wine or not args.prefix:
                ap.error("--wine and --prefix, or --wine-output, are needed")
            wine_text = run_rules.run_wine(args.wine, pathlib.Path(work) / "wine", args.prefix,
                                           args.drive)
    if args.out:
        out = pathlib.Path(args.out)
        out.mkdir(parents=True, exist_ok=True)
        (out / "emulator.txt").write_text(emu_text)
        (out / "wine.txt").write_text(wine_text)

    emu, table, problems = compare(emu_text, wine_text, args.readme)
    print(f"{len(emu)} cases; {len(table)} differ from Wine")
    for name, how, status, e, w in table:
        print(f"  {name:55} {how:8} {status:15} emulator {e:22} Wine {w}")
    for p in problems:
        print("FAIL:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
