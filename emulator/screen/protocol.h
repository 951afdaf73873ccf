// The screen server's wire protocol, shared by the server and its clients.
//
// A stream of messages over a Unix socket in the abstract namespace. Every message is a
// MessageHeader followed by `size` payload bytes, written with WireWriter and read with
// WireReader (little-endian integers, length-prefixed strings). The first message of a
// client is Hello, whose first field is the protocol version, so that a server can read
// and refuse any client version. Windows are screen-wide integer IDs.
#pragma once

#include <cstdint>
#include <string>

namespace emu::screenproto {

constexpr uint32_t kVersion = 1;
constexpr uint32_t kMaxPayload = 64u << 20;

// The screen's geometry: the phone's screen and the status bar along its top.
constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 720;
constexpr int kStatusBarHeight = 30;

struct MessageHeader {
    uint32_t kind;
    uint32_t size;  // payload bytes after the header
};
static_assert(sizeof(MessageHeader) == 8);

enum class Kind : uint32_t {
    // client -> server
    Hello = 1,         // u32 version, u32 pid
    CreateWindow,      // u32 request, WindowDesc
    DestroyWindow,     // u32 window
    SetWindowState,    // u32 window, WindowDesc
    BringToFront,      // u32 window
    Present,           // u32 window, i32 width, i32 height, i32 x, y, w, h of the dirty part,
                       // w*h u32 pixels of that part (rows top to bottom), string controls JSON
    FindWindow,        // u32 request, u8 has class, u16 class, u8 has title, u16 title
    IsWindowVisible,   // u32 request, u32 window
    ShowWindow,        // u32 request, u32 window, i32 cmdShow
    SetForeground,     // u32 request, u32 window
    Command,           // u32 request, string: one automation command line
    AppState,          // u32 AppStateKind, u32 latest Sync seen, u32 events taken from the
                       // queue so far, u32 pid waited for (0: none), string what it waits on
    // server -> client
    HelloReply = 100,  // u32 accepted, u32 server version, string message
    Reply,             // u32 request, i64 value, string message
    Event,             // u32 event kind, u32 window, i32 x, i32 y, u64 time, i32 key, u16 text
    Sync,              // u32 sequence: sent after events; the app answers with AppState
};

// An app's state for the automation, which starts a command only once every app that
// was sent events has handled them. Idle: everything before the Sync named is handled,
// painted and presented, nothing is queued. Blocked: the UI thread waits where the
// platform prescribes (a started process's end, a sleep). Busy: it left such a wait.
enum class AppStateKind : uint32_t { Idle = 0, Blocked = 1, Busy = 2 };

// Event kinds, numbered as emu::ScreenEvent::Kind (emulator/toolkit/screen_link.h).
enum class EventKind : uint32_t {
    TouchDown = 0,  // x, y in the window's coordinates; time in ms of the monotonic clock
    TouchMove,
    TouchUp,
    Key,            // key: virtual key code
    Text,           // text: typed into the focused field
    Shown,          // shown or hidden on another app's request
    Hidden,
    Activated,      // brought to the front
};

// WindowDesc on the wire: u16 class, u16 title, i32 left, top, right, bottom, u32 owner,
// u8 popup, u8 visible.

// The socket's name in the abstract namespace (without the leading NUL): made from a hash
// of the device root's real path, so that deep roots fit the socket name.
std::string SocketName(const std::string& deviceRoot);

}  // namespace emu::screenproto
