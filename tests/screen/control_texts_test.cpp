// Finding a text's place in a window's control tree, as taptext and waitfor do.
#include <gtest/gtest.h>

#include "emulator/screen/control_texts.h"
#include "emulator/toolkit/screen_dump.h"

namespace {

using emu::ControlTexts;
using emu::ControlTree;

const char* kTree = R"([
  {"type": "UiScrollWin", "id": 1, "rect": [0, 30, 480, 625], "texts": [], "enabled": true},
  {"type": "UiButtonEx", "id": 2, "rect": [40, 100, 400, 70], "texts": ["图片列表--->", "当前共有4 张"], "enabled": true},
  {"type": "UiSingleLineEdit", "id": 3, "rect": [40, 300, 400, 48], "texts": ["3", "宽度格数"], "visible": false},
  {"type": "UiListEx", "id": 4, "rect": [0, 400, 480, 240],
   "texts": ["10086", "\\Disk\\a.jpg", "", "\\Disk\\b.jpg"],
   "parts": [{"text": "10086", "rect": [0, 400, 480, 120]}, {"text": "", "rect": [0, 520, 480, 120]}]},
  {"type": "UiToolbar_Text", "id": 5, "rect": [0, 655, 480, 65], "texts": ["返回", "当前共有4 张"],
   "parts": [{"text": "返回", "rect": [0, 655, 160, 65]}, {"text": "当前共有4 张", "rect": [320, 655, 160, 65]}]}
])";

TEST(ControlTexts, FindsTheFrontMostPlaceOfAText) {
    auto tree = ControlTree::Parse(kTree);
    ASSERT_TRUE(tree);
    struct Case {
        const char* text;
        bool found;
        int x, y;
    } cases[] = {
        {"图片列表--->", true, 240, 135},    // the control's rectangle
        {"返回", true, 80, 687},            // a toolbar button
        {"当前共有4 张", true, 400, 687},    // the toolbar lies in front of the button
        {"10086", true, 240, 460},          // a list row by its first text
        {"\\Disk\\b.jpg", true, 240, 580},  // and by its second text
        {"宽度格数", false, 0, 0},           // hidden controls show nothing
        {"图片列表", false, 0, 0},           // exact texts only
    };
    for (const Case& c : cases) {
        int x = 0, y = 0;
        EXPECT_EQ(ControlTexts::FindTarget(*tree, c.text, &x, &y), c.found) << c.text;
        if (!c.found) continue;
        EXPECT_EQ(x, c.x) << c.text;
        EXPECT_EQ(y, c.y) << c.text;
    }
    std::vector<std::string> texts;
    ControlTexts::Collect(*tree, &texts);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "宽度格数"), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "\\Disk\\b.jpg"), 1);
}

TEST(ControlTexts, PlacesSomethingElseCoversAreSkipped) {
    auto tree = ControlTree::Parse(kTree);
    ASSERT_TRUE(tree);
    // The toolbar's copy is covered (say by a pop-up); the button's own is not.
    auto reachable = [](int, int y) { return y < 600; };
    int x = 0, y = 0;
    ASSERT_TRUE(ControlTexts::FindTarget(*tree, "当前共有4 张", &x, &y, reachable));
    EXPECT_EQ(y, 135);
    EXPECT_FALSE(ControlTexts::FindTarget(*tree, "返回", &x, &y, reachable));
}

TEST(ControlTexts, FindsATextInControlsOfOneClassAndControlsByClass) {
    auto tree = ControlTree::Parse(kTree);
    ASSERT_TRUE(tree);
    ControlTexts::Place p;
    // The toolbar shows the button's text too, in front: by class, the button's is found.
    ASSERT_TRUE(ControlTexts::FindPlace(*tree, "当前共有4 张", "UiButtonEx", {}, &p));
    EXPECT_EQ(p.CentreX(), 240);
    EXPECT_EQ(p.CentreY(), 135);
    EXPECT_FALSE(ControlTexts::FindPlace(*tree, "返回", "UiButtonEx", {}, &p));
    // A filter sees each candidate place, front-most first, and may refuse it.
    std::vector<int> seen;
    auto above = [&](const ControlTexts::Place& q) {
        seen.push_back(q.CentreY());
        return q.y < 600;
    };
    ASSERT_TRUE(ControlTexts::FindPlace(*tree, "当前共有4 张", {}, above, &p));
    EXPECT_EQ(p.CentreY(), 135);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 687);  // the toolbar's places were offered first
    EXPECT_EQ(seen.back(), 135);
    ASSERT_TRUE(ControlTexts::FindControl(*tree, "UiListEx", {}, &p));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 400);
    EXPECT_EQ(p.w, 480);
    // The hidden edit is no control on screen.
    EXPECT_FALSE(ControlTexts::FindControl(*tree, "UiSingleLineEdit", {}, &p));
    EXPECT_FALSE(ControlTexts::FindControl(*tree, "UiListEx", [](const ControlTexts::Place&) { return false; }, &p));
}

TEST(ControlTexts, FindsEditFieldsByTheirLabels) {
    auto tree = ControlTree::Parse(R"([
      {"type": "UiSingleLineEdit", "rect": [40, 80, 400, 48], "texts": ["3", "宽度格数"]},
      {"type": "UiSingleLineEdit", "rect": [40, 140, 400, 48], "texts": ["8", "边框大小", "0为不显示"]},
      {"type": "UiStatic", "rect": [0, 200, 100, 40], "texts": ["电话"]},
      {"type": "UiMultiLineEdit", "rect": [120, 190, 300, 60], "texts": []},
      {"type": "UiToolbar_Text", "rect": [0, 300, 480, 60], "texts": ["名称"],
       "parts": [{"text": "名称", "rect": [0, 300, 160, 60]}]},
      {"type": "UiSingleLineEdit", "rect": [200, 305, 200, 50], "texts": []},
      {"type": "UiSingleLineEdit", "rect": [40, 400, 190, 40], "texts": ["同名"]},
      {"type": "UiSingleLineEdit", "rect": [250, 400, 190, 40], "texts": ["同名"]},
      {"type": "UiSingleLineEdit", "rect": [40, 460, 400, 40], "texts": ["隐藏"], "visible": false},
      {"type": "UiButtonEx", "rect": [40, 520, 400, 40], "texts": ["按钮"]}
    ])");
    ASSERT_TRUE(tree);
    struct Case {
        const char* label;
        std::vector<int> centresY;  // of the fields found, in the tree's order
    } cases[] = {
        {"宽度格数", {104}},    // its own label
        {"0为不显示", {164}},   // its hint names it too
        {"电话", {220}},        // a label level with it
        {"名称", {330}},        // a part level with it
        {"同名", {420, 420}},   // two: the caller refuses to pick one
        {"隐藏", {}},           // hidden fields are no fields
        {"按钮", {}},           // a control with no field beside it
        {"宽度", {}},           // exact texts only
    };
    for (const Case& c : cases) {
        std::vector<int> got;
        for (const auto& p : ControlTexts::FindFields(*tree, c.label)) got.push_back(p.CentreY());
        EXPECT_EQ(got, c.centresY) << c.label;
    }
}

TEST(ControlTexts, MalformedTreesFindNothing) {
    for (const char* text : {"{}", "[1, 2]", R"([{"texts": "x"}])", R"([{"texts": ["x"], "rect": [1, 2]}])",
                             R"([{"texts": ["x"], "rect": [0, 0, 0, 10]}])",
                             // numbers no int holds: refused, not converted
                             R"([{"texts": ["x"], "rect": [0, 0, 480, 1200000000000000]}])",
                             R"([{"texts": ["x"], "rect": [-1e300, 0, 480, 10]}])",
                             R"([{"texts": ["x"], "rect": [0, 0, 1e999, 10]}])"}) {
        auto tree = ControlTree::Parse(text);
        ASSERT_TRUE(tree) << text;
        int x, y;
        EXPECT_FALSE(ControlTexts::FindTarget(*tree, "x", &x, &y)) << text;
    }
    EXPECT_FALSE(ControlTree::Parse("[{\"a\": }]"));
    EXPECT_FALSE(ControlTree::Parse("[1] 2"));
}

// The toolkit keeps its dump within a bound: past it the texts of the controls still to
// come go first (a long list's last rows), then, should the controls themselves not fit,
// the last controls; what is left is a tree the server reads whole.
TEST(ControlTexts, TheToolkitsDumpKeepsWithinItsBound) {
    emu::DumpControl list;
    list.type = "UiListEx";
    list.rect = {0, 30, 480, 655};
    for (int i = 0; i < 10000; ++i) {
        list.texts.push_back(u"row" + emu::Utf16(std::to_string(i)));
        list.texts.push_back(u"\\Disk\\photo\\p.jpg");
    }
    list.parts = {{u"row0", {0, 30, 480, 150}}};
    emu::DumpControl bar;
    bar.type = "UiToolbar_Text";
    bar.rect = {0, 655, 480, 720};
    bar.texts = {u"返回"};
    bar.parts = {{u"返回", {0, 655, 160, 720}}};
    const std::vector<emu::DumpControl> controls = {list, bar};
    const std::string whole = emu::ControlsJson(controls, SIZE_MAX);
    struct Case {
        size_t limit;
        bool lastRow, bar, list;
    } cases[] = {
        {whole.size() * 32 / 31 + 32, true, true, true},  // room for all: nothing cut
        {whole.size(), false, true, true},                // texts stop short of the limit
        {65536, false, true, true},
        {300, false, false, true},  // the bar no longer fits after the list
        {100, false, false, false}, // nor the list without its texts
    };
    for (const Case& c : cases) {
        const std::string dump = emu::ControlsJson(controls, c.limit);
        EXPECT_LE(dump.size(), c.limit) << c.limit;
        auto tree = ControlTree::Parse(dump);
        ASSERT_TRUE(tree && tree->IsArray()) << dump;
        int x = 0, y = 0;
        EXPECT_EQ(ControlTexts::FindTarget(*tree, "row9999", &x, &y), c.lastRow) << c.limit;
        EXPECT_EQ(ControlTexts::FindTarget(*tree, "返回", &x, &y), c.bar) << c.limit;
        ControlTexts::Place p;
        EXPECT_EQ(ControlTexts::FindControl(*tree, "UiListEx", {}, &p), c.list) << c.limit;
        if (c.list) {
            EXPECT_TRUE(ControlTexts::FindTarget(*tree, "row0", &x, &y)) << c.limit;
        }
    }
}

}  // namespace
