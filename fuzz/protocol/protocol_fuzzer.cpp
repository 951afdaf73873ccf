// The screen protocol's reader, which takes what any local app sends. The first four
// bytes pick the message kind, the rest is its payload. A payload that decodes must encode
// back to the very same bytes: the wire has one spelling per message.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "emulator/protocol/protocol.h"

namespace {

namespace proto = emu::screenproto;

struct RoundTrip {
    std::span<const uint8_t> payload;
    template <class M> bool On(const M& m) {
        std::vector<uint8_t> again = proto::Encode(m);
        if (again.size() != payload.size() + 8 ||
            std::memcmp(again.data() + 8, payload.data(), payload.size()) != 0)
            __builtin_trap();
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint32_t kind;
    std::memcpy(&kind, data, 4);
    RoundTrip check{{data + 4, size - 4}};
    proto::DispatchToServer(proto::Kind(kind), check.payload, check);
    proto::DispatchToClient(proto::Kind(kind), check.payload, check);
    return 0;
}
