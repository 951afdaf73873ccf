// Programs of a foreign-architecture build (32-bit ARM on an x86 machine) cannot be
// started by the kernel here; LUMENFRAME_EXEC_WRAPPER names the command that runs them
// (for example "qemu-arm -L /usr/arm-linux-gnueabihf"), and every start of one of the
// build's own programs goes through it. Unset or blank, programs start directly.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace emu {

// The wrapper's words, split at spaces and tabs; empty when none is set.
inline std::vector<std::string> ExecWrapper() {
    std::vector<std::string> words;
    const char* text = std::getenv("LUMENFRAME_EXEC_WRAPPER");
    if (!text) return words;
    std::string word;
    for (const char* p = text;; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\0') {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (*p == '\0') break;
        } else {
            word.push_back(*p);
        }
    }
    return words;
}

// The command line that starts argv[0] with its arguments: the wrapper's words, then argv.
// Start it with a PATH search (execvp, posix_spawnp), since the wrapper is usually named
// without a folder; argv[0] itself is an absolute path.
inline std::vector<std::string> WrappedCommand(std::vector<std::string> argv) {
    std::vector<std::string> all = ExecWrapper();
    all.insert(all.end(), std::make_move_iterator(argv.begin()), std::make_move_iterator(argv.end()));
    return all;
}

}  // namespace emu
