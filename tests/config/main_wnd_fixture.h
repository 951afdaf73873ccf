// The settings program's main window open over the work area, for the tests that go on
// from it (the picture list, its faults, the import), and the settings file they start
// from.
#pragma once

#include <string>
#include <vector>

#include "config/main_wnd.h"
#include "tests/common/settings_record.h"
#include "tests/config/config_fixture.h"

namespace configtest {

class OpenMainWndTest : public ConfigTest {
protected:
    // Opens the main window without its show animation and lets it settle; a test that
    // prepares the device first does so before calling this.
    void SetUp() override {
        m_area = MzGetWorkArea();
        ASSERT_TRUE(m_main.Create(m_area.left, m_area.top, m_area.right - m_area.left,
                                  m_area.bottom - m_area.top, nullptr, 0, 0, 0));
        m_main.Show(true, false);
        m_screen.RunUntilIdle();
    }

    // The settings with those pictures and numbers, every key present.
    static std::vector<std::u16string> PictureSettings(const std::vector<std::u16string>& paths,
                                                       const std::vector<std::u16string>& phones) {
        using testsettings::Num;
        std::vector<std::u16string> lines = {u"[setting]", u"xGrid=2", u"yGrid=2",
                                             u"inflate=0", u"period=0", u"[photo]"};
        lines.push_back(u"total=" + Num(paths.size()));
        for (size_t i = 0; i < paths.size(); ++i) {
            lines.push_back(u"path" + Num(i) + u"=" + paths[i]);
            lines.push_back(u"phone" + Num(i) + u"=" + phones[i]);
        }
        return lines;
    }

    RECT m_area{};
    CMainWnd m_main;
};

}  // namespace configtest
