#!/usr/bin/env python3
"""End-to-end scenarios: the real phone (headless screen server, home screen, widget
library, settings program) in a fresh device root, driven by an automation script.
Assertions are made on the screen dump, the settings file's bytes and the modem's log.

Usage: e2e.py --phone PATH --work DIR --scenario NAME
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

CRLF = "\r\n"
# The home screen's grid starts at (8, 30) on the screen; the widget sits at its origin.
WIDGET_X, WIDGET_Y = 8, 30
CELL_W, CELL_H = 116, 138
# The work area starts below a 30-pixel status bar.
WORK_TOP = 30
# The settings program's form fields, by the labels they show. Places on the settings
# program's screens are never written here: the scripts name what they tap (a label, a
# text, a control's class) and the phone finds it on the screen as it is then.
FIELD_LABEL = {"across": "宽度格数", "down": "高度格数", "border": "边框大小", "period": "切换间隔",
               "fade": "淡入淡出"}
# A double-tap in the widget's corner (the front-most widget a tap there reaches) starts
# the settings program.
CORNER = "dbltap 40 40 in CPictureWidget\n"
SEED = 7
# Where the programs run emulated, every bound waited within stretches by this.
TIME_SCALE = int(os.environ.get("LUMENFRAME_TEST_TIME_SCALE", "1") or "1")
TIME_SCALE = TIME_SCALE if 1 < TIME_SCALE <= 100 else 1


def stretch_bounds(script):
    """The script with the bound of every waitfor and waitmodem stretched by the time scale."""
    out = []
    for line in script.split("\n"):
        words = line.split(" ")
        if words[0] in ("waitfor", "waitmodem") and len(words) > 2 and words[-1].isdigit():
            words[-1] = str(int(words[-1]) * TIME_SCALE)
        out.append(" ".join(words))
    return "\n".join(out)


class Failure(Exception):
    pass


def check(cond, message):
    if not cond:
        raise Failure(message)


def crt_rand_first(seed):
    """The first value of the device's run-time generator after srand(seed)."""
    state = (seed * 214013 + 2531011) & 0xFFFFFFFF
    return (state >> 16) & 0x7FFF


def ini_bytes(lines):
    return b"\xff\xfe" + CRLF.join(lines).encode("utf-16-le")


def ini_lines(data):
    check(data[:2] == b"\xff\xfe", "settings file lacks the UTF-16 byte-order mark: %r" % data[:8])
    text = data[2:].decode("utf-16-le")
    return text.split(CRLF) if text else []


class Phone:
    def __init__(self, phone, work, name):
        self.phone = phone
        self.dir = os.path.join(work, name)
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        self.root = os.path.join(self.dir, "device")
        self.runs = 0

    def path(self, *device_path):
        return os.path.join(self.root, *device_path)

    def settings_path(self):
        return self.path("widgets", "photo", "config.ini")

    def write_settings(self, data):
        with open(self.settings_path(), "wb") as f:
            f.write(data)

    def read_settings(self):
        with open(self.settings_path(), "rb") as f:
            return f.read()

    def modem_log(self):
        p = self.path(".emulator", "modem.log")
        return open(p, "rb").read() if os.path.exists(p) else b""

    def run(self, script, expect_ok=True, timeout=240, extra_args=(), seed=SEED):
        """Runs the phone with the script (the fixed seed in the environment unless None);
        returns (status, output)."""
        self.runs += 1
        name = "run%d" % self.runs
        script_path = os.path.join(self.dir, name + ".lfs")
        with open(script_path, "w", encoding="utf-8") as f:
            f.write(stretch_bounds(script))
        env = dict(os.environ)
        env.pop("LUMENFRAME_RANDOM_SEED", None)
        if seed is not None:
            env["LUMENFRAME_RANDOM_SEED"] = str(seed)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        # A foreign-architecture build starts its programs through the wrapper.
        wrapper = os.environ.get("LUMENFRAME_EXEC_WRAPPER", "").split()
        proc = subprocess.run([*wrapper, self.phone, "--device", self.root, "--headless", "--script", script_path,
                               *extra_args],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                              timeout=timeout * TIME_SCALE)
        out = proc.stdout.decode("utf-8", "replace")
        if expect_ok and proc.returncode != 0:
            raise Failure("phone run %s failed (status %d):\n%s\n--- script ---\n%s" %
                          (name, proc.returncode, out, script))
        # Asked to end, every app ends by itself (the settings program included, whichever
        # window it shows), so none is killed.
        if expect_ok and "did not end when asked" in out:
            raise Failure("phone run %s had to kill an app:\n%s" % (name, out))
        return proc.returncode, out

    def setup(self):
        """Prepares the device root (assets, deliverables, sample photos)."""
        self.run("quit\n")

    def dump(self, name):
        with open(os.path.join(self.dir, name), encoding="utf-8") as f:
            return json.load(f)


def windows_of(dump, cls=None):
    return [w for w in dump["windows"] if cls is None or w["class"] == cls]


def controls_of(dump, ctype):
    return [c for w in dump["windows"] if w.get("visible", True) for c in w["controls"] if c["type"] == ctype]


def all_texts(dump):
    out = []
    for w in dump["windows"]:
        if not w.get("visible", True):
            continue
        out.append(w.get("title", ""))
        for c in w["controls"]:
            out.extend(c.get("texts", []))
    return out


def widget_rect(dump, window_class="CHomeWnd"):
    ws = [c for w in windows_of(dump, window_class) for c in w["controls"] if c["type"] == "CPictureWidget"]
    check(len(ws) == 1, "expected one CPictureWidget in %s, found %d: %s" % (window_class, len(ws), dump))
    return ws[0]["rect"]


def known_settings(pictures, across=2, down=2, border=0, period=0, options=()):
    """options: further lines of [setting], such as "fill=1"."""
    lines = ["[setting]", "xGrid=%d" % across, "yGrid=%d" % down, "inflate=%d" % border,
             "period=%d" % period, *options, "[photo]", "total=%d" % len(pictures)]
    for i, (path, phone) in enumerate(pictures):
        lines += ["path%d=%s" % (i, path), "phone%d=%s" % (i, phone)]
    return lines


def clear_and_type(field, text, backspaces=6):
    return ("tapfield %s\nkey end\n" % FIELD_LABEL[field] + "key backspace\n" * backspaces +
            "type %s\n" % text)


def at_widget_centre(gesture, across, down, *numbers):
    """A gesture at the centre of a widget of across x down cells, wherever it is."""
    args = [across * CELL_W // 2, down * CELL_H // 2, *numbers]
    return "%s %s in CPictureWidget\n" % (gesture, " ".join(str(a) for a in args))


def flat_controls(controls):
    """The visible controls of a window's tree, each followed by its children."""
    out = []
    for c in controls:
        if c.get("visible", True) is False:
            continue
        out.append(c)
        out.extend(flat_controls(c.get("controls", [])))
    return out


def find_fields(controls, label):
    """The edit fields labelled `label`, found as the phone's tapfield finds them: those
    showing the label as a text of their own, else those level with a control showing it."""
    flat = flat_controls(controls)
    edits = [c for c in flat if "Edit" in c["type"]]
    own = [c for c in edits if label in c.get("texts", [])]
    if own:
        return own
    rows = []
    for c in flat:
        if "Edit" in c["type"]:
            continue
        places = [p["rect"] for p in c.get("parts", []) + c.get("items", []) if p.get("text") == label]
        if label in c.get("texts", []):
            places.append(c["rect"])
        rows += [r[1] + r[3] / 2 for r in places]
    return [e for e in edits if any(e["rect"][1] <= y < e["rect"][1] + e["rect"][3] for y in rows)]


def field_text(dump, field):
    """The value the settings form's field shows (its first text, unless that is its label)."""
    label = FIELD_LABEL[field]
    for w in windows_of(dump, "CMainWnd"):
        fields = find_fields(w["controls"], label)
        check(len(fields) <= 1, "%d fields are labelled %s: %s" % (len(fields), label, fields))
        if fields:
            texts = fields[0].get("texts", [])
            return texts[0] if texts and texts[0] != label else ""
    raise Failure("no edit field labelled %s: %s" % (label, dump))


# --- scenarios -------------------------------------------------------------------------

def scenario_config_cycle(p):
    """Corner double-tap, form edits, preview, list edits, import, exit, hold to dial."""
    p.setup()
    p.write_settings(ini_bytes(known_settings(
        [(r"\Disk\photo\forest.jpg", ""), (r"\Disk\photo\meadow.png", "")])))
    # After the cycle the list is forest (numbered), sunset, night; the widget restarts with
    # the fixed seed, so the first picture shown is known. Double-tap until forest shows.
    shown = (crt_rand_first(SEED) % 3 + 1) % 3
    advances = (3 - shown) % 3
    script = "dump home0.json\n"
    script += CORNER
    script += "waitfor 宽度格数 20000\n"
    script += clear_and_type("across", "3") + clear_and_type("border", "10") + clear_and_type("period", "6")
    script += "taptext 预览\ndump preview.json\nshot preview.png\n"
    script += "taptext 返回\n"
    script += "taptext 图片列表--->\nshot list.png\n"
    # The first row is forest's: give it a number.
    script += "taptext \\Disk\\photo\\forest.jpg\ntype 10086\nshot editor.png\n"
    # A keypad may have a 完成 key of its own: press the toolbar's.
    script += "tapin UiToolbar_Text 完成\n"
    # Swipe the second row (meadow's) left, then tap the delete button it reveals.
    script += "drag 420 60 60 60 400 on \\Disk\\photo\\meadow.png\ntaptext 删除\n"
    script += "taptext 添加\nshot browser.png\n"
    script += "taptext ○ sunset.jpg\ntaptext ○ night.jpg\ntaptext 确定\n"
    script += "dump list.json\ntaptext 返回\n"
    # Locked, the restarted widget's 6 s period cannot change the picture under the
    # double-taps below, however slow the machine; taps and holds work as unlocked.
    script += "waitfor 当前共有3 张 10000\nlock on\ntaptext 退出\n"
    script += "dump home1.json\nshot home1.png\n"
    script += at_widget_centre("dbltap", 3, 2) * advances
    script += at_widget_centre("hold", 3, 2, 900) + "dump home2.json\nquit\n"
    p.run(script)

    check(widget_rect(p.dump("home0.json")) == [WIDGET_X, WIDGET_Y, 232, 276], "initial tile")
    preview = p.dump("preview.json")
    check([0, WORK_TOP, 348, 276] == widget_rect(preview, "CMainWnd"), "preview tile")
    check(controls_of(preview, "UiToolbar_Text")[0]["rect"] == [0, 655, 480, 65], "toolbar moved in preview")
    list_texts = all_texts(p.dump("list.json"))
    for t in ("10086", r"\Disk\photo\forest.jpg", r"\Disk\photo\sunset.jpg", r"\Disk\photo\night.jpg"):
        check(t in list_texts, "list lacks %r: %s" % (t, list_texts))
    check(r"\Disk\photo\meadow.png" not in list_texts, "removed row still listed")
    check(widget_rect(p.dump("home1.json")) == [WIDGET_X, WIDGET_Y, 348, 276], "restarted tile")
    lines = ini_lines(p.read_settings())
    for want in ("xGrid=3", "yGrid=2", "inflate=10", "period=6", "total=3", r"path0=\Disk\photo\forest.jpg",
                 "phone0=10086", "phone1=", "phone2="):
        check(want in lines, "settings lack %r: %s" % (want, lines))
    # The two imported photos follow in the browser's order.
    added = sorted(l.split("=", 1)[1] for l in lines if l.startswith(("path1=", "path2=")))
    check(added == [r"\Disk\photo\night.jpg", r"\Disk\photo\sunset.jpg"], "imported paths: %s" % added)
    log = p.modem_log()
    check(log == b"ATD10086;\r\n", "modem log: %r" % log)


def scenario_no_waits(p):
    """Scripts without a single wait: each command sees what the ones before it did."""
    p.setup()
    p.write_settings(ini_bytes(known_settings(
        [(r"\Disk\photo\forest.jpg", ""), (r"\Disk\photo\meadow.png", "")])))
    corner = CORNER + "waitfor 宽度格数 20000\n"
    # Tap a field, then type into it at once; type, then dump at once.
    script = corner
    for field, text in (("period", "7"), ("border", "3"), ("across", "4")):
        script += clear_and_type(field, text, backspaces=4)
    script += "dump form.json\nquit\n"
    p.run(script)
    form = p.dump("form.json")
    for field, want in (("period", "7"), ("border", "3"), ("across", "4")):
        got = field_text(form, field)
        check(got == want, "the %s field shows %r, not %r" % (field, got, want))
    # A number edited in the list, Done, Back, quit: the list's save is in the file.
    script = corner + "taptext 图片列表--->\n"
    script += "taptext \\Disk\\photo\\forest.jpg\ntype 10086\ntapin UiToolbar_Text 完成\n"
    script += "dump list.json\ntaptext 返回\nquit\n"
    p.run(script)
    # quit while the settings program shows a modal window: it ends by itself.
    p.run(corner + "taptext 图片列表--->\ntaptext \\Disk\\photo\\forest.jpg\nquit\n")
    check("10086" in all_texts(p.dump("list.json")), "the list lacks the number: %s" % all_texts(p.dump("list.json")))
    lines = ini_lines(p.read_settings())
    check("phone0=10086" in lines, "the settings lack the number saved on Back: %s" % lines)


def scenario_rejected_fields(p):
    """Bad form values give their messages in order and save nothing."""
    p.setup()
    before = ini_bytes(known_settings([(r"\Disk\photo\forest.jpg", "")]))
    p.write_settings(before)
    script = CORNER + "waitfor 宽度格数 20000\n"
    script += clear_and_type("across", "0") + clear_and_type("period", "5")
    script += "taptext 预览\nwaitfor 宽度格数（1~4) 5000\ndump box1.json\ntaptext 确定\n"
    script += "waitfor 切换间隔只能是 0（不切换），或大于5 5000\ndump box2.json\ntaptext 确定\n"
    script += "dump form.json\ntaptext 退出\nquit\n"
    p.run(script)
    check("宽度格数（1~4)" in all_texts(p.dump("box1.json")), "first message")
    check("切换间隔只能是 0（不切换），或大于5" in all_texts(p.dump("box2.json")), "second message")
    check("预览" in all_texts(p.dump("form.json")), "form stays after rejection")
    check(p.read_settings() == before, "settings file changed by a rejected preview")


def scenario_second_instance(p):
    """A second start of the settings program brings the first forward and ends."""
    p.setup()
    p.write_settings(ini_bytes(known_settings([(r"\Disk\photo\forest.jpg", "")])))
    # The settings program's own preview hosts the widget; a corner double-tap there (the
    # preview's is the front-most) starts a second settings program, which must only
    # bring this window forward.
    script = CORNER + "waitfor 宽度格数 20000\n"
    script += "taptext 预览\ndump preview.json\n"
    script += CORNER + "wait 4000\ndump after.json\n"
    script += "taptext 返回\ntaptext 退出\nquit\n"
    p.run(script)
    widget_rect(p.dump("preview.json"), "CMainWnd")  # the double-tap's widget is the preview
    dump = p.dump("after.json")
    mains = windows_of(dump, "CMainWnd")
    check(len(mains) == 1, "expected one settings window, found %d" % len(mains))
    check(dump["windows"][0]["class"] == "CMainWnd", "settings window not in front: %s" %
          [w["class"] for w in dump["windows"]])
    check(len(controls_of(dump, "CPictureWidget")) == 2, "preview and home widget expected")


def scenario_rotation(p):
    """Rotation while unlocked, none while locked or with the gate closed."""
    p.setup()
    pics = [(r"\Disk\photo\forest.jpg", ""), (r"\Disk\photo\sunset.jpg", ""), (r"\Disk\photo\night.jpg", "")]
    p.write_settings(ini_bytes(known_settings(pics, period=1)))
    # A change comes a period after the last and then takes the widget's work, which a
    # busy machine stretches: a change is looked for over six shots, and a still spell is
    # begun only once a change under way before it has had time to show.
    def shots(prefix):
        return "".join("wait 500\nshot %s%d.png\n" % (prefix, i) for i in range(1, 7))
    script = "wait 1500\nshot a0.png\n" + shots("a")                                  # unlocked: changes
    script += "lock on\nwait 1500\nshot b0.png\nwait 2500\nshot b1.png\nlock off\n"  # locked: still
    script += shots("c")                                                              # unlocked again
    script += "gate closed\nwait 1500\nshot d0.png\nwait 2500\nshot d1.png\ngate open\n"
    script += shots("e") + "quit\n"
    p.run(script)
    tile = (WIDGET_X + 10, WIDGET_Y + 10, WIDGET_X + 222, WIDGET_Y + 266)

    def crop(name):
        return png_region(os.path.join(p.dir, name), tile)

    def changed(since, prefix):
        before = crop(since)
        return any(crop("%s%d.png" % (prefix, i)) != before for i in range(1, 7))
    check(changed("a0.png", "a"), "picture did not change while unlocked")
    check(crop("b0.png") == crop("b1.png"), "picture changed while locked")
    check(changed("b1.png", "c"), "picture did not change after unlocking")
    check(crop("d0.png") == crop("d1.png"), "picture changed with the gate closed")
    check(changed("d1.png", "e"), "picture did not change after opening the gate")


def scenario_real_modem(p):
    """--modem points COM9: at a serial device of the host: the dial goes there."""
    import tty
    p.setup()
    p.write_settings(ini_bytes(known_settings([(r"\Disk\photo\forest.jpg", "12345")])))
    master, slave = os.openpty()
    tty.setraw(master)
    try:
        p.run(at_widget_centre("hold", 2, 2, 900) + "wait 1500\nquit\n",
              extra_args=("--modem", os.ttyname(slave)))
        os.set_blocking(master, False)
        try:
            got = os.read(master, 4096)
        except BlockingIOError:
            got = b""
    finally:
        os.close(master)
        os.close(slave)
    check(got == b"ATD12345;\r\n", "the serial device received %r" % got)
    check(p.modem_log() == b"", "the emulated modem answered too: %r" % p.modem_log())


def scenario_bounding_port(p):
    """COM9:'s driver bounds reads and writes by default (the device's own blocks a read
    until its count arrives, as every other dial here meets it): the dial comes back too."""
    p.setup()
    p.write_settings(ini_bytes(known_settings([(r"\Disk\photo\forest.jpg", "（010）\u3000１２３４５")])))
    with open(p.path(".emulator", "ports", "COM9.timeouts"), "w") as f:
        f.write("10 0 100 0 3000\n")
    # Once the dial is back the home screen takes the corner double-tap again.
    script = at_widget_centre("hold", 2, 2, 900)
    script += CORNER + "waitfor 宽度格数 20000\ntaptext 退出\nquit\n"
    p.run(script, timeout=120)
    log = p.modem_log()
    check(log == b"ATD01012345;\r\n", "modem log: %r" % log)


def scenario_second_preview(p):
    """A second preview after a change of cells shows the new size; full-width digits read."""
    p.setup()
    p.write_settings(ini_bytes(known_settings([(r"\Disk\photo\forest.jpg", "")], across=1, down=1)))
    script = CORNER + "waitfor 宽度格数 20000\n"
    script += "taptext 预览\nwaitfor 返回 20000\ndump first.json\n"
    script += "taptext 返回\nwaitfor 预览 5000\n"
    script += clear_and_type("across", "４") + clear_and_type("period", "１０")
    script += "taptext 预览\nwaitfor 返回 20000\ndump second.json\nshot second.png\n"
    script += "taptext 返回\nwaitfor 预览 5000\ntaptext 退出\nquit\n"
    p.run(script)
    first = widget_rect(p.dump("first.json"), "CMainWnd")
    second_dump = p.dump("second.json")
    second = widget_rect(second_dump, "CMainWnd")
    check(first == [0, WORK_TOP, 116, 138], "first preview tile: %s" % first)
    check(second == [0, WORK_TOP, 464, 138], "second preview tile: %s" % second)
    lines = ini_lines(p.read_settings())
    for want in ("xGrid=4", "yGrid=1", "period=10"):
        check(want in lines, "settings lack %r: %s" % (want, lines))
    # The canvas covers the new tile's right part, beyond the old 1 x 1 square: a pixel
    # there differs from the window's background between the tile and the toolbar.
    toolbar = controls_of(second_dump, "UiToolbar_Text")[0]["rect"]
    x = first[0] + first[2] + (second[2] - first[2]) // 2
    inside = (x, second[1] + second[3] // 2)
    below = (x, (second[1] + second[3] + toolbar[1]) // 2)
    shot, background = (png_region(os.path.join(p.dir, "second.png"), (px, py, px + 1, py + 1))
                        for px, py in (inside, below))
    check(shot != background, "the second preview's tile does not reach beyond the old square "
          "(%s looks like %s)" % (inside, below))


def scenario_cells_change(p):
    """Cells changed in the settings program, preview, exit: the preview shows the new size;
    the home screen's tile follows it where it fits, always within the screen and the grid."""
    p.setup()
    p.write_settings(ini_bytes(known_settings([(r"\Disk\photo\forest.jpg", "")], across=2, down=2)))
    script = "dump home0.json\nshot home0.png\n"
    script += CORNER + "waitfor 宽度格数 20000\n"
    script += clear_and_type("across", "4") + clear_and_type("down", "3")
    script += "taptext 预览\nwaitfor 返回 20000\ndump preview.json\n"
    script += "taptext 退出\nwaitfor 如果您改变了插件大小，请重新加载插件。 10000\ntaptext 确定\n"
    script += "dump home1.json\nshot home1.png\nquit\n"
    p.run(script)
    before = widget_rect(p.dump("home0.json"))
    check(before == [WIDGET_X, WIDGET_Y, 2 * CELL_W, 2 * CELL_H], "home tile before: %s" % before)
    preview = widget_rect(p.dump("preview.json"), "CMainWnd")
    check(preview == [0, WORK_TOP, 4 * CELL_W, 3 * CELL_H], "the preview's tile: %s" % preview)
    after = widget_rect(p.dump("home1.json"))
    check(after == [WIDGET_X, WIDGET_Y, 4 * CELL_W, 3 * CELL_H], "home tile after: %s" % after)
    x, y, w, h = after
    screen = (0, 0, 480, 720)
    grid = (WIDGET_X, WIDGET_Y, WIDGET_X + 4 * CELL_W, WIDGET_Y + 5 * CELL_H)
    for name, (left, top, right, bottom) in (("screen", screen), ("grid", grid)):
        check(x >= left and y >= top and x + w <= right and y + h <= bottom,
              "the home tile %s leaves the %s %s" % (after, name, (left, top, right, bottom)))
    lines = ini_lines(p.read_settings())
    for want in ("xGrid=4", "yGrid=3"):
        check(want in lines, "settings lack %r: %s" % (want, lines))
    # The widget shows where only the wallpaper showed before: beyond the old tile, inside
    # the new one's margin.
    grown = (WIDGET_X + 3 * CELL_W, WIDGET_Y + 2 * CELL_H + 20, WIDGET_X + 3 * CELL_W + 8,
             WIDGET_Y + 2 * CELL_H + 28)
    check(png_region(os.path.join(p.dir, "home0.png"), grown) !=
          png_region(os.path.join(p.dir, "home1.png"), grown),
          "the home screen's grown tile shows nothing new at %s" % (grown,))


def write_png(path, width, height, rgb):
    """A solid-colour 8-bit RGB PNG."""
    import struct
    import zlib

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    row = b"\x00" + bytes(rgb) * width
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def pixels(path, rect):
    """The (r, g, b) pixels of a rectangle of a screenshot."""
    x0, y0, x1, y1 = rect
    raw = png_region(path, rect)
    bpp = len(raw) // ((x1 - x0) * (y1 - y0))
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), bpp)]


def near(a, b, tolerance=6):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


# The home screen's widget's picture area (2 x 2 cells) on the screen.
AREA = (WIDGET_X + 10, WIDGET_Y + 10, WIDGET_X + 222, WIDGET_Y + 266)
AREA_CENTRE = (WIDGET_X + 116, WIDGET_Y + 138, WIDGET_X + 117, WIDGET_Y + 139)


def scenario_fill(p):
    """fill=1: a wide and a tall picture each cover the picture area, no background left;
    fitted (fill=0) the same pictures leave bands of it."""
    p.setup()
    wide, tall = (220, 30, 200), (30, 200, 220)
    write_png(p.path("Disk", "photo", "wide.png"), 600, 150, wide)
    write_png(p.path("Disk", "photo", "tall.png"), 150, 600, tall)
    pics = [(r"\Disk\photo\wide.png", ""), (r"\Disk\photo\tall.png", "")]
    for fill in (1, 0):
        p.write_settings(ini_bytes(known_settings(pics, options=["fill=%d" % fill])))
        p.run("shot fill%d_a.png\n" % fill + at_widget_centre("dbltap", 2, 2) +
              "shot fill%d_b.png\nquit\n" % fill)
    seen = set()
    for shot in ("fill1_a.png", "fill1_b.png"):
        area = pixels(os.path.join(p.dir, shot), AREA)
        colour = wide if near(area[len(area) // 2], wide) else tall
        seen.add(colour)
        off = [px for px in area if not near(px, colour)]
        check(not off, "%s: %d pixels of the picture area are not the photo's %s (first %s)" %
              (shot, len(off), colour, off[:1]))
    check(seen == {wide, tall}, "the filled shots did not show both pictures: %s" % seen)
    for shot in ("fill0_a.png", "fill0_b.png"):
        area = pixels(os.path.join(p.dir, shot), AREA)
        check(any(not near(px, wide) and not near(px, tall) for px in area),
              "%s: fitted, the picture area shows no background" % shot)


def scenario_fade(p):
    """fade=1000: halfway through a change the tile shows a blend of the two pictures, and
    the new picture once it is over."""
    p.setup()
    red, blue = (220, 40, 30), (30, 40, 220)
    write_png(p.path("Disk", "photo", "red.png"), 300, 300, red)
    write_png(p.path("Disk", "photo", "blue.png"), 300, 300, blue)
    p.write_settings(ini_bytes(known_settings([(r"\Disk\photo\red.png", ""), (r"\Disk\photo\blue.png", "")],
                                              options=["fade=1000"])))
    p.run("shot before.png\n" + at_widget_centre("dbltap", 2, 2) +
          "wait 500\nshot half.png\nwait 1500\nshot after.png\nquit\n")
    before, half, after = (pixels(os.path.join(p.dir, n), AREA_CENTRE)[0]
                           for n in ("before.png", "half.png", "after.png"))
    check((near(before, red) and near(after, blue)) or (near(before, blue) and near(after, red)),
          "before %s and after %s are not the two pictures" % (before, after))
    # Red and blue each move from one picture's value to the other's, by the same share.
    shares = [(h - b) / (a - b) for b, h, a in zip(before, half, after) if abs(a - b) > 100]
    check(len(shares) == 2 and all(0.1 <= f <= 0.9 for f in shares) and abs(shares[0] - shares[1]) < 0.1,
          "halfway the tile shows %s, not a blend of %s and %s (shares %s)" % (half, before, after, shares))


def scenario_shuffle(p):
    """shuffle=1 over five pictures: every five changes show five different ones."""
    p.setup()
    colours = [(220, 30, 30), (30, 200, 40), (30, 40, 220), (230, 230, 230), (140, 70, 10)]
    pics = []
    for i, c in enumerate(colours):
        write_png(p.path("Disk", "photo", "c%d.png" % i), 200, 200, c)
        pics.append((r"\Disk\photo\c%d.png" % i, ""))
    p.write_settings(ini_bytes(known_settings(pics, options=["shuffle=1"])))
    script = "shot s0.png\n"
    for i in range(1, 15):
        script += at_widget_centre("dbltap", 2, 2) + "shot s%d.png\n" % i
    p.run(script + "quit\n")
    shown = []
    for i in range(15):
        px = pixels(os.path.join(p.dir, "s%d.png" % i), AREA_CENTRE)[0]
        match = [k for k, c in enumerate(colours) if near(px, c)]
        check(len(match) == 1, "shot %d shows %s, none of the pictures" % (i, px))
        shown.append(match[0])
    for r in range(0, 15, 5):
        check(len(set(shown[r:r + 5])) == 5, "changes %d to %d show %s, not five different pictures" %
              (r, r + 4, shown[r:r + 5]))
    check(all(a != b for a, b in zip(shown, shown[1:])), "a picture twice in a row: %s" % shown)


def scenario_options_form(p):
    """The settings program's rows set fill, fade and shuffle; the preview shows the fill."""
    p.setup()
    wide = (220, 30, 200)
    write_png(p.path("Disk", "photo", "wide.png"), 600, 150, wide)
    p.write_settings(ini_bytes(known_settings([(r"\Disk\photo\wide.png", "")])))
    script = CORNER + "waitfor 宽度格数 20000\n"
    # The field last: its keypad may cover the rows below it.
    script += "taptext 填满格子\ntaptext 随机顺序\n" + clear_and_type("fade", "800")
    script += "dump form.json\ntaptext 预览\nwaitfor 返回 20000\nshot preview.png\n"
    script += "taptext 返回\nwaitfor 预览 5000\ntaptext 退出\nquit\n"
    p.run(script)
    texts = all_texts(p.dump("form.json"))
    for t in ("已开启：图片铺满格子，裁去多出的部分", "已开启：每轮每张显示一次，顺序随机"):
        check(t in texts, "the form lacks %r: %s" % (t, texts))
    lines = ini_lines(p.read_settings())
    for want in ("fill=1", "fade=800", "shuffle=1"):
        check(want in lines, "settings lack %r: %s" % (want, lines))
    # The preview's tile at the work area's corner: filled, no band above or below.
    area = pixels(os.path.join(p.dir, "preview.png"), (10, WORK_TOP + 10, 222, WORK_TOP + 266))
    off = [px for px in area if not near(px, wide)]
    check(not off, "the preview's picture area shows %d pixels besides the photo" % len(off))


def _foreign_file_cycle(p, data, expect_kept):
    p.write_settings(data)
    backup = p.path("widgets", "photo", "config.ini.bak")
    if os.path.exists(backup):
        os.remove(backup)
    script = "dump home.json\n"
    script += CORNER + "waitfor 宽度格数 20000\n"
    script += "dump form.json\ntaptext 预览\n"
    script += "taptext 返回\ntaptext 退出\nquit\n"
    p.run(script)
    # A file the program could not read is kept beside, byte for byte, before the save
    # replaces it; a file it read is not.
    if expect_kept:
        check(not os.path.exists(backup), "a readable file was kept as config.ini.bak")
    else:
        with open(backup, "rb") as f:
            check(f.read() == data, "config.ini.bak does not hold the unreadable file")
    return ini_lines(p.read_settings())


def readme_example():
    """The README's example script and the seed its command line gives."""
    readme = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    start = text.index("```\n# The widget's corner opens the settings program.")
    script = text[start + 4:text.index("```", start + 4)]
    line = [l for l in text.split("\n") if l.startswith("./lumenframe --headless") and "example.txt" in l]
    check(len(line) == 1, "the README names no single command line for its example: %s" % line)
    words = line[0].split()
    return script, words[words.index("--seed") + 1]


def scenario_readme_example(p):
    """The README's example, as it stands there, on a fresh device: the preview and the home
    screen show a tile two cells wide, and the hold dials the sunset's number."""
    script, seed = readme_example()
    p.run(script, extra_args=("--seed", seed), seed=None)
    for shot in ("preview.png", "home.png"):
        check(os.path.exists(os.path.join(p.dir, shot)), "the example saved no %s" % shot)
    # At home the tile (its light linen background) is two cells across and three down (the
    # fresh device's); beyond it the dark wallpaper shows.
    home = os.path.join(p.dir, "home.png")

    def light(x, y):
        return min(png_region(home, (x, y, x + 1, y + 1))[:3]) > 180
    for x, y, tile in ((WIDGET_X + CELL_W, WIDGET_Y + 100, True), (WIDGET_X + CELL_W, WIDGET_Y + 3 * CELL_H - 30, True),
                       (WIDGET_X + 2 * CELL_W + 20, WIDGET_Y + 100, False)):
        check(light(x, y) == tile, "home.png at %d,%d shows %s" % (x, y, "no tile" if tile else "the tile"))
    lines = ini_lines(p.read_settings())
    check("xGrid=2" in lines and "yGrid=3" in lines, "the settings after the example: %s" % lines)
    check(p.modem_log() == b"ATD10086;\r\n", "modem log: %r" % p.modem_log())


def scenario_foreign_files(p):
    """Settings files made by other editors."""
    p.setup()
    # UTF-16 with the mark but CR-only lines, an unknown section and comments.
    foreign = ["; made by hand", "[setting]", "xGrid=1", "yGrid=1", "inflate=0", "period=0",
               "[extra]", "colour=blue", "; keep me", "[photo]", "total=1", r"path0=\Disk\photo\night.jpg",
               "phone0=5"]
    data = b"\xff\xfe" + "\r".join(foreign).encode("utf-16-le")
    lines = _foreign_file_cycle(p, data, True)
    check(lines == foreign, "a save changed the layout of a hand-made file:\n%s" % lines)
    # Files that read as empty: the widget shows the defaults; the next save writes the
    # program's own keys only, in the order new keys take.
    fresh = ["[setting]", "period=0", "inflate=0", "yGrid=2", "xGrid=2", "[photo]", "phone0=",
             r"path0=\widgets\photo\sample\photo.png", "total=1"]
    text = CRLF.join(["[setting]", "xGrid=1", "yGrid=1"])
    for label, data in (("8-bit", text.encode("ascii")), ("no mark", text.encode("utf-16-le")),
                        ("big-endian", b"\xfe\xff" + text.encode("utf-16-be"))):
        lines = _foreign_file_cycle(p, data, False)
        check(widget_rect(p.dump("home.json")) == [WIDGET_X, WIDGET_Y, 232, 276],
              "%s file: widget not at its default size" % label)
        check(lines == fresh, "%s file: saved as %s" % (label, lines))


def png_region(path, rect):
    """Raw RGBA bytes of a rectangle of a PNG screenshot (zlib + the PNG filters, no deps)."""
    import struct
    import zlib
    data = open(path, "rb").read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG: " + path)
    pos, idat, width, height, ctype = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
            check(depth == 8 and ctype in (2, 6), "unexpected PNG format in " + path)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 0xFF
            elif f == 2:
                line[i] = (line[i] + b) & 0xFF
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 0xFF
        rows.append(bytes(line))
        prev = line
    x0, y0, x1, y1 = rect
    return b"".join(r[x0 * bpp:x1 * bpp] for r in rows[y0:y1])


SCENARIOS = {
    "config_cycle": scenario_config_cycle,
    "rejected_fields": scenario_rejected_fields,
    "second_instance": scenario_second_instance,
    "rotation": scenario_rotation,
    "foreign_files": scenario_foreign_files,
    "real_modem": scenario_real_modem,
    "bounding_port": scenario_bounding_port,
    "second_preview": scenario_second_preview,
    "cells_change": scenario_cells_change,
    "no_waits": scenario_no_waits,
    "fill": scenario_fill,
    "fade": scenario_fade,
    "shuffle": scenario_shuffle,
    "options_form": scenario_options_form,
    "readme_example": scenario_readme_example,
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--phone", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--scenario", required=True, choices=sorted(SCENARIOS))
    args = ap.parse_args()
    p = Phone(args.phone, args.work, args.scenario)
    try:
        SCENARIOS[args.scenario](p)
    except (Failure, subprocess.TimeoutExpired) as e:
        print("FAIL %s: %s" % (args.scenario, e))
        print("(files kept in %s)" % p.dir)
        return 1
    print("PASS %s" % args.scenario)
    shutil.rmtree(p.dir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
