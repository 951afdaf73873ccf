// The automation language: what each line becomes, and what is refused.
#include <gtest/gtest.h>

#include "emulator/phone/script.h"

namespace {

using emu::Script;
using emu::ScriptCommand;
using Op = ScriptCommand::Op;

// Table-driven: each row gives a script line and the op, numbers and text it must become. A new
// command needs a row here and, for its malformed forms, entries in RefusesBadLines.
TEST(Script, ParsesEveryCommand) {
    struct Case {
        const char* line;
        Op op;
        // Numeric arguments in the order written, but also values derived from words: "key enter"
        // gives 13, "lock on" gives 1 and "lock off" 0. In "waitfor 图片 数 2 5000" only the last
        // number lands here; the 2 stays in the text.
        std::vector<int> n;
        // The rest of the line with its inner blanks kept, as the double blank in the "type" row
        // shows. A relative path is joined to the base directory, so "out/a.png" becomes
        // "/base/out/a.png", while "/abs/a.json" stays as it is.
        std::string text;
    } cases[] = {
        {"wait 250", Op::Wait, {250}, ""},
        {"  tap 10 20  ", Op::Tap, {10, 20}, ""},
        {"dbltap 50 60", Op::DblTap, {50, 60}, ""},
        {"hold 1 2 700", Op::Hold, {1, 2, 700}, ""},
        {"drag 1 2 3 4 300", Op::Drag, {1, 2, 3, 4, 300}, ""},
        {"type 12 34  世界", Op::Type, {}, "12 34  世界"},
        {"key backspace", Op::Key, {8}, "backspace"},
        {"key enter", Op::Key, {13}, "enter"},
        {"taptext 预览", Op::TapText, {}, "预览"},
        {"lock on", Op::Lock, {1}, "on"},
        {"lock off", Op::Lock, {0}, "off"},
        {"gate absent", Op::Gate, {}, "absent"},
        {"shot out/a.png", Op::Shot, {}, "/base/out/a.png"},
        {"dump /abs/a.json", Op::Dump, {}, "/abs/a.json"},
        {"waitfor 图片 数 2 5000", Op::WaitFor, {5000}, "图片 数 2"},
        {"scrollto \u25CB z.heic", Op::ScrollTo, {}, "\u25CB z.heic"},
        {"waitmodem ATD10086; 5000", Op::WaitModem, {5000}, "ATD10086;"},
        {"quit", Op::Quit, {}, ""},
    };
    for (const Case& c : cases) {
        std::string error;
        auto cmd = Script::ParseLine(c.line, 7, "/base", &error);
        // An ASSERT leaves the whole test at the first line that fails to parse, which keeps the
        // dereferences below from touching an empty result.
        ASSERT_TRUE(cmd) << c.line << ": " << error;
        EXPECT_EQ(cmd->op, c.op) << c.line;
        EXPECT_EQ(cmd->n, c.n) << c.line;
        EXPECT_EQ(cmd->text, c.text) << c.line;
        EXPECT_EQ(cmd->line, 7);
    }
}

TEST(Script, ParsesWhereTapsAreFound) {
    using Anchor = ScriptCommand::Anchor;
    struct Case {
        const char* line;
        Op op;
        std::vector<int> n;
        std::string text;
        // Screen is also the value for a line with no suffix; a trailing "in" gives Control and a
        // trailing "on" gives Text.
        Anchor anchor;
        // What follows "in" or "on", or the first word after "tapin", whose anchor stays Screen.
        // "in" takes a single word, whereas "on" may hold blanks, as in "a b.png".
        std::string scope;
    } cases[] = {
        {"tapin UiToolbar_Text 完成", Op::TapIn, {}, "完成", Anchor::Screen, "UiToolbar_Text"},
        {"tapin Bar  press  me ", Op::TapIn, {}, "press  me", Anchor::Screen, "Bar"},
        {"tapfield 宽度格数", Op::TapField, {}, "宽度格数", Anchor::Screen, ""},
        {"tap 1 2", Op::Tap, {1, 2}, "", Anchor::Screen, ""},
        {"dbltap 40 40 in CPictureWidget", Op::DblTap, {40, 40}, "", Anchor::Control, "CPictureWidget"},
        {"hold 1 2 900 in Edit", Op::Hold, {1, 2, 900}, "", Anchor::Control, "Edit"},
        {"drag 420 60 60 60 400 on \\Disk\\a b.png", Op::Drag, {420, 60, 60, 60, 400}, "", Anchor::Text,
         "\\Disk\\a b.png"},
        // "on" takes the rest of the line, words that look like an anchor included
        {"tap 3 4 on in x", Op::Tap, {3, 4}, "", Anchor::Text, "in x"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto cmd = Script::ParseLine(c.line, 1, "/base", &error);
        ASSERT_TRUE(cmd) << c.line << ": " << error;
        EXPECT_EQ(cmd->op, c.op) << c.line;
        EXPECT_EQ(cmd->n, c.n) << c.line;
        EXPECT_EQ(cmd->text, c.text) << c.line;
        EXPECT_EQ(cmd->anchor, c.anchor) << c.line;
        EXPECT_EQ(cmd->scope, c.scope) << c.line;
    }
}

TEST(Script, RefusesBadLines) {
    const char* bad[] = {
        "tapp 1 2", "tap 1", "tap 1 2 3", "tap x 2", "tap -1 2", "wait", "hold 1 2",
        "type", "key", "key f13", "lock", "lock yes", "gate ajar", "shot", "waitfor 100",
        "waitfor text", "quit now", "scrollto", "waitmodem 100", "waitmodem ATD1;", "waitmodem ATD1; -5",
        // what tapping by the screen's contents needs
        "tapfield", "tapin", "tapin UiToolbar_Text", "tap 1 2 in", "tap 1 2 in A B", "tap 1 2 on",
        "tap 1 2 at x", "drag 1 2 3 4 in A",
    };
    for (const char* line : bad) {
        // Declared inside the loop so that a message left by an earlier line cannot satisfy the
        // check for this one.
        std::string error;
        EXPECT_FALSE(Script::ParseLine(line, 1, "", &error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

TEST(Script, SkipsCommentsAndBlankLinesAndNamesTheBadLine) {
    std::string error;
    auto ok = Script::Parse("# a comment\n\n   # indented comment\r\nwait 1\r\ntap 1 2\n", "/s", "s.txt", &error);
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(ok->Commands().size(), 2u);
    EXPECT_EQ(ok->Commands()[0].line, 4);
    EXPECT_EQ(ok->Commands()[1].line, 5);

    auto bad = Script::Parse("wait 1\n# fine\n\nlock sideways\nwait 2\n", "/s", "s.txt", &error);
    EXPECT_FALSE(bad);
    // rfind from position 0 can only match at the start, so this checks that the message begins
    // with the script's name and the line number.
    EXPECT_EQ(error.rfind("s.txt:4: ", 0), 0u) << error;
}

}  // namespace
