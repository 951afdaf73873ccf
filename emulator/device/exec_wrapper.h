// Programs of a foreign-architecture build (32-bit ARM on an x86 machine) cannot be
// started by the kernel here; LUMENFRAME_EXEC_WRAPPER names the command that runs them
// (for example "qemu-arm"), and every start of one of the
// build's own programs goes through it. Unset or blank, programs start directly.
// The device's process start hands the wrapper the program it checked as /proc/self/fd/N
// (process_api.cpp); the helpers here start host programs by name.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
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

// True when the file is an ELF program, the only kind the wrapper runs; anything else
// (a script, a file that is no program) is left to the kernel, which runs or refuses it.
inline bool IsElfFile(const std::string& path) {
    char magic[4] = {};
    std::ifstream in(path, std::ios::binary);
    return in.read(magic, 4) && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' &&
           magic[3] == 'F';
}

// The same for an open file, read at its start (its offset left as it is).
inline bool IsElfFile(int fd) {
    char magic[4] = {};
    return pread(fd, magic, 4, 0) == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' &&
           magic[3] == 'F';
}

// The command line that starts argv[0] with its arguments: the wrapper's words, then argv,
// when argv[0] is an ELF program; argv alone otherwise. Start it with a PATH search
// (execvp, posix_spawnp), since the wrapper is usually named without a folder.
inline std::vector<std::string> WrappedCommand(std::vector<std::string> argv) {
    std::vector<std::string> all = ExecWrapper();
    if (all.empty() || argv.empty() || !IsElfFile(argv[0])) return argv;
    all.insert(all.end(), std::make_move_iterator(argv.begin()), std::make_move_iterator(argv.end()));
    return all;
}

}  // namespace emu
