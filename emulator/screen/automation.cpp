#include "emulator/screen/automation.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "emulator/device/utf_text.h"
#include "emulator/screen/screen_server.h"

namespace emu {

using screenproto::EventKind;
using Op = ScriptCommand::Op;

void Automation::Tap(int x, int y, uint64_t at, uint64_t downMs) {
    m_steps.push_back({at, EventKind::TouchDown, x, y});
    m_steps.push_back({at + downMs, EventKind::TouchUp, x, y});
}

void Automation::Finish(bool ok, std::string message) {
    m_done = true;
    m_ok = ok;
    m_message = std::move(message);
}

void Automation::Start(const ScriptCommand& command, uint64_t now) {
    m_cmd = command;
    m_busy = true;
    m_done = false;
    m_ok = true;
    m_message.clear();
    m_steps.clear();
    m_next = 0;
    m_until = now;
    m_wakeAt = now;
    m_settling = true;
    m_holder.reset();
}

void Automation::Begin(uint64_t now) {
    m_until = now;
    m_wakeAt = now;
    std::string error;
    if (m_cmd.anchor != ScriptCommand::Anchor::Screen) {
        // The gesture's points count from the anchor's corner, found as the screen is now;
        // its first point must lie on the anchor where a touch reaches it.
        bool byControl = m_cmd.anchor == ScriptCommand::Anchor::Control;
        int ox = 0, oy = 0;
        if (!m_server.FindAnchor(byControl, m_cmd.scope, m_cmd.n[0], m_cmd.n[1], &ox, &oy))
            return Finish(false, std::string(byControl ? "no control of class '" : "nothing showing '") +
                                     m_cmd.scope + "' on screen takes a touch at " + std::to_string(m_cmd.n[0]) +
                                     " " + std::to_string(m_cmd.n[1]) + " from its top-left corner");
        // A script's numbers may be as large as an int holds: the sum must not overflow.
        auto shift = [](int& v, int by) {
            v = int(std::clamp<int64_t>(int64_t(v) + by, INT32_MIN, INT32_MAX));
        };
        shift(m_cmd.n[0], ox);
        shift(m_cmd.n[1], oy);
        if (m_cmd.op == Op::Drag) {
            shift(m_cmd.n[2], ox);
            shift(m_cmd.n[3], oy);
        }
    }
    const auto& n = m_cmd.n;
    switch (m_cmd.op) {
        case Op::Wait:
            m_until = now + uint64_t(n[0]);
            break;
        case Op::Tap:
            Tap(n[0], n[1], now);
            break;
        case Op::DblTap:
            Tap(n[0], n[1], now);
            Tap(n[0], n[1], now + 150);
            break;
        case Op::Hold:
            m_steps.push_back({now, EventKind::TouchDown, n[0], n[1]});
            m_steps.push_back({now + uint64_t(n[2]), EventKind::TouchUp, n[0], n[1]});
            break;
        case Op::Drag: {
            uint64_t ms = uint64_t(n[4]);
            m_steps.push_back({now, EventKind::TouchDown, n[0], n[1]});
            int moves = std::max<int>(1, int(ms / 16));
            for (int i = 1; i <= moves; ++i) {
                int x = n[0] + (n[2] - n[0]) * i / moves;
                int y = n[1] + (n[3] - n[1]) * i / moves;
                m_steps.push_back({now + ms * uint64_t(i) / uint64_t(moves), EventKind::TouchMove, x, y});
            }
            m_steps.push_back({now + ms, EventKind::TouchUp, n[2], n[3]});
            break;
        }
        case Op::Type:
            m_server.Text(ToUtf16(m_cmd.text), now);
            break;
        case Op::Key:
            m_server.Key(n[0], now);
            break;
        case Op::TapText: {
            int x = 0, y = 0;
            if (!m_server.FindTextTarget(m_cmd.text, &x, &y))
                return Finish(false, "nothing on screen shows '" + m_cmd.text + "'");
            Tap(x, y, now);
            break;
        }
        case Op::TapIn: {
            int x = 0, y = 0;
            if (!m_server.FindTextTargetIn(m_cmd.scope, m_cmd.text, &x, &y))
                return Finish(false, "no control of class '" + m_cmd.scope + "' on screen shows '" + m_cmd.text + "'");
            Tap(x, y, now);
            break;
        }
        case Op::TapField: {
            int x = 0, y = 0;
            if (!m_server.FindField(m_cmd.text, &x, &y, &error)) return Finish(false, error);
            Tap(x, y, now);
            break;
        }
        case Op::Lock:
            if (!m_host.SetLocked(n[0] != 0, &error)) return Finish(false, error);
            break;
        case Op::Gate:
            if (!m_host.SetGate(m_cmd.text, &error)) return Finish(false, error);
            break;
        case Op::Shot:
            if (!m_host.SaveShot(m_cmd.text, &error)) return Finish(false, error);
            break;
        case Op::Dump: {
            std::ofstream out(m_cmd.text, std::ios::binary | std::ios::trunc);
            out << m_server.DumpJson();
            out.close();
            if (!out) return Finish(false, "cannot write " + m_cmd.text);
            break;
        }
        case Op::WaitFor:
            m_until = now + uint64_t(n[0]);
            break;
        case Op::Quit:
            m_host.Quit();
            break;
    }
    if (!m_steps.empty()) m_until = m_steps.back().at;
}

bool Automation::Step(uint64_t now) {
    if (!m_busy) return false;
    if (m_settling && !m_done) {
        std::string why;
        uint32_t holder = 0;
        if (m_server.Settled(&why, &holder)) {
            m_settling = false;
            m_holder.reset();
            Begin(now);
        } else {
            // The app that holds the command up is waited for while it works; another app
            // holding it next gets a watch of its own.
            if (!m_holder || uint32_t(m_holder->Pid()) != holder)
                m_holder.emplace(pid_t(holder), kSettleQuietMs, now);
            const ProcessWatch::State state = m_holder->Check(now);
            // An app that has ended goes from the screen once its connection closes.
            const bool waiting = state == ProcessWatch::State::Working ||
                                 (state == ProcessWatch::State::Ended && !m_holder->QuietSpellPassed(now));
            if (waiting) {
                // Every change of an app's state arrives on its socket and wakes the loop;
                // its work is looked at in between.
                m_wakeAt = now + ProcessWatch::kSampleMs;
                return false;
            }
            Finish(false, why + ": " + m_holder->Why(now));
            m_holder.reset();
        }
    }
    if (!m_done) {
        while (m_next < m_steps.size() && m_steps[m_next].at <= now) {
            const TouchStep& s = m_steps[m_next++];
            m_server.Touch(s.kind, s.x, s.y, now);
        }
        if (m_cmd.op == Op::WaitFor) {
            // Text seen mid-change does not count: the apps must have settled on it.
            if (m_server.ScreenShowsText(m_cmd.text) && m_server.Settled(nullptr))
                Finish(true);
            else if (now >= m_until)
                Finish(false, "no text on screen contains '" + m_cmd.text + "' after " +
                                  std::to_string(m_cmd.n[0]) + " ms");
        } else if (m_next >= m_steps.size() && now >= m_until) {
            Finish(true);
        }
    }
    if (!m_done) {
        m_wakeAt = m_cmd.op == Op::WaitFor ? now + 20
                   : m_next < m_steps.size() ? m_steps[m_next].at : m_until;
        return false;
    }
    m_busy = false;
    return true;
}

}  // namespace emu
