// The screen protocol's messages, each defined here once: name, kind number, fields in wire
// order. Everything else (the message structs, their writing and reading, the dispatch to
// a typed handler) is generated from these two lists by protocol.h.
//
// Adding a message is one line in the list of its direction; the compiler then asks for
// its handler (an `On(const screenproto::Name&)` overload on the receiving side).
// Field types: uint8_t, uint32_t, int32_t, uint64_t, int64_t, bool, std::string (UTF-8),
// std::u16string, WindowDesc, Bytes (a length-prefixed run of raw bytes).
#pragma once

// X(Name, kind, F(type, field) ...)
#define LUMENFRAME_SCREEN_TO_SERVER(X)                                                      \
    X(Hello, 1, F(uint32_t, version) F(uint32_t, pid))                                     \
    X(CreateWindow, 2, F(uint32_t, request) F(WindowDesc, desc))                           \
    X(DestroyWindow, 3, F(uint32_t, window))                                               \
    X(SetWindowState, 4, F(uint32_t, window) F(WindowDesc, desc))                          \
    X(BringToFront, 5, F(uint32_t, window))                                                \
    /* pixels: h rows of w premultiplied ARGB words, the dirty part of a width x height */ \
    /* frame at x, y; controls: the dump's JSON array of the window's controls */           \
    X(Present, 6, F(uint32_t, window) F(int32_t, width) F(int32_t, height) F(int32_t, x)   \
                      F(int32_t, y) F(int32_t, w) F(int32_t, h) F(Bytes, pixels)           \
                      F(std::string, controls))                                            \
    X(FindWindow, 7, F(uint32_t, request) F(bool, hasClass) F(std::u16string, className)   \
                         F(bool, hasTitle) F(std::u16string, title))                       \
    X(IsWindowVisible, 8, F(uint32_t, request) F(uint32_t, window))                        \
    X(ShowWindow, 9, F(uint32_t, request) F(uint32_t, window) F(int32_t, cmdShow))         \
    X(SetForeground, 10, F(uint32_t, request) F(uint32_t, window))                         \
    /* line: one automation command */                                                     \
    X(Command, 11, F(uint32_t, request) F(std::string, line))                              \
    /* kind: an AppStateKind; sync: the latest Sync read; taken: events taken from the */   \
    /* queue so far; pid: the process waited for (0 none); what: the wait, for people */    \
    X(AppState, 12, F(uint32_t, kind) F(uint32_t, sync) F(uint32_t, taken) F(uint32_t, pid) \
                        F(std::string, what))

#define LUMENFRAME_SCREEN_TO_CLIENT(X)                                                      \
    X(HelloReply, 100, F(bool, accepted) F(uint32_t, version) F(std::string, message))     \
    X(Reply, 101, F(uint32_t, request) F(int64_t, value) F(std::string, message))          \
    /* kind: an EventKind; x, y in the window's coordinates; time: ms, monotonic clock */  \
    X(Event, 102, F(uint32_t, kind) F(uint32_t, window) F(int32_t, x) F(int32_t, y)        \
                      F(uint64_t, time) F(int32_t, key) F(std::u16string, text))           \
    /* sent after events; the app answers with AppState once it has handled them */         \
    X(Sync, 103, F(uint32_t, sequence))
