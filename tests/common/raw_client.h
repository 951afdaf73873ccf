// A connection to the screen server that speaks the protocol by hand, for tests of what
// the server does with clients that misbehave.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/protocol/message_channel.h"
#include "emulator/protocol/protocol.h"
#include "emulator/protocol/socket_address.h"
#include "tests/common/test_env.h"

namespace screentest {

namespace proto = emu::screenproto;

// A raw connection that speaks the protocol by hand.
class RawClient {
public:
    explicit RawClient(const std::string& root) {
        std::string error;
        int fd = emu::ScreenSocket::Connect(root, &error);
        EXPECT_GE(fd, 0) << error;
        m_channel = std::make_unique<emu::MessageChannel>(fd, emu::MessageChannel::Mode::Blocking);
    }
    void SendBytes(const std::vector<uint8_t>& bytes) { m_channel->Send(bytes); }
    bool Greet() {
        SendBytes(proto::Encode(proto::Hello{proto::kVersion, uint32_t(getpid())}));
        emu::WireMessage m;
        proto::HelloReply reply;
        return Next(&m) && m.kind == proto::Kind::HelloReply && proto::Decode(m.payload, &reply) &&
               reply.accepted;
    }
    // The next reply's value; nullopt when the server closed the connection instead.
    std::optional<int64_t> Ask(std::vector<uint8_t> request) {
        SendBytes(request);
        emu::WireMessage m;
        while (Next(&m)) {
            proto::Reply reply;
            if (m.kind == proto::Kind::Reply && proto::Decode(m.payload, &reply)) return reply.value;
        }
        return std::nullopt;
    }
    // True when the server hangs up within a few seconds.
    bool Closed() {
        emu::WireMessage m;
        while (Next(&m)) {}
        return !m_channel->IsOpen();
    }
    // Tells the server it has handled all it was sent, so that the automation, which waits
    // for every app with windows to settle, need not wait for this one.
    void ReportIdle() { SendBytes(proto::Encode(proto::AppState{uint32_t(proto::AppStateKind::Idle), 0, 0, 0, ""})); }
    // Whether the server still answers it.
    bool Answers() { return Ask(proto::Encode(proto::FindWindow{0xA5, false, u"", false, u""})).has_value(); }

private:
    bool Next(emu::WireMessage* m) {
        for (int i = 0, rounds = testenv::ScaledMs(10000) / 100; i < rounds; ++i) {
            if (m_channel->Next(m)) return true;
            if (!m_channel->WaitReadable(100)) continue;
            if (!m_channel->Receive() && !m_channel->Next(m)) return false;
            if (m_channel->Next(m)) return true;
        }
        return false;
    }
    std::unique_ptr<emu::MessageChannel> m_channel;
};

inline std::vector<uint8_t> Frame(uint32_t kind, std::vector<uint8_t> payload) {
    emu::WireWriter w(kind);
    w.Raw(payload.data(), payload.size());
    return w.Finish();
}

inline emu::WindowDesc Desc(const char16_t* cls, uint32_t owner = 0) {
    emu::WindowDesc d;
    d.className = cls;
    d.rect = {0, 30, 480, 720};
    d.owner = owner;
    return d;
}

inline size_t CountLines(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

}  // namespace screentest
