// A temporary device root with the settings program's folder, the in-process test screen
// and helpers that drive the program's windows as a user would.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emulator/toolkit/message_loop.h"
#include "emulator/toolkit/mz_wnd_internal.h"
#include "emulator/toolkit/screen_dump.h"
#include "emulator/toolkit/test_screen.h"
#include "emulator/toolkit/ui_win_internal.h"
#include "emulator/toolkit/window_registry.h"
#include "platform/toolkit/mz_functions.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/toolkit/surface.h"
#include "store/widget_config.h"
#include "tests/common/test_env.h"
#include "tests/common/test_files.h"

namespace configtest {

// A UTF-16 settings file: FF FE, then the lines joined by CR LF.
inline std::string Utf16File(const std::vector<std::u16string>& lines) {
    std::string bytes = "\xFF\xFE";
    for (size_t i = 0; i < lines.size(); ++i) {
        std::u16string line = lines[i];
        if (i + 1 < lines.size()) line += u"\r\n";
        for (char16_t c : line) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
    }
    return bytes;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

using testfiles::WriteSolidPng;

// Where the screenshots go when LUMENFRAME_SCREENSHOT_DIR is set.
inline std::string ScreenshotPath(const std::string& name) {
    const char* dir = std::getenv("LUMENFRAME_SCREENSHOT_DIR");
    if (!dir || !*dir) return {};
    return std::string(dir) + "/" + name + ".png";
}

class ConfigTest : public ::testing::Test {
protected:
    ConfigTest() {
        m_photoDir = m_root.Host("widgets/photo/x").parent_path();
        m_root.Host("Disk/photo/x");
        g_widgetConfig.Reload();
    }
    ~ConfigTest() override {
        // Leave the settings object as a fresh process would have it.
        std::error_code ec;
        std::filesystem::remove(ConfigPath(), ec);
        g_widgetConfig.Reload();
    }
    void TearDown() override {
        for (const std::string& e : m_screen.Errors()) ADD_FAILURE() << "screen: " << e;
        EXPECT_EQ(m_screen.PendingActions(), 0u) << "scripted actions left unused";
    }

    std::filesystem::path ConfigPath() const { return m_photoDir / "config.ini"; }
    std::filesystem::path Host(const std::string& relative) { return m_root.Host(relative); }

    // Writes the settings file and reloads the program's settings from it.
    void WriteSettings(const std::vector<std::u16string>& lines) {
        WriteBytes(ConfigPath(), Utf16File(lines));
        g_widgetConfig.Reload();
    }

    // The texts of the front window's controls, in dump order.
    std::vector<std::u16string> FrontTexts() {
        std::vector<std::u16string> texts;
        CMzWnd* front = m_screen.FrontWindow();
        if (!front) return texts;
        for (const emu::DumpControl& c : emu::CollectControls(*front))
            texts.insert(texts.end(), c.texts.begin(), c.texts.end());
        return texts;
    }

    // The texts of this process's visible window of that class (empty when none shows).
    static std::vector<std::u16string> TextsOfWindow(const std::u16string& className) {
        std::vector<std::u16string> texts;
        for (CMzWnd* w : emu::WindowRegistry::AllWindows()) {
            if (w->GetMzClassName() != className || !w->IsVisible()) continue;
            for (const emu::DumpControl& c : emu::CollectControls(*w))
                texts.insert(texts.end(), c.texts.begin(), c.texts.end());
        }
        return texts;
    }

    // Queues the closing of one message box, recording its text in `log` and, when
    // asked, the window that owns it in `owners`.
    void AnswerMessageBox(std::vector<std::u16string>* log, std::vector<HWND>* owners = nullptr) {
        m_screen.WhenIdle([this, log, owners] {
            std::u16string text;
            for (const std::u16string& t : FrontTexts())
                if (t != u"确定") text += t;
            log->push_back(text);
            if (owners) {
                CMzWnd* box = m_screen.FrontWindow();
                owners->push_back(box ? emu::OwnerOf(*box) : nullptr);
            }
            EXPECT_TRUE(m_screen.TapText(u"确定")) << "no message box is showing";
        });
    }

    // The control of `wnd` (hosted or a child) with that ID, or null.
    static UiWin* FindControl(CMzWnd& wnd, DWORD id) {
        std::vector<UiWin*> todo = emu::HostedControls(wnd);
        while (!todo.empty()) {
            UiWin* c = todo.back();
            todo.pop_back();
            if (c->GetID() == id) return c;
            for (UiWin* child : emu::ChildrenOf(*c)) todo.push_back(child);
        }
        return nullptr;
    }

    // The dump entry of the window's visible control with that ID.
    static std::optional<emu::DumpControl> DumpOf(CMzWnd& wnd, DWORD id) {
        for (const emu::DumpControl& c : emu::CollectControls(wnd))
            if (c.id == id) return c;
        return std::nullopt;
    }

    // Replaces a field's text as a user would: tap it, go to the end, erase, type, and
    // close the keypad with its own done key.
    void TypeIntoField(CMzWnd& wnd, DWORD id, const std::u16string& text) {
        std::optional<emu::DumpControl> field = DumpOf(wnd, id);
        ASSERT_TRUE(field.has_value()) << "no control " << id;
        const RECT& r = field->rect;
        ASSERT_TRUE(m_screen.Tap(r.right - 10, (r.top + r.bottom) / 2));
        m_screen.Key(35);  // end
        for (int i = 0; i < 12; ++i) m_screen.Key(8);
        if (!text.empty()) m_screen.Type(text);
        CMzWnd* front = m_screen.FrontWindow();
        if (front && front->GetMzClassName() == std::u16string(u"MzSip")) {
            EXPECT_TRUE(m_screen.TapText(u"收起"));  // the keypad's hide key
        }
    }

    // Taps the part (toolbar button, row) of a window's control that shows `text`.
    bool TapPart(CMzWnd& wnd, DWORD id, const std::u16string& text) {
        std::optional<emu::DumpControl> c = DumpOf(wnd, id);
        if (!c) return false;
        for (const emu::DumpPart& part : c->parts) {
            if (part.text != text) continue;
            return m_screen.Tap((part.rect.left + part.rect.right) / 2,
                                (part.rect.top + part.rect.bottom) / 2);
        }
        return false;
    }

    // This process's window of type T (the last one made), or null.
    template <typename T>
    static T* WindowOfType() {
        T* found = nullptr;
        for (CMzWnd* w : emu::WindowRegistry::AllWindows())
            if (auto* t = dynamic_cast<T*>(w)) found = t;
        return found;
    }

    void Screenshot(const std::string& name) {
        const std::string path = ScreenshotPath(name);
        if (!path.empty()) {
            EXPECT_TRUE(m_screen.SavePng(path));
        }
    }

    testenv::TempDeviceRoot m_root;
    emu::test::TestScreen m_screen;
    std::filesystem::path m_photoDir;
};

}  // namespace configtest
