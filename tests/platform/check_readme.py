#!/usr/bin/env python3
"""Holds platform/README.md against the headers: every top-level function, class, type and
constant declared under platform/ must be named in the table of its header's section, by name
or by a prefix pattern such as `ERROR_*`. Exits 1 and lists what is missing."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent.parent)
readme = (root / "platform/README.md").read_text(encoding="utf-8")

# The README's sections, one per header or header folder.
sections = {}
for part in re.split(r"^## ", readme, flags=re.M)[1:]:
    title, _, body = part.partition("\n")
    sections[title.strip()] = body

patterns = [
    re.compile(r"^(?:class|struct)\s+(\w+)\s*[:{]", re.M),
    re.compile(r"^enum\s+(\w+)", re.M),
    re.compile(r"^using\s+(\w+)\s*=", re.M),
    re.compile(r"^(?:inline\s+)?constexpr\s+[\w:]+\s+(\w+)\s*=", re.M),
    re.compile(r"^inline\s+[\w:]+\s+const\s+(\w+)\s*=", re.M),
    # Free functions: an unindented declaration "type name(".
    re.compile(r"^(?!return|using|class|struct|enum|static_assert|#)[A-Za-z_][\w:<>]*"
               r"(?:\s+[\w:<>]+)*[\s\*&]+(\w+)\s*\(", re.M),
]


def named(name, body):
    if re.search(r"`[^`]*\b" + re.escape(name) + r"\b[^`]*`", body):
        return True
    for prefix in re.findall(r"`(\w+_)\*`", body):
        if name.startswith(prefix):
            return True
    return False


missing = []
for header in sorted((root / "platform").rglob("*.h")):
    rel = header.relative_to(root).as_posix()
    folder = rel.rsplit("/", 1)[0] + "/"
    body = next((b for t, b in sections.items() if t.split()[0] == rel), None)
    if body is None:  # a section for the whole folder
        body = next((b for t, b in sections.items() if t.split()[0] == folder), None)
    if body is None:
        missing.append(f"{rel}: no section")
        continue
    text = re.sub(r"//.*", "", header.read_text(encoding="utf-8"))
    names = set()
    for p in patterns:
        names.update(p.findall(text))
    for name in sorted(names):
        if name in ("operator",) or name.endswith("Private") or name.endswith("Impl"):
            continue
        if not named(name, body):
            missing.append(f"{rel}: {name}")

for m in missing:
    print("not in platform/README.md:", m)
sys.exit(1 if missing else 0)
