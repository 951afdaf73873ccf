// The status strip beside the phone's screen: the gate beside the lock, the links the
// phone ignores, and long paths cut in their middle so that both ends show.
#include <gtest/gtest.h>

#include <algorithm>

#include "emulator/device/utf_text.h"
#include "emulator/gfx/text_renderer.h"
#include "emulator/protocol/protocol.h"
#include "emulator/screen/status_strip.h"
#include "tests/common/pixel_check.h"

namespace {

using emu::StripLine;

std::vector<std::string> Texts(const emu::PhoneStatus& status) {
    std::vector<std::string> out;
    for (const StripLine& l : emu::StripLines(status)) out.push_back(emu::ToUtf8Lossy(l.text));
    return out;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(StatusStrip, TheGateShowsBesideTheLockAndAClosedOneSaysWhatItDoes) {
    const struct {
        bool locked;
        const char* gate;
        const char* line;
        const char* hint;  // the line below it, or null
    } cases[] = {
        {false, "open", "Unlocked · gate open", nullptr},
        {true, "open", "Locked · gate open", nullptr},
        {false, "closed", "Unlocked · gate closed", "Pictures stay until F2 opens it"},
        {true, "absent", "Locked · gate absent", "No gate: pictures change"},
    };
    for (const auto& c : cases) {
        emu::PhoneStatus status;
        status.locked = c.locked;
        status.gate = c.gate;
        std::vector<StripLine> lines = emu::StripLines(status);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(emu::ToUtf8Lossy(lines[1].text), c.line);
        EXPECT_EQ(lines[1].style, std::string(c.gate) == "open" ? StripLine::Style::Text : StripLine::Style::Warning)
            << c.line;
        if (c.hint) EXPECT_EQ(emu::ToUtf8Lossy(lines[2].text), c.hint);
        else EXPECT_EQ(emu::ToUtf8Lossy(lines[2].text), "") << "the gap before the modem";
    }
}

TEST(StatusStrip, LinksAreNamedAFewThenCounted) {
    emu::PhoneStatus status;
    EXPECT_FALSE(Has(Texts(status), "A link, which the phone ignores"));
    status.links = {"\\Disk\\photo"};
    std::vector<std::string> texts = Texts(status);
    EXPECT_TRUE(Has(texts, "A link, which the phone ignores"));
    EXPECT_TRUE(Has(texts, "\\Disk\\photo"));
    for (int i = 0; i < 5; ++i) status.links.push_back("\\Disk\\photo\\p" + std::to_string(i) + ".jpg");
    texts = Texts(status);
    EXPECT_TRUE(Has(texts, "Links, which the phone ignores"));
    EXPECT_TRUE(Has(texts, "\\Disk\\photo\\p1.jpg"));
    EXPECT_FALSE(Has(texts, "\\Disk\\photo\\p2.jpg"));
    EXPECT_TRUE(Has(texts, "and 3 more"));
}

// The text's start, "…", and its end; the start and the end as given.
void ExpectCutInItsMiddle(const std::u16string& whole, const std::u16string& cut, int width) {
    ASSERT_NE(cut, whole);
    EXPECT_LE(emu::MeasureText(cut, 15).width, width);
    const size_t mark = cut.find(u'…');
    ASSERT_NE(mark, std::u16string::npos);
    ASSERT_GT(mark, 0u);
    EXPECT_EQ(whole.compare(0, mark, cut, 0, mark), 0) << "the start is kept";
    const std::u16string tail = cut.substr(mark + 1);
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(whole.compare(whole.size() - tail.size(), tail.size(), tail), 0) << "the end is kept";
}

TEST(StatusStrip, ElidingKeepsBothEndsAndFits) {
    const int width = 236;
    // A path keeps its file's name whole.
    const std::u16string path = u"\\Disk\\photo\\holidays in the mountains\\2023 summer\\day three\\IMG_0042.jpg";
    std::u16string cut = emu::ElideMiddle(path, 15, width);
    ExpectCutInItsMiddle(path, cut, width);
    EXPECT_EQ(cut.substr(cut.size() - 13), u"\\IMG_0042.jpg");
    // A name too long for that is cut in its middle too.
    const std::u16string name = u"a very long file name of a photo taken on a long summer day in the hills.jpg";
    ExpectCutInItsMiddle(name, emu::ElideMiddle(name, 15, width), width);
    // What fits stays as it is; a pair of surrogates is never split.
    EXPECT_EQ(emu::ElideMiddle(u"/tmp/a.png", 15, width), u"/tmp/a.png");
    std::u16string wide;
    for (int i = 0; i < 60; ++i) wide += u"\U00020000";
    for (const std::u16string& s : {emu::ElideMiddle(wide, 15, 100), emu::ElideMiddle(wide + u"x", 15, 100)}) {
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] >= 0xD800 && s[i] <= 0xDBFF) {
                ASSERT_LT(i + 1, s.size());
                EXPECT_TRUE(s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF);
                ++i;
            } else {
                EXPECT_FALSE(s[i] >= 0xDC00 && s[i] <= 0xDFFF) << "a lone low surrogate at " << i;
            }
        }
    }
}

// The screenshot's path as the strip draws it (F9): its folder cut in its middle, so that
// the start and the end of it show, and the file's name whole below.
TEST(StatusStrip, TheScreenshotsPathShowsItsStartAndItsEnd) {
    const std::string folder = "/home/someone/.local/share/lumenframe/device/.emulator/shots/";
    const std::string name = "shot-20240101-120000.png";
    emu::PhoneStatus status;
    status.lastShot = folder + name;
    Surface strip(emu::kStripWidth, emu::screenproto::kScreenHeight);
    emu::DrawStatusStrip(strip, status);
    // Where the lines are: the strip's lines from the top.
    int y = 16, folderY = -1, nameY = -1;
    std::u16string drawn;
    for (const StripLine& l : emu::StripLines(status)) {
        if (l.text.find(u"/home/") == 0) {
            folderY = y;
            drawn = l.text;
        }
        if (l.text == emu::ToUtf16(name)) nameY = y;
        y += l.height;
    }
    ASSERT_GE(folderY, 0) << "no line shows the screenshot's folder";
    ASSERT_GE(nameY, 0) << "no line shows the screenshot's name whole";
    ExpectCutInItsMiddle(emu::ToUtf16(folder), drawn, emu::kStripWidth - 24);
    const size_t mark = drawn.find(u'…');
    const std::u16string head = drawn.substr(0, mark), tail = drawn.substr(mark + 1);

    // The pieces drawn alone on the strip's background, at the places the whole lines put
    // them: the strip shows them there, and nothing beyond.
    emu::TextStyle style;
    style.pixelSize = 15;
    style.color = 0xFFD5DAE0;
    const int left = 14;
    auto alone = [&](const std::u16string& text, int x, int height) {
        Surface s(emu::kStripWidth, height);
        s.FillRect({0, 0, emu::kStripWidth, height}, 0xFF23272E);
        s.FillRect({0, 0, 2, height}, 0xFF3A4049);
        emu::DrawText(s, {x, 0, x + emu::MeasureText(text, 15).width + 2, height}, text, style);
        return s;
    };
    const int headRight = left + emu::MeasureText(head, 15).width - 2;
    const int tailX = left + emu::MeasureText(drawn, 15).width - emu::MeasureText(tail, 15).width;
    EXPECT_TRUE(pixelcheck::RegionMatches(strip, {0, folderY, headRight, folderY + 20}, alone(head, left, 20),
                                          {0, 0}, "folder start", {8}));
    EXPECT_TRUE(pixelcheck::RegionMatches(strip, {tailX + 2, folderY, emu::kStripWidth, folderY + 20},
                                          alone(tail, tailX, 20), {tailX + 2, 0}, "folder end", {8}));
    EXPECT_TRUE(pixelcheck::RegionMatches(strip, {0, nameY, emu::kStripWidth, nameY + 22},
                                          alone(emu::ToUtf16(name), left, 22), {0, 0}, "name"));
}

}  // namespace
