#!/usr/bin/env python3
"""The house rule of one system target, checked as part of its build: its sources and
headers include only the C++ standard library and headers of the folders its include roots
hold (platform/ and what it may see of store/, widget/, config/); platform/'s own files may
also include the SDK headers its Windows port is written against, and only platform/ headers.
The target's include path must hold nothing but those roots, so that nothing else resolves.

check_includes.py --target NAME --root DIR... --own DIR... --include-dirs "A;B"
                  --stamp FILE --depfile FILE -- SOURCE...

Every #include line counts, whatever #if surrounds it (both builds' branches are checked).
Exits 1 with one line a fault, in the compilers' form (file:line: error: ...); on success
writes the stamp and a depfile naming every file read, and the folders, so that a change to
any of them, or a new file, runs it again."""
import argparse
import os
import pathlib
import re
import sys

# The headers of the C++20 standard library, the C library's in their <cxxx> form only.
STANDARD = set("""
algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex
concepts condition_variable coroutine deque exception execution filesystem format
forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream
iterator latch limits list locale map memory memory_resource mutex new numbers numeric
optional ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex
source_location span sstream stack stdexcept stop_token streambuf string string_view
strstream syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map
unordered_set utility valarray variant vector version
cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg
cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
""".split())

# What platform/ itself includes of the Windows SDK (platform/win32/sdk.h, platform/os/com.h),
# allowed in platform/'s files alone.
PLATFORM_SDK = {"windows.h", "objbase.h"}

DIRECTIVE = re.compile(r'^[ \t]*#[ \t]*(include\w*|import)\b[ \t]*(.*)$')
HAS_INCLUDE = re.compile(r'__has_include(?:_next)?\s*\(\s*([<"][^>"]*[>"])\s*\)')


def strip_comments(text):
    """The text with comments blanked (line breaks kept) and literals left as they are, so
    that neither a commented-out #include counts nor a string hides one."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i) and re.match(r'R"[^(\s]*\(', text[i:]):
            delim = re.match(r'R"([^(\s]*)\(', text[i:]).group(1)
            j = text.find(")" + delim + '"', i)
            j = n if j < 0 else j + len(delim) + 2
            out.append(text[i:j])
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def includes(path):
    """(line, spelling) of every include of the file: the directive's operand as written."""
    text = strip_comments(path.read_text(encoding="utf-8", errors="replace"))
    found = []
    for number, line in enumerate(text.splitlines(), 1):
        m = DIRECTIVE.match(line)
        if m:
            kind, operand = m.group(1), m.group(2).strip()
            found.append((number, operand if kind == "include" else f"#{kind} {operand}"))
            continue
        for spelling in HAS_INCLUDE.findall(line):
            found.append((number, spelling))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", required=True)
    parser.add_argument("--source-dir", required=True, type=pathlib.Path)
    parser.add_argument("--root", action="append", default=[], type=pathlib.Path)
    parser.add_argument("--own", action="append", default=[])
    parser.add_argument("--include-dirs", default="")
    parser.add_argument("--stamp", required=True, type=pathlib.Path)
    parser.add_argument("--depfile", required=True, type=pathlib.Path)
    parser.add_argument("sources", nargs="*", type=pathlib.Path)
    args = parser.parse_args()

    source_dir = args.source_dir.resolve()
    roots = [r.absolute() for r in args.root]
    faults = []

    def shown(path):
        try:
            return path.relative_to(source_dir).as_posix()
        except ValueError:
            return path.as_posix()

    # Nothing but the roots on the include path: a folder beside them would let any
    # header of the tree resolve.
    for d in filter(None, args.include_dirs.split(";")):
        if pathlib.Path(d).absolute() not in roots:
            faults.append(f"{args.target}: error: include folder {d} is none of the target's "
                          f"roots ({', '.join(r.as_posix() for r in roots)})")

    rooms = sorted({entry.name for r in roots if r.is_dir() for entry in r.iterdir()})

    def resolve(spelling):
        for r in roots:
            candidate = r / spelling
            if candidate.is_file():
                return candidate.resolve()
        return None

    todo = [p.resolve() for p in args.sources]
    for own in args.own:
        folder = source_dir / own
        todo += sorted(p.resolve() for p in folder.rglob("*") if p.suffix in (".h", ".cpp"))
    seen = set()
    read = []
    while todo:
        path = todo.pop(0)
        if path in seen:
            continue
        seen.add(path)
        read.append(path)
        in_platform = shown(path).startswith("platform/")
        may = ["platform"] if in_platform else rooms
        for number, spelling in includes(path):
            where = f"{shown(path)}:{number}: error:"
            if spelling.startswith("<") and spelling.endswith(">"):
                name = spelling[1:-1]
                if name in STANDARD or (in_platform and name in PLATFORM_SDK):
                    continue
                allowed = "the C++ standard library"
                if in_platform:
                    allowed += " and the SDK headers platform/ is ported to"
                faults.append(f"{where} {spelling} is not a header of {allowed}; the system "
                              f"includes only platform/ headers and the C++ standard library")
                continue
            if not (spelling.startswith('"') and spelling.endswith('"') and len(spelling) > 2):
                faults.append(f"{where} '{spelling}' is no include of a named header")
                continue
            name = spelling[1:-1]
            parts = name.split("/")
            if name.startswith("/") or "\\" in name or ".." in parts or "." in parts:
                faults.append(f"{where} \"{name}\" must be named from the tree's top, "
                              f"without '.', '..' or '\\'")
                continue
            if parts[0] not in may:
                faults.append(f"{where} \"{name}\": {shown(path).split('/')[0]}/ of "
                              f"{args.target} may include only "
                              f"{', '.join(m + '/' for m in may)} and the C++ standard library")
                continue
            found = resolve(name)
            if found is None:
                faults.append(f"{where} \"{name}\" is under none of the target's roots")
                continue
            todo.append(found)

    args.stamp.unlink(missing_ok=True)
    if faults:
        for f in faults:
            print(f, file=sys.stderr)
        return 1
    folders = sorted({p.parent for p in read})
    deps = [p.as_posix().replace(" ", "\\ ") for p in read + folders]
    args.depfile.write_text(args.stamp.as_posix().replace(" ", "\\ ") + ": " +
                            " \\\n  ".join(deps) + "\n")
    args.stamp.write_text(f"{len(read)} files, their includes within the house rule\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
