// The screen server's wire protocol, shared by the server and its clients.
//
// A stream of messages over a Unix socket in the device root's private .emulator/ folder
// (socket_address.h). Every message is a MessageHeader followed by `size` payload bytes:
// the fields of protocol_messages.h in order, little-endian integers, u8 booleans (0 or
// 1), length-prefixed strings and byte runs. A payload that is cut short, has bytes left
// over, or holds a value out of range is malformed. The first message of a client is
// Hello, whose first field is the protocol version, so that a server can read and refuse
// any client version. Windows are screen-wide integer IDs.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <string>
#include <vector>

#include "emulator/protocol/protocol_messages.h"
#include "emulator/protocol/wire_reader.h"
#include "emulator/protocol/wire_writer.h"
#include "emulator/windows/window_desc.h"

namespace emu::screenproto {

constexpr uint32_t kVersion = 3;

// The screen's geometry: the phone's screen and the status bar along its top.
constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 720;
constexpr int kStatusBarHeight = 30;
// The largest window frame is the screen: no more of a window can ever show. How far off
// the screen a window's rectangle may reach.
constexpr int kMaxFrameWidth = kScreenWidth;
constexpr int kMaxFrameHeight = kScreenHeight;
constexpr int kMaxCoordinate = 1 << 16;
// The longest control dump a frame carries. The toolkit cuts its dump to fit (texts go
// first, see screen_dump.h). The longest an app needs is the settings program's picture
// list of the 100,000 rows a settings file can hold: 4.3 MB of rows naming the sample
// picture, 7.3 MB (7.0 MiB) when the rest of the 1 MiB file is values of 259 control
// characters, each written as a six-byte escape.
constexpr uint32_t kMaxControlsBytes = 8u << 20;
// The largest message: a whole frame's pixels and the longest dump, with room to spare
// (the largest the toolkit sends is 9.7 MB). A client's first message is Hello, 8 bytes.
constexpr uint32_t kMaxPayload = 12u << 20;
constexpr uint32_t kMaxHelloPayload = 64;
static_assert(uint64_t(kMaxFrameWidth) * kMaxFrameHeight * 4 + kMaxControlsBytes + 64 <
              kMaxPayload);

struct MessageHeader {
    uint32_t kind;
    uint32_t size;  // payload bytes after the header
};
static_assert(sizeof(MessageHeader) == 8);

using Bytes = std::span<const uint8_t>;  // on reading: a view into the message's buffer

enum class Kind : uint32_t {
#define F(type, field)
#define X(Name, number, fields) Name = number,
    LUMENFRAME_SCREEN_TO_SERVER(X) LUMENFRAME_SCREEN_TO_CLIENT(X)
#undef X
#undef F
};

// Event kinds, numbered as emu::ScreenEvent::Kind (emulator/toolkit/screen_link.h).
enum class EventKind : uint32_t {
    TouchDown = 0,
    TouchMove,
    TouchUp,
    Key,   // key: virtual key code
    Text,  // text: typed into the focused field
    Shown,  // shown or hidden on a ShowWindow request, from any app
    Hidden,
    Activated,  // brought to the front
    Last = Activated,
};

// An app's state for the automation, which starts a command only once every app that
// was sent events has handled them. Idle: everything before the Sync named is handled,
// painted and presented, nothing is queued. Blocked: the UI thread waits where the
// platform prescribes (a started process's end, a sleep). Busy: it left such a wait.
enum class AppStateKind : uint32_t { Idle = 0, Blocked = 1, Busy = 2 };

// One struct per message, its fields named as in the table.
#define F(type, field) type field{};
#define X(Name, number, fields)                   \
    struct Name {                                 \
        static constexpr Kind kKind = Kind::Name; \
        fields                                    \
    };
LUMENFRAME_SCREEN_TO_SERVER(X)
LUMENFRAME_SCREEN_TO_CLIENT(X)
#undef X
#undef F

// VisitFields(message, v) calls v(field) for each field in wire order.
#define F(type, field) v(m.field);
#define X(Name, number, fields)                                       \
    template <class V> void VisitFields(Name& m, V&& v) { fields }    \
    template <class V> void VisitFields(const Name& m, V&& v) { fields }
LUMENFRAME_SCREEN_TO_SERVER(X)
LUMENFRAME_SCREEN_TO_CLIENT(X)
#undef X
#undef F

// One field on the wire. Get marks the reader failed on a value out of range.
void Put(WireWriter& w, uint8_t v);
void Put(WireWriter& w, bool v);
void Put(WireWriter& w, uint32_t v);
void Put(WireWriter& w, int32_t v);
void Put(WireWriter& w, uint64_t v);
void Put(WireWriter& w, int64_t v);
void Put(WireWriter& w, const std::string& v);
void Put(WireWriter& w, const std::u16string& v);
void Put(WireWriter& w, const WindowDesc& v);
void Put(WireWriter& w, Bytes v);
void Get(WireReader& r, uint8_t& v);
void Get(WireReader& r, bool& v);
void Get(WireReader& r, uint32_t& v);
void Get(WireReader& r, int32_t& v);
void Get(WireReader& r, uint64_t& v);
void Get(WireReader& r, int64_t& v);
void Get(WireReader& r, std::string& v);
void Get(WireReader& r, std::u16string& v);
void Get(WireReader& r, WindowDesc& v);  // a rectangle beyond kMaxCoordinate is out of range
void Get(WireReader& r, Bytes& v);

// Bytes a field takes on the wire.
template <class T> constexpr size_t WireSize(const T&) requires std::is_arithmetic_v<T> {
    return sizeof(T);
}
inline size_t WireSize(const std::string& v) { return 4 + v.size(); }
inline size_t WireSize(const std::u16string& v) { return 4 + 2 * v.size(); }
inline size_t WireSize(Bytes v) { return 4 + v.size(); }
inline size_t WireSize(const WindowDesc& d) {
    return WireSize(d.className) + WireSize(d.title) + 16 + 4 + 1 + 1;
}

// The whole message, header included, in one allocation (a frame's pixels are large).
template <class M> std::vector<uint8_t> Encode(const M& m) {
    size_t size = sizeof(MessageHeader);
    VisitFields(m, [&size](const auto& f) { size += WireSize(f); });
    WireWriter w(static_cast<uint32_t>(M::kKind), size);
    VisitFields(m, [&w](const auto& f) { Put(w, f); });
    return w.Release();
}

// False when the payload is not exactly one well-formed M. Views (Bytes) point into
// `payload`, which must outlive *m.
template <class M> bool Decode(std::span<const uint8_t> payload, M* m) {
    WireReader r(payload.data(), payload.size());
    VisitFields(*m, [&r](auto& f) { Get(r, f); });
    return r.Ok() && r.Left() == 0;
}

enum class Dispatched {
    Handled,
    Malformed,   // cut short, bytes left over, or a field out of range
    Refused,     // the handler found a field out of range for its state
    Unknown,     // no message of this side has that kind
};

// One case of a dispatch switch: decode the kind's message, hand it to its handler.
#define LUMENFRAME_DISPATCH_CASE(Name, number, fields)                        \
    case Kind::Name: {                                                        \
        Name m;                                                               \
        if (!Decode(payload, &m)) return Dispatched::Malformed;               \
        return handler.On(std::as_const(m)) ? Dispatched::Handled : Dispatched::Refused; \
    }

// Decodes the message and calls handler.On(const Name&) for its kind; the handler returns
// false for a message it refuses. Handlers are overloads, so a message added to the table
// without its handler does not compile.
template <class H> Dispatched DispatchToServer(Kind kind, std::span<const uint8_t> payload, H& handler) {
    switch (kind) {
        LUMENFRAME_SCREEN_TO_SERVER(LUMENFRAME_DISPATCH_CASE)
        default: return Dispatched::Unknown;
    }
}

template <class H> Dispatched DispatchToClient(Kind kind, std::span<const uint8_t> payload, H& handler) {
    switch (kind) {
        LUMENFRAME_SCREEN_TO_CLIENT(LUMENFRAME_DISPATCH_CASE)
        default: return Dispatched::Unknown;
    }
}

// The name of a message kind, for the log ("kind 77" when unknown).
std::string KindName(uint32_t kind);

}  // namespace emu::screenproto
