// An automation script: one command a line; blank lines and lines whose first non-blank
// character is '#' are skipped. A TEXT argument is the rest of the line (UTF-8, leading
// blanks after the command dropped); relative file names are taken relative to the
// script's folder. The whole script is checked before anything runs: a bad line is
// reported as "<script>:<line>: <reason>".
//
//   wait MS | tap X Y | dbltap X Y | hold X Y MS | drag X1 Y1 X2 Y2 MS | type TEXT
//   key NAME | taptext TEXT | tapin CLASS TEXT | tapfield LABEL | scrollto TEXT
//   lock on|off | gate open|closed|absent | shot FILE.png | dump FILE.json
//   waitfor TEXT MS | waitmodem TEXT MS | quit
//
// tap, dbltap, hold and drag may end with an anchor, "in CLASS" or "on TEXT": their
// points then count from the top-left corner of that control or place.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/phone/script_command.h"

namespace emu {

class Script {
public:
    // Reads and checks a script file. nullopt with *error set on failure.
    static std::optional<Script> Load(const std::string& path, std::string* error);
    // Checks a script's text; baseDir resolves relative file names, name prefixes messages.
    static std::optional<Script> Parse(std::string_view text, const std::string& baseDir,
                                       const std::string& name, std::string* error);
    // One line; nullopt for a blank or comment line (then *error stays empty) or a bad one.
    static std::optional<ScriptCommand> ParseLine(std::string_view line, int number,
                                                  const std::string& baseDir, std::string* error);
    // The virtual key code of a key name (backspace, enter, tab, escape, space, delete,
    // left, up, right, down, home, end), or -1.
    static int KeyCode(std::string_view name);

    const std::string& Name() const { return m_name; }
    const std::vector<ScriptCommand>& Commands() const { return m_commands; }

private:
    std::string m_name;
    std::vector<ScriptCommand> m_commands;
};

}  // namespace emu
