#include "emulator/screen/protocol.h"

#include <cstdio>
#include <cstdlib>

namespace emu::screenproto {

std::string SocketName(const std::string& deviceRoot) {
    // Every spelling of the same folder (links, trailing slashes) meets on one socket.
    std::string root = deviceRoot;
    if (char* real = realpath(deviceRoot.c_str(), nullptr)) {
        root = real;
        std::free(real);
    }
    // FNV-1a, 64 bits: stable across builds and processes.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : root) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char name[64];
    std::snprintf(name, sizeof name, "lumenframe-screen-%016llx",
                  static_cast<unsigned long long>(h));
    return name;
}

}  // namespace emu::screenproto
