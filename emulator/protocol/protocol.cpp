/*
 * Writes and reads single message fields, one overload per wire type, which Encode and Decode
 * choose by each field's type. A Get that meets a bad value marks the reader failed and carries
 * on; Decode looks at that mark once, after the last field. Each Put must match its Get in order
 * and WireSize in length.
 */
#include "emulator/protocol/protocol.h"

namespace emu::screenproto {

void Put(WireWriter& w, uint8_t v) { w.U8(v); }
void Put(WireWriter& w, bool v) { w.U8(v ? 1 : 0); }
void Put(WireWriter& w, uint32_t v) { w.U32(v); }
void Put(WireWriter& w, int32_t v) { w.I32(v); }
void Put(WireWriter& w, uint64_t v) { w.U64(v); }
void Put(WireWriter& w, int64_t v) { w.I64(v); }
void Put(WireWriter& w, const std::string& v) { w.Str(v); }
void Put(WireWriter& w, const std::u16string& v) { w.Str16(v); }
// The count goes first, giving the 4 + size bytes that WireSize promises.
void Put(WireWriter& w, Bytes v) {
    w.U32(static_cast<uint32_t>(v.size()));
    w.Raw(v.data(), v.size());
}
void Put(WireWriter& w, const WindowDesc& d) {
    w.Str16(d.className).Str16(d.title);
    w.I32(d.rect.left).I32(d.rect.top).I32(d.rect.right).I32(d.rect.bottom);
    w.U32(d.owner).U8(d.popup ? 1 : 0).U8(d.visible ? 1 : 0);
}

void Get(WireReader& r, uint8_t& v) { v = r.U8(); }
void Get(WireReader& r, bool& v) {
    uint8_t b = r.U8();
    // Only 0 and 1 are accepted, so each boolean has a single encoding.
    if (b > 1) r.Fail();
    v = b == 1;
}
void Get(WireReader& r, uint32_t& v) { v = r.U32(); }
void Get(WireReader& r, int32_t& v) { v = r.I32(); }
void Get(WireReader& r, uint64_t& v) { v = r.U64(); }
void Get(WireReader& r, int64_t& v) { v = r.I64(); }
void Get(WireReader& r, std::string& v) { v = r.Str(); }
void Get(WireReader& r, std::u16string& v) { v = r.Str16(); }
void Get(WireReader& r, Bytes& v) {
    uint32_t n = r.U32();
    const uint8_t* p = r.Raw(n);
    // A view, not a copy: it is valid only as long as the payload buffer.
    v = p ? Bytes(p, n) : Bytes();
}
void Get(WireReader& r, WindowDesc& d) {
    Get(r, d.className);
    Get(r, d.title);
    int32_t edges[4];
    for (int32_t& e : edges) {
        e = r.I32();
        // Kept small so that every width, height and offset the screen computes fits.
        if (e < -kMaxCoordinate || e > kMaxCoordinate) r.Fail();
    }
    d.rect = {edges[0], edges[1], edges[2], edges[3]};
    // Equal edges pass, so an empty rectangle is valid.
    if (d.rect.right < d.rect.left || d.rect.bottom < d.rect.top) r.Fail();
    Get(r, d.owner);
    Get(r, d.popup);
    Get(r, d.visible);
}

// Takes the raw number rather than a Kind so that unknown values from a header can be named too.
std::string KindName(uint32_t kind) {
    switch (kind) {
#define F(type, field)
#define X(Name, number, fields) \
    case number: return #Name;
        // Each row becomes a case, such as 1 returning "Hello"; a number used twice across both
        // lists would not compile.
        LUMENFRAME_SCREEN_TO_SERVER(X)
        LUMENFRAME_SCREEN_TO_CLIENT(X)
#undef X
#undef F
        default: return "kind " + std::to_string(kind);
    }
}

}  // namespace emu::screenproto
