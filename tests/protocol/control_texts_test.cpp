// What a window's control tree shows and where, as every automation command that names a
// text, label or control reads it (the screen's search over the windows:
// tests/screen/screen_texts_test.cpp).
#include <gtest/gtest.h>

#include "emulator/protocol/control_texts.h"
#include "emulator/toolkit/screen_dump.h"
#include "tests/protocol/sample_tree.h"

namespace {

using emu::ControlTexts;
using emu::ControlTree;

TEST(ControlTexts, OneRuleMatchesWholeTextsAndRowNamesPastTheirMark) {
    struct Case {
        const char* shown;
        const char* wanted;
        bool match;
    } cases[] = {
        {"预览", "预览", true},
        {"  预览 ", "预览", true},                       // blanks at the ends of the shown text
        {"照片插件配置 v0.7.4", "照片插件配置", false},  // part of a text is no match
        {"预览", "预", false},
        {"\u25CB night.jpg", "night.jpg", true},        // a browser row's mark, unselected
        {"\u25CF night.jpg", "night.jpg", true},        // and selected
        {"\u25CB night.jpg", "\u25CB night.jpg", true}, // the mark may be named too
        {"\u25CB night.jpg", "\u25CF night.jpg", false},
        {"\u25CBnight.jpg", "night.jpg", false},        // a mark is followed by its blank
        {"x \u25CB night.jpg", "night.jpg", false},
        {"\u25CB ", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ControlTexts::Matches(c.shown, c.wanted), c.match) << c.shown << " / " << c.wanted;
}

TEST(ControlTexts, ShowsPartsOnViewAndControlsWithinTheirShownPart) {
    auto json = ControlTree::Parse(kTree);
    ASSERT_TRUE(json);
    ControlTexts tree(*json);
    struct Case {
        const char* text;
        int spots;
        double y, h;  // of the first one's shown part
    } cases[] = {
        {"图片列表--->", 1, 100, 70},
        {"10086", 1, 400, 120},
        {"\\Disk\\b.jpg", 1, 520, 120},  // clipped to the list's bottom at 640
        {"\\Disk\\c.jpg", 0, 0, 0},      // a row out of view: the list's content only
        {"宽度格数", 0, 0, 0},            // hidden
        {"half", 1, 360, 10},            // only what its parent lets show
        {"当前共有4 张", 2, 100, 70},
    };
    for (const Case& c : cases) {
        std::vector<const ControlTexts::Spot*> found;
        for (const auto& s : tree.Spots())
            if (tree.Shows(s, c.text)) found.push_back(&s);
        ASSERT_EQ(int(found.size()), c.spots) << c.text;
        if (found.empty()) continue;
        EXPECT_EQ(found[0]->shown.y, c.y) << c.text;
        EXPECT_EQ(found[0]->shown.h, c.h) << c.text;
    }
    std::vector<std::string_view> shown;
    for (const auto& s : tree.Spots())
        for (std::string_view t : tree.Texts(s)) shown.push_back(t);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "\\Disk\\d.jpg"), 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "\\Disk\\a.jpg"), 1);
    // The list's content holds every row, on view or not.
    const auto& list = tree.Controls()[3];
    EXPECT_EQ(list.type, "UiListEx");
    EXPECT_TRUE(list.hasParts);
    EXPECT_EQ(tree.TextCount(list), 8u);
    EXPECT_TRUE(tree.Holds(list, "\\Disk\\d.jpg"));
    // A window clips what it holds: the toolbar lies below a window that ends at 650.
    ControlTexts clipped(*json, ControlTexts::Place{0, 30, 480, 620});
    for (const auto& s : clipped.Spots()) EXPECT_FALSE(clipped.Shows(s, "返回"));
}

TEST(ControlTexts, ATouchGoesToTheCentreOrTheNearestUncoveredPoint) {
    auto json = ControlTree::Parse(R"([
      {"type": "Under", "rect": [0, 0, 100, 100], "texts": ["u"]},
      {"type": "Over", "rect": [40, 40, 20, 20], "texts": ["o"]},
      {"type": "Cover", "rect": [200, 0, 100, 100], "texts": ["c"]},
      {"type": "All", "rect": [200, 0, 100, 100], "texts": ["a"]}
    ])");
    ASSERT_TRUE(json);
    ControlTexts tree(*json);
    ControlTexts::Place under{0, 0, 100, 100};
    // The centre is covered by a later control: the nearest free grid point.
    auto p = tree.TouchPoint(0, under);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->x >= 40 && p->x < 60 && p->y >= 40 && p->y < 60) << p->x << "," << p->y;
    EXPECT_EQ(std::abs(p->x - 50) + std::abs(p->y - 50), 20) << p->x << "," << p->y;
    auto o = tree.TouchPoint(1, {40, 40, 20, 20});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->x, 50);
    EXPECT_EQ(o->y, 50);
    // Wholly covered, or refused by another window everywhere: no touch reaches it.
    EXPECT_FALSE(tree.TouchPoint(2, {200, 0, 100, 100}));
    EXPECT_FALSE(tree.TouchPoint(0, under, [](int, int) { return false; }));
    auto left = tree.TouchPoint(0, under, [](int x, int) { return x < 20; });
    ASSERT_TRUE(left);
    EXPECT_LT(left->x, 20);
}

TEST(ControlTexts, FindsEditFieldsByTheirLabels) {
    auto json = ControlTree::Parse(R"([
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
      {"type": "UiButtonEx", "rect": [40, 520, 400, 40], "texts": ["按钮"]},
      {"type": "UiStatic", "rect": [0, 580, 100, 40], "texts": ["\u25CB 标记"]},
      {"type": "UiSingleLineEdit", "rect": [120, 575, 300, 50], "texts": []}
    ])");
    ASSERT_TRUE(json);
    ControlTexts tree(*json);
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
        {"宽度", {}},           // the one rule: whole texts only
        {"标记", {600}},        // and a mark does not stand in the way
    };
    for (const Case& c : cases) {
        std::vector<int> got;
        for (size_t i : tree.FindFields(c.label)) got.push_back(tree.Controls()[i].shown.CentreY());
        EXPECT_EQ(got, c.centresY) << c.label;
    }
}

TEST(ControlTexts, MalformedTreesShowNothing) {
    for (const char* text : {"{}", "[1, 2]", R"([{"texts": "x"}])", R"([{"texts": ["x"], "rect": [1, 2]}])",
                             R"([{"texts": ["x"], "rect": [0, 0, 0, 10]}])",
                             R"([{"texts": ["x"], "rect": [0, 0, 10, 10], "shown": [50, 50, 10, 10]}])",
                             R"([{"texts": ["x"], "rect": [0, 0, 10, 10], "parts": [{"text": "y"}]}])",
                             // numbers no int holds: refused, not converted
                             R"([{"texts": ["x"], "rect": [0, 0, 480, 1200000000000000]}])",
                             R"([{"texts": ["x"], "rect": [-1e300, 0, 480, 10]}])",
                             R"([{"texts": ["x"], "rect": [0, 0, 1e999, 10]}])"}) {
        auto json = ControlTree::Parse(text);
        ASSERT_TRUE(json) << text;
        ControlTexts tree(*json);
        for (const auto& s : tree.Spots()) EXPECT_FALSE(tree.Shows(s, "x")) << text;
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
    list.shown = list.rect;
    list.hasParts = true;
    for (int i = 0; i < 10000; ++i) {
        list.texts.push_back(u"row" + emu::Utf16(std::to_string(i)));
        list.texts.push_back(u"\\Disk\\photo\\p.jpg");
    }
    list.parts = {{u"row0", {0, 30, 480, 150}, {u"\\Disk\\photo\\p.jpg"}}};
    emu::DumpControl bar;
    bar.type = "UiToolbar_Text";
    bar.rect = {0, 655, 480, 720};
    bar.shown = bar.rect;
    bar.hasParts = true;
    bar.texts = {u"返回"};
    bar.parts = {{u"返回", {0, 655, 160, 720}, {}}};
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
        auto parsed = ControlTree::Parse(dump);
        ASSERT_TRUE(parsed && parsed->IsArray()) << dump;
        ControlTexts tree(*parsed);
        auto shows = [&](const char* text) {
            return std::any_of(tree.Spots().begin(), tree.Spots().end(),
                               [&](const ControlTexts::Spot& s) { return tree.Shows(s, text); });
        };
        auto listed = std::find_if(tree.Controls().begin(), tree.Controls().end(),
                                   [](const ControlTexts::Control& k) { return k.type == "UiListEx"; });
        ASSERT_EQ(listed != tree.Controls().end(), c.list) << c.limit;
        if (c.list) {
            EXPECT_EQ(tree.Holds(*listed, "row9999"), c.lastRow) << c.limit;
            EXPECT_TRUE(shows("row0")) << c.limit;  // the row on view, by its part
        }
        EXPECT_EQ(shows("返回"), c.bar) << c.limit;
    }
}

}  // namespace
