/*
 * Turns the text of an automation script into a list of checked commands, or into a message about
 * the first bad line. Load reads the file and passes its text and folder to Parse, which cuts out
 * one line at a time for ParseLine. That looks up the first word in kSyntax, takes the arguments
 * the table asks for, then applies the checks particular to that command. The pieces of a line are
 * views into the caller's text until they are copied into the command. Nothing is executed here,
 * and calls share no changing state.
 */
#include "emulator/phone/script.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace emu {
namespace {

using Op = ScriptCommand::Op;

// The shape of a command's arguments. ParseLine reads the numbers first and the text after them,
// unless textFirst is set; whatever is left over is an error, apart from a gesture's anchor.
struct Syntax {
    const char* name;
    Op op;
    int numbers;    // integer arguments
    bool text;      // then the rest of the line
    bool textFirst; // text before the numbers (waitfor TEXT MS: the number is the last word)
};

const Syntax kSyntax[] = {
    {"wait", Op::Wait, 1, false, false},     {"tap", Op::Tap, 2, false, false},
    {"dbltap", Op::DblTap, 2, false, false}, {"hold", Op::Hold, 3, false, false},
    {"drag", Op::Drag, 5, false, false},     {"type", Op::Type, 0, true, false},
    {"key", Op::Key, 0, true, false},        {"taptext", Op::TapText, 0, true, false},
    {"tapin", Op::TapIn, 0, true, false},    {"tapfield", Op::TapField, 0, true, false},
    {"lock", Op::Lock, 0, true, false},      {"gate", Op::Gate, 0, true, false},
    {"shot", Op::Shot, 0, true, false},      {"dump", Op::Dump, 0, true, false},
    {"waitfor", Op::WaitFor, 1, true, true}, {"quit", Op::Quit, 0, false, false},
    {"scrollto", Op::ScrollTo, 0, true, false}, {"waitmodem", Op::WaitModem, 1, true, true},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Dropping '\r' as well as blanks lets lines with CRLF endings parse like those with a bare LF.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Cuts the first word off rest and leaves rest trimmed at both ends: "tap 10 20" gives "tap" and
// leaves "10 20". With nothing left the word is empty, which ToInt then refuses.
std::string_view NextWord(std::string_view& rest) {
    rest = Trim(rest);
    size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end])) ++end;
    std::string_view w = rest.substr(0, end);
    rest.remove_prefix(end);
    rest = Trim(rest);
    return w;
}

// The whole word must be a number that fits an int: "12px", "+5", an empty word and an overflowing
// value all fail. A minus sign is accepted, so callers check the sign themselves.
bool ToInt(std::string_view w, int* out) {
    auto r = std::from_chars(w.data(), w.data() + w.size(), *out);
    return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

std::string Resolve(const std::string& baseDir, std::string_view file) {
    std::string f(file);
    if (f.empty() || f.front() == '/' || baseDir.empty()) return f;
    return baseDir + "/" + f;
}

}  // namespace

// Names match exactly, in lower case. The codes in the table are all positive, so a negative
// result can stand for an unknown name.
int Script::KeyCode(std::string_view name) {
    static const struct { const char* name; int code; } keys[] = {
        {"backspace", 8}, {"tab", 9},   {"enter", 13}, {"escape", 27}, {"space", 32},
        {"end", 35},      {"home", 36}, {"left", 37},  {"up", 38},     {"right", 39},
        {"down", 40},     {"delete", 46},
    };
    for (const auto& k : keys)
        if (name == k.name) return k.code;
    return -1;
}

std::optional<ScriptCommand> Script::ParseLine(std::string_view raw, int number,
                                               const std::string& baseDir, std::string* error) {
    // An empty error is how Parse tells a skipped line from a bad one, so a message left from an
    // earlier call must not survive.
    error->clear();
    std::string_view rest = Trim(raw);
    if (rest.empty() || rest.front() == '#') return std::nullopt;
    std::string_view word = NextWord(rest);
    const Syntax* syntax = nullptr;
    for (const auto& s : kSyntax)
        if (word == s.name) syntax = &s;
    if (!syntax) {
        *error = "unknown command '" + std::string(word) + "'";
        return std::nullopt;
    }
    ScriptCommand cmd;
    cmd.op = syntax->op;
    cmd.line = number;
    cmd.source = std::string(Trim(raw));
    std::string usage = std::string(word) + ": ";

    if (syntax->textFirst) {
        // waitfor TEXT MS: the time is the last word, the text everything before it.
        size_t cut = rest.find_last_of(" \t");
        // "waitfor Save photo 5000" is cut at its last blank into "Save photo" and 5000. The sign
        // is checked here because this branch returns before the common check for negative
        // numbers.
        int ms = 0;
        if (cut == std::string_view::npos || !ToInt(rest.substr(cut + 1), &ms) || ms < 0) {
            *error = usage + "expected a text and a time in ms";
            return std::nullopt;
        }
        cmd.text = std::string(Trim(rest.substr(0, cut)));
        cmd.n.push_back(ms);
        if (cmd.text.empty()) {
            *error = usage + "expected a text and a time in ms";
            return std::nullopt;
        }
        return cmd;
    }
    for (int i = 0; i < syntax->numbers; ++i) {
        std::string_view w = NextWord(rest);
        int v = 0;
        if (!ToInt(w, &v)) {
            *error = usage + "expected " + std::to_string(syntax->numbers) + " whole numbers";
            return std::nullopt;
        }
        cmd.n.push_back(v);
    }
    if (syntax->text) {
        // The text takes everything that remains, inner blanks included, and rest is emptied so
        // that the leftover check below passes.
        cmd.text = std::string(rest);
        rest = {};
    }
    bool gesture = cmd.op == Op::Tap || cmd.op == Op::DblTap || cmd.op == Op::Hold || cmd.op == Op::Drag;
    if (gesture && !rest.empty()) {
        // An anchor after the numbers: "in CLASS" or "on TEXT".
        std::string_view after = rest;
        std::string_view how = NextWord(after);
        if ((how == "in" || how == "on") && !after.empty()) {
            cmd.anchor = how == "in" ? ScriptCommand::Anchor::Control : ScriptCommand::Anchor::Text;
            // A class is a single word, so in "tap 5 8 in Button x" the "x" stays in rest and is
            // rejected below. A text runs to the end of the line.
            cmd.scope = std::string(how == "in" ? NextWord(after) : after);
            rest = how == "in" ? after : std::string_view{};
        }
    }
    if (!rest.empty()) {
        *error = usage + "unexpected '" + std::string(rest) + "'";
        return std::nullopt;
    }
    for (int v : cmd.n)
        if (v < 0) {
            *error = usage + "negative number";
            return std::nullopt;
        }

    switch (cmd.op) {
        case Op::Type:
        case Op::TapText:
        case Op::TapField:
        case Op::ScrollTo:
            if (cmd.text.empty()) {
                *error = usage + "expected a text";
                return std::nullopt;
            }
            break;
        case Op::TapIn: {
            // This view points into cmd.text, so the remainder is copied into a new string before
            // cmd.text is replaced.
            std::string_view words = cmd.text;
            cmd.scope = std::string(NextWord(words));
            cmd.text = std::string(words);
            if (cmd.text.empty()) {
                *error = usage + "expected a control class and a text";
                return std::nullopt;
            }
            break;
        }
        case Op::Key: {
            int code = KeyCode(cmd.text);
            if (code < 0) {
                *error = usage + "unknown key '" + cmd.text + "'";
                return std::nullopt;
            }
            // The numeric code goes into n for the command, while text keeps the name.
            cmd.n.push_back(code);
            break;
        }
        case Op::Lock:
            if (cmd.text != "on" && cmd.text != "off") {
                *error = usage + "expected on or off";
                return std::nullopt;
            }
            cmd.n.push_back(cmd.text == "on" ? 1 : 0);
            break;
        case Op::Gate:
            if (cmd.text != "open" && cmd.text != "closed" && cmd.text != "absent") {
                *error = usage + "expected open, closed or absent";
                return std::nullopt;
            }
            break;
        case Op::Shot:
        case Op::Dump:
            if (cmd.text.empty()) {
                *error = usage + "expected a file name";
                return std::nullopt;
            }
            cmd.text = Resolve(baseDir, cmd.text);
            break;
        default:
            break;
    }
    return cmd;
}

std::optional<Script> Script::Parse(std::string_view text, const std::string& baseDir,
                                    const std::string& name, std::string* error) {
    Script script;
    script.m_name = name;
    int number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        // On a last line without a newline end is npos; substr then takes the whole remainder, and
        // the next statement empties text to end the loop.
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Blank and comment lines count too, so the number in a message matches the line in an
        // editor.
        ++number;
        std::string why;
        std::optional<ScriptCommand> cmd = ParseLine(line, number, baseDir, &why);
        if (cmd) {
            script.m_commands.push_back(std::move(*cmd));
        } else if (!why.empty()) {
            *error = name + ":" + std::to_string(number) + ": " + why;
            return std::nullopt;
        }
    }
    return script;
}

std::optional<Script> Script::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot read the script";
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // Left in place, these bytes would stick to the first word and make it an unknown command.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a UTF-8 mark from an editor
    size_t slash = path.find_last_of('/');
    std::string baseDir = slash == std::string::npos ? "." : path.substr(0, slash);
    // A script directly under the root leaves an empty folder here, and Resolve would take that to
    // mean that names stay as written.
    if (baseDir.empty()) baseDir = "/";
    return Parse(text, baseDir, path, error);
}

}  // namespace emu
