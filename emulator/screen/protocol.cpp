#include "emulator/screen/protocol.h"

#include <cstdio>

namespace emu::screenproto {

std::string SocketName(const std::string& deviceRoot) {
    // FNV-1a, 64 bits: stable across builds and processes.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : deviceRoot) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char name[64];
    std::snprintf(name, sizeof name, "lumenframe-screen-%016llx",
                  static_cast<unsigned long long>(h));
    return name;
}

}  // namespace emu::screenproto
