/*
 * Turns a socket's byte stream into whole messages and back, using two buffers that each have a
 * position marking what is already consumed. Receive appends input until a full message stands at
 * the position or the socket runs dry, and Next then copies that message out, so a caller
 * alternates the two. m_eof ends reading and m_broken records a failed write; either makes Send
 * and Flush refuse, though a broken channel can still be read.
 */
#include "emulator/protocol/message_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace emu {

MessageChannel::MessageChannel(int fd, Mode mode) : m_fd(fd), m_mode(mode) {}

MessageChannel::~MessageChannel() {
    if (m_fd >= 0) close(m_fd);
}

bool MessageChannel::HasComplete() {
    size_t avail = m_in.size() - m_inPos;
    if (avail < sizeof(screenproto::MessageHeader)) return false;
    screenproto::MessageHeader h;
    // Copied out because m_inPos may leave the header unaligned in the buffer.
    std::memcpy(&h, m_in.data() + m_inPos, sizeof h);
    if (h.size > m_maxPayload) {
        m_eof = m_oversized = true;
        return false;
    }
    // With 64 payload bytes announced, 70 bytes on hand are too few, as 70 - 8 = 62.
    return avail - sizeof h >= h.size;
}

bool MessageChannel::Receive() {
    // Reading goes on after a failed write: the peer's last words may still be there.
    if (m_fd < 0 || m_eof) return false;
    uint8_t buf[kReadChunk];
    for (;;) {
        if (HasComplete()) return true;
        // Must follow HasComplete, which sets m_eof itself when the announced size is over the
        // limit.
        if (m_eof) return false;
        ssize_t n = recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            // What was handed out goes before the buffer grows.
            if (m_inPos > 0) {
                // Besides freeing space, this puts the unfinished message's header at offset 0,
                // where the capacity bound below reads it.
                m_in.erase(m_in.begin(), m_in.begin() + std::ptrdiff_t(m_inPos));
                m_inPos = 0;
            }
            const size_t need = m_in.size() + size_t(n);
            if (need > m_in.capacity()) {
                // Doubling as bytes arrive, but never past the message being read and one
                // read beyond it.
                size_t cap = std::max(need, 2 * m_in.capacity());
                if (m_in.size() >= sizeof(screenproto::MessageHeader)) {
                    screenproto::MessageHeader h;
                    std::memcpy(&h, m_in.data(), sizeof h);
                    // For a 100,000-byte payload the bound is 8 + 100,000 + 65,536 = 165,544
                    // bytes, however large the doubled capacity is.
                    cap = std::min(cap, std::max(need, sizeof h + h.size + kReadChunk));
                }
                m_in.reserve(cap);
            }
            m_in.insert(m_in.end(), buf, buf + n);
            continue;
        }
        if (n == 0) {
            m_eof = true;
            return false;
        }
        if (errno == EINTR) continue;
        // True here means only that the connection still stands; Next tells whether a message is
        // complete.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        m_eof = true;
        return false;
    }
}

bool MessageChannel::Next(WireMessage* message) {
    // m_eof is not tested, so messages that arrived whole before the peer closed can still be
    // taken.
    if (m_oversized || !HasComplete()) return false;
    screenproto::MessageHeader h;
    std::memcpy(&h, m_in.data() + m_inPos, sizeof h);
    const uint8_t* p = m_in.data() + m_inPos + sizeof h;
    message->kind = static_cast<screenproto::Kind>(h.kind);
    message->payload.assign(p, p + h.size);
    m_inPos += sizeof h + h.size;
    if (m_inPos == m_in.size()) {
        // A large message's buffer is not kept for the next one.
        if (m_in.capacity() > kKeptBuffer) std::vector<uint8_t>().swap(m_in);
        m_in.clear();
        m_inPos = 0;
    }
    return true;
}

void MessageChannel::StopReading() {
    m_eof = true;
    std::vector<uint8_t>().swap(m_in);
    m_inPos = 0;
}

// Looks at the socket alone, so messages already buffered must be taken with Next before waiting.
// A hang-up also counts as readable, and the next Receive then finds it.
bool MessageChannel::WaitReadable(int timeoutMs) {
    if (m_fd < 0 || m_eof) return false;
    pollfd p{m_fd, POLLIN, 0};
    for (;;) {
        int r = poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

bool MessageChannel::Send(const std::vector<uint8_t>& message) {
    if (!IsOpen()) return false;
    // A message is dropped whole, never in part, since a partial one would shift every header
    // after it. The result reports the connection, so a dropped message can still return true.
    if (m_mode == Mode::Queueing) {
        // A peer that reads nothing for long (an app blocked for good) loses what does not
        // fit rather than growing the server without bound; it stays connected.
        if (m_out.size() - m_outPos + message.size() > kMaxQueued) return Flush();
        m_out.insert(m_out.end(), message.begin(), message.end());
        return Flush();
    }
    size_t done = 0;
    while (done < message.size()) {
        // MSG_NOSIGNAL makes a closed peer an EPIPE error here instead of a SIGPIPE that would end
        // the process.
        ssize_t n = send(m_fd, message.data() + done, message.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{m_fd, POLLOUT, 0};
                poll(&p, 1, 1000);
                continue;
            }
            m_broken = true;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool MessageChannel::Flush() {
    if (!IsOpen()) return false;
    while (m_outPos < m_out.size()) {
        ssize_t n = send(m_fd, m_out.data() + m_outPos, m_out.size() - m_outPos,
                         MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A full socket is no failure: the rest stays queued from m_outPos on, and HasQueued
            // reports it.
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            m_broken = true;
            return false;
        }
        m_outPos += size_t(n);
    }
    if (m_outPos == m_out.size()) {
        m_out.clear();
        m_outPos = 0;
    }
    return true;
}

}  // namespace emu
