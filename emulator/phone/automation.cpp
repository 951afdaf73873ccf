#include "emulator/phone/automation.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "emulator/device/utf_text.h"
#include "emulator/screen/screen_server.h"
#include "emulator/screen/screen_texts.h"

namespace emu {

using screenproto::EventKind;
using Op = ScriptCommand::Op;

namespace {

bool IsGesture(Op op) { return op == Op::Tap || op == Op::DblTap || op == Op::Hold || op == Op::Drag; }

std::string Xy(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

}  // namespace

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
    m_again = false;
    m_drags = 0;
    m_rows.clear();
    m_fallback = 1;
}

// A gesture's points must lie on the screen, and its first one on a window that takes
// the touch: a touch anywhere else reaches nothing.
bool Automation::CheckGesture(const ScreenTexts& screen) {
    const auto& n = m_cmd.n;
    std::vector<std::pair<int, int>> points = {{n[0], n[1]}};
    if (m_cmd.op == Op::Drag) points.push_back({n[2], n[3]});
    for (const auto& [x, y] : points)
        if (x < 0 || y < 0 || x >= screenproto::kScreenWidth || y >= screenproto::kScreenHeight) {
            Finish(false, Xy(x, y) + " is off the " + std::to_string(screenproto::kScreenWidth) + " x " +
                              std::to_string(screenproto::kScreenHeight) + " screen");
            return false;
        }
    if (!screen.TouchLands(n[0], n[1])) {
        Finish(false, "no window at " + Xy(n[0], n[1]) + " takes the touch");
        return false;
    }
    return true;
}

void Automation::Begin(uint64_t now) {
    m_until = now;
    m_wakeAt = now;
    m_steps.clear();
    m_next = 0;
    std::string error;
    const ScreenTexts screen(m_server.Windows());
    if (m_cmd.anchor != ScriptCommand::Anchor::Screen) {
        // The gesture's points count from the anchor's corner, found as the screen is now;
        // its first point must lie on the anchor where a touch reaches it.
        bool byControl = m_cmd.anchor == ScriptCommand::Anchor::Control;
        ScreenTexts::Point corner;
        if (!screen.Anchor(byControl, m_cmd.scope, m_cmd.n[0], m_cmd.n[1], &corner, &error))
            return Finish(false, error);
        // A script's numbers may be as large as an int holds: the sum must not overflow.
        auto shift = [](int& v, int by) {
            v = int(std::clamp<int64_t>(int64_t(v) + by, INT32_MIN, INT32_MAX));
        };
        shift(m_cmd.n[0], corner.x);
        shift(m_cmd.n[1], corner.y);
        if (m_cmd.op == Op::Drag) {
            shift(m_cmd.n[2], corner.x);
            shift(m_cmd.n[3], corner.y);
        }
    }
    if (IsGesture(m_cmd.op) && !CheckGesture(screen)) return;
    const auto& n = m_cmd.n;
    ScreenTexts::Point at;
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
            if (!screen.KeysReachAField(&error)) return Finish(false, error + ": the text would go nowhere");
            m_server.Text(ToUtf16(m_cmd.text), now);
            break;
        case Op::Key:
            if (!screen.KeysReachAField(&error)) return Finish(false, error + ": the key would go nowhere");
            m_server.Key(n[0], now);
            break;
        case Op::TapText:
        case Op::TapIn:
            if (!screen.Target(m_cmd.text, m_cmd.op == Op::TapIn ? m_cmd.scope : std::string(), &at, &error))
                return Finish(false, error);
            Tap(at.x, at.y, now);
            break;
        case Op::TapField:
            if (!screen.Field(m_cmd.text, &at, &error)) return Finish(false, error);
            Tap(at.x, at.y, now);
            break;
        case Op::ScrollTo:
            return ScrollStep(screen, now);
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
        case Op::WaitModem:
            m_until = now + uint64_t(n[0]);
            break;
        case Op::Quit:
            m_host.Quit();
            break;
    }
    if (!m_steps.empty()) m_until = m_steps.back().at;
}

// One drag of scrollto, or its end: the list that holds the text is dragged, most of its
// height at a time, toward the text until the row showing it is whole on view; slowly and
// held still before the release, so that the list does not fling on.
void Automation::ScrollStep(const ScreenTexts& screen, uint64_t now) {
    std::string error;
    ScreenTexts::Scroll s;
    if (!screen.FindScroll(m_cmd.text, &s, &error)) return Finish(false, error);
    if (s.whole) return Finish(true);
    if (m_drags > 0 && s.rows == m_rows) {
        // The list did not move: it is at its end on that side.
        if (s.direction != 0 || m_fallback < 0)
            return Finish(false, "'" + m_cmd.text + "' did not come into view: the list stopped moving after " +
                                     std::to_string(m_drags) + " drags");
        m_fallback = -1;
    }
    if (m_drags >= kMaxScrollDrags)
        return Finish(false, "'" + m_cmd.text + "' did not come into view within " +
                                 std::to_string(kMaxScrollDrags) + " drags");
    const int dir = s.direction != 0 ? s.direction : m_fallback;
    const double h = s.list.h;
    double dist = h * 0.7;
    if (s.partly) {
        const ScreenTexts::Place& r = *s.partly;
        dist = std::min(dist, dir > 0 ? r.y + r.h - (s.list.y + h) : s.list.y - r.y);
    }
    const int d = std::max(1, int(dist + 0.999));
    // The finger starts near the edge it moves away from. A move within the toolkit's drag
    // threshold would be a tap: a short scroll goes past and comes back.
    const int x = s.grip.x;
    const int y0 = dir > 0 ? int(s.list.y + h * 0.9) : int(s.list.y + h * 0.1);
    const int over = d < 24 ? 24 : 0;
    const int far = y0 - dir * (d + over), y1 = y0 - dir * d;
    constexpr uint64_t kStepMs = 16;
    constexpr int kStepPx = 8;  // 0.5 pixels per ms, below a fling
    uint64_t at = now;
    m_steps.push_back({at, EventKind::TouchDown, x, y0});
    auto moveTo = [&](int from, int to) {
        const int moves = std::max(1, (std::abs(to - from) + kStepPx - 1) / kStepPx);
        for (int i = 1; i <= moves; ++i) {
            at += kStepMs;
            m_steps.push_back({at, EventKind::TouchMove, x, from + (to - from) * i / moves});
        }
    };
    moveTo(y0, far);
    if (over) moveTo(far, y1);
    // Held still: every move that does not move halves the speed the list measures.
    for (int i = 0; i < 8; ++i) {
        at += kStepMs;
        m_steps.push_back({at, EventKind::TouchMove, x, y1});
    }
    m_steps.push_back({at + kStepMs, EventKind::TouchUp, x, y1});
    m_until = m_steps.back().at;
    m_rows = s.rows;
    ++m_drags;
    m_again = true;
}

void Automation::CheckModem(uint64_t now) {
    const ModemLines* received = m_host.Received();
    if (!received)
        return Finish(false, "COM9: is a real modem here (--modem): the phone does not see what it receives");
    const uint64_t from = std::max(m_modemSeen, received->first);
    const uint64_t end = received->first + received->lines.size();
    auto line = [&](uint64_t i) -> const std::string& { return received->lines[size_t(i - received->first)]; };
    for (uint64_t i = from; i < end; ++i)
        if (ControlTexts::Matches(line(i), m_cmd.text)) {
            m_modemSeen = i + 1;
            return Finish(true);
        }
    if (now < m_until) return;
    std::string got;
    for (uint64_t i = from; i < end && got.size() < 200; ++i) got += (got.empty() ? "" : ", ") + line(i);
    Finish(false, "the modem received no line '" + m_cmd.text + "' within " + std::to_string(m_cmd.n[0]) +
                      " ms (it received " + (got.empty() ? std::string("nothing") : got) + ")");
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
            // Stamped when the finger does it: a late loop does not bunch a drag's moves.
            m_server.Touch(s.kind, s.x, s.y, s.at);
        }
        if (m_cmd.op == Op::WaitFor) {
            // Text seen mid-change does not count: the apps must have settled on it.
            if (ScreenTexts(m_server.Windows()).Shows(m_cmd.text) && m_server.Settled(nullptr))
                Finish(true);
            else if (now >= m_until)
                Finish(false, "nothing on screen shows '" + m_cmd.text + "' after " +
                                  std::to_string(m_cmd.n[0]) + " ms");
        } else if (m_cmd.op == Op::WaitModem) {
            CheckModem(now);
        } else if (m_next >= m_steps.size() && now >= m_until) {
            if (m_again) {
                // Its next part sees what this one did.
                m_again = false;
                m_settling = true;
                m_wakeAt = now;
                return false;
            }
            Finish(true);
        }
    }
    if (!m_done) {
        const bool polls = m_cmd.op == Op::WaitFor || m_cmd.op == Op::WaitModem;
        m_wakeAt = polls ? now + 20 : m_next < m_steps.size() ? m_steps[m_next].at : m_until;
        return false;
    }
    m_busy = false;
    return true;
}

}  // namespace emu
