// A small app of the phone for the screen server's tests. It talks to the server through
// the real client link and shows its state in its control tree, where the tests read it
// through the dump: its name, the taps it received, the last touch, and the text typed.
//
//   screen_test_app NAME [--rect L T R B] [--fields] [--modal] [--block] [--raise CLASS]
//     --fields       also show edit fields (one labelled by a text of its own, one by a label
//                    beside it, two of the same label; a tap on one gives it the focus), a
//                    bar that repeats the button's text, and a list of three rows that shows
//                    its first and never scrolls
//     --modal        also open a window owned by the first (NAME-modal)
//     --block        after the first frame, stop handling events (a blocked app, which says it
//                    waits as a prescribed wait would)
//     --busy MS      work the processor for MS milliseconds on every tap before showing it
//                    (an app slow at its input, as on a slow phone)
//     --raise CLASS  find the window of class CLASS and bring it to the foreground
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "emulator/device/device_root.h"
#include "emulator/device/utf_text.h"
#include "emulator/protocol/json_text.h"
#include "emulator/toolkit/screen_client.h"
#include "platform/toolkit/surface.h"

namespace {

struct AppWindow {
    uint32_t id = 0;
    emu::WindowDesc desc;
    Surface pixels;
};

std::string Name;
int Taps = 0, Downs = 0, LastX = -1, LastY = -1;
std::u16string Field;
bool Fields = false;
int Focus = 0;  // the --fields edit that has the focus (its id), 0: none

// The --fields edits: id, rectangle in the window, texts.
struct Edit {
    int id, x, y, w, h;
    const char* texts;
};
constexpr Edit kEdits[] = {
    {4, 20, 200, 300, 40, "\"42\", \"name\""},
    {6, 140, 250, 200, 60, ""},
    {7, 20, 340, 200, 40, "\"twin\""},
    {8, 240, 340, 200, 40, "\"twin\""},
};

// The --fields controls, placed from the window's top-left corner.
std::string FieldControls(int left, int top, int width) {
    auto rect = [&](int x, int y, int w, int h) {
        char out[80];
        std::snprintf(out, sizeof out, "[%d, %d, %d, %d]", left + x, top + y, w, h);
        return std::string(out);
    };
    std::string press = emu::JsonQuote("press " + Name);
    std::string out = ", {\"type\": \"Bar\", \"id\": 3, \"rect\": " + rect(0, 600, width, 60) + ", \"texts\": [" +
                      press + "], \"parts\": [{\"text\": " + press + ", \"rect\": " +
                      rect(width / 2, 600, width / 2, 60) + "}]}" + ", {\"type\": \"Label\", \"id\": 5, \"rect\": " +
                      rect(20, 260, 100, 40) + ", \"texts\": [\"phone\"]}" +
                      ", {\"type\": \"List\", \"id\": 9, \"rect\": " + rect(240, 420, 200, 150) +
                      ", \"texts\": [\"row 1\", \"row 2\", \"row 3\"], \"parts\": [{\"text\": \"row 1\", \"rect\": " +
                      rect(240, 420, 200, 150) + "}]}";
    for (const Edit& e : kEdits)
        out += ", {\"type\": \"SingleLineEdit\", \"id\": " + std::to_string(e.id) + ", \"rect\": " +
               rect(e.x, e.y, e.w, e.h) + ", \"texts\": [" + e.texts + "]" +
               (Focus == e.id ? ", \"focused\": true}" : "}");
    return out;
}

// A tap in the window (its coordinates) on an edit gives it the focus.
void FocusAt(int x, int y) {
    if (!Fields) return;
    for (const Edit& e : kEdits)
        if (x >= e.x && x < e.x + e.w && y >= e.y && y < e.y + e.h) Focus = e.id;
}

std::string Controls(const AppWindow& w) {
    auto q = [](const std::string& s) { return emu::JsonQuote(s); };
    int width = w.desc.rect.right - w.desc.rect.left;
    char rect[80], button[80];
    std::snprintf(rect, sizeof rect, "[%d, %d, %d, 40]", int(w.desc.rect.left), int(w.desc.rect.top), width);
    std::snprintf(button, sizeof button, "[%d, %d, 100, 50]", int(w.desc.rect.left) + 20,
                  int(w.desc.rect.top) + 100);
    std::string field = emu::ToUtf8(Field).value_or("?");
    return "[{\"type\": \"Label\", \"id\": 1, \"rect\": " + std::string(rect) + ", \"texts\": [" +
           q(emu::ToUtf8(w.desc.className).value_or("")) + ", " + q("taps=" + std::to_string(Taps)) +
           ", " + q("downs=" + std::to_string(Downs)) + ", " +
           q("last=" + std::to_string(LastX) + "," + std::to_string(LastY)) + ", " +
           q("field=" + field) + "], \"enabled\": true}" +
           (Fields ? FieldControls(int(w.desc.rect.left), int(w.desc.rect.top), width) : std::string()) +
           ", {\"type\": \"Button\", \"id\": 2, \"rect\": " + button + ", \"texts\": [" + q("press " + Name) +
           "], \"enabled\": true}]";
}

// Keeps the processor busy for ms milliseconds of wall time.
void Work(long ms) {
    timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    volatile uint64_t sink = 0;
    do {
        for (int i = 0; i < 100000; ++i) sink = sink + uint64_t(i);
        clock_gettime(CLOCK_MONOTONIC, &now);
    } while ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 < ms);
}

void Present(emu::ScreenClient& link, const AppWindow& w) {
    RECT all = {0, 0, w.pixels.Width(), w.pixels.Height()};
    link.Present(w.id, w.pixels, all, Controls(w));
}

bool Open(emu::ScreenClient& link, AppWindow& w, const std::u16string& cls, RECT rect,
          uint32_t owner, uint32_t colour) {
    w.desc.className = cls;
    w.desc.title = cls;
    w.desc.rect = rect;
    w.desc.owner = owner;
    w.desc.popup = owner != 0;
    w.desc.visible = true;
    w.id = link.CreateWindow(w.desc);
    if (!w.id) return false;
    w.pixels.Resize(rect.right - rect.left, rect.bottom - rect.top);
    w.pixels.FillRect({0, 0, w.pixels.Width(), w.pixels.Height()}, colour);
    link.SetWindowState(w.id, w.desc);
    Present(link, w);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Name = argv[1];
    RECT rect = {0, 30, 480, 720};
    bool modal = false, block = false;
    long busyMs = 0;
    std::string raise;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rect" && i + 4 < argc) {
            rect = {std::atoi(argv[i + 1]), std::atoi(argv[i + 2]), std::atoi(argv[i + 3]),
                    std::atoi(argv[i + 4])};
            i += 4;
        } else if (a == "--fields") Fields = true;
        else if (a == "--modal") modal = true;
        else if (a == "--block") block = true;
        else if (a == "--busy" && i + 1 < argc) busyMs = std::atol(argv[++i]);
        else if (a == "--raise" && i + 1 < argc) raise = argv[++i];
    }
    std::string error;
    auto link = emu::ScreenClient::Connect(emu::DeviceRoot().value_or(""), &error);
    if (!link) {
        std::fprintf(stderr, "screen_test_app: %s\n", error.c_str());
        return 3;
    }
    if (!raise.empty()) {
        std::u16string cls = emu::ToUtf16(raise);
        uint32_t found = link->FindWindow(&cls, nullptr);
        bool ok = found && link->SetForegroundWindow(found);
        std::printf("raise %s: %s\n", raise.c_str(), ok ? "ok" : "not found");
        return ok ? 0 : 1;
    }
    AppWindow main, owned;
    uint32_t colour = 0xFF000000u | (std::hash<std::string>()(Name) & 0xFFFFFF);
    if (!Open(*link, main, emu::ToUtf16(Name), rect, 0, colour)) return 4;
    if (modal && !Open(*link, owned, emu::ToUtf16(Name + "-modal"),
                       {rect.left + 40, rect.top + 200, rect.right - 40, rect.top + 400}, main.id,
                       0xFFFFFFFF))
        return 4;
    if (block) {
        // Stuck like a widget waiting for another program: no events handled at all.
        link->ReportBlocked(0, "blocked on purpose");
        for (;;) pause();
    }
    for (;;) {
        pollfd p{link->EventFd(), POLLIN, 0};
        poll(&p, 1, 1000);
        emu::ScreenEvent e;
        while (link->PollEvent(&e)) {
            AppWindow& w = e.window == owned.id && owned.id ? owned : main;
            switch (e.kind) {
                case emu::ScreenEvent::Kind::TouchDown:
                    ++Downs;
                    break;
                case emu::ScreenEvent::Kind::TouchUp:
                    if (busyMs > 0) Work(busyMs);
                    ++Taps;
                    LastX = e.x;
                    LastY = e.y;
                    FocusAt(e.x, e.y);
                    break;
                case emu::ScreenEvent::Kind::Text:
                    Field += e.text;
                    break;
                case emu::ScreenEvent::Kind::Key:
                    if (e.key == 8 && !Field.empty()) Field.pop_back();
                    break;
                default:
                    continue;
            }
            Present(*link, w);
        }
        // All read is handled and presented: the automation may go on.
        link->ReportIdle();
    }
}
