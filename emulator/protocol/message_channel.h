// One end of a screen protocol connection: frames messages on a stream socket.
//
// Reading never blocks: Receive() takes what the socket holds, up to the end of the next
// complete message, and Next() hands out complete messages. The buffer grows as bytes
// arrive, never to what a header merely announces, and a message larger than the channel's
// limit closes it for reading; so a channel holds at most one message of its limit and one
// read beyond. Writing depends on the mode: a blocking channel (clients) writes a message
// whole before Send returns; a queueing channel (the server, which must never wait for
// an app) keeps what the socket does not take and writes it on Flush when the socket is
// writable again. The channel owns the descriptor and closes it.
#pragma once

#include <cstdint>
#include <vector>

#include "emulator/protocol/protocol.h"

namespace emu {

struct WireMessage {
    screenproto::Kind kind = screenproto::Kind::Hello;
    std::vector<uint8_t> payload;
};

class MessageChannel {
public:
    enum class Mode { Blocking, Queueing };

    MessageChannel(int fd, Mode mode);
    ~MessageChannel();
    MessageChannel(const MessageChannel&) = delete;
    MessageChannel& operator=(const MessageChannel&) = delete;

    int Fd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0 && !m_broken && !m_eof; }

    // Takes what the socket holds now, stopping once a message is complete: take it with
    // Next, then call again. False once the peer has closed or sent garbage.
    bool Receive();
    // Pops one complete message; false when none is complete yet.
    bool Next(WireMessage* message);
    // The largest payload accepted from the peer (kMaxPayload unless set).
    void SetMaxPayload(uint32_t bytes) { m_maxPayload = bytes; }
    uint32_t MaxPayload() const { return m_maxPayload; }
    // Whether the peer announced a message larger than MaxPayload (the channel is closed
    // for reading then).
    bool Oversized() const { return m_oversized; }
    // The bytes the channel holds for messages it has not handed out yet.
    size_t Held() const { return m_in.capacity(); }
    // Reads nothing more and lets go of what it holds unread (a peer cut off).
    void StopReading();
    // Waits up to timeoutMs for something to read (-1: no limit). False on time-out.
    bool WaitReadable(int timeoutMs);

    // False when the connection is broken.
    bool Send(const std::vector<uint8_t>& message);
    // Queueing mode: writes what is queued as far as the socket takes it.
    bool Flush();
    bool HasQueued() const { return m_outPos < m_out.size(); }

    // The most a queueing channel holds for its peer; messages beyond it are dropped. The
    // server sends only small messages (replies, events), thousands of which fit.
    static constexpr size_t kMaxQueued = 256u << 10;
    // Bytes read at a time, and the most a buffer keeps once its messages are out.
    static constexpr size_t kReadChunk = 64u << 10;
    static constexpr size_t kKeptBuffer = 256u << 10;

private:
    int m_fd;
    Mode m_mode;
    bool m_broken = false;  // a write failed
    bool m_eof = false;     // the peer closed, or sent what is not a message
    bool m_oversized = false;
    uint32_t m_maxPayload = screenproto::kMaxPayload;
    // Whether m_in holds a complete message at m_inPos; marks the channel oversized when
    // the header there announces too much.
    bool HasComplete();
    std::vector<uint8_t> m_in;
    size_t m_inPos = 0;
    std::vector<uint8_t> m_out;
    size_t m_outPos = 0;
};

}  // namespace emu
