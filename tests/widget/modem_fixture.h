// A widget fixture whose modem port COM9: is a pseudo-terminal the test reads the other
// end of.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "emulator/device/modem_pty.h"
#include "emulator/device/serial_port.h"
#include "tests/common/test_env.h"
#include "tests/widget/widget_fixture.h"

namespace widgettest {

class ModemFixture : public WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        m_modem = emu::ModemPty::Create();
        ASSERT_NE(m_modem, nullptr);
        ASSERT_TRUE(emu::SetSerialPortPath(u"COM9:", m_modem->SlavePath()));
    }

    // What the modem end has received: waits (generously, the machine may be loaded) for
    // at least `expected` bytes, then takes whatever else is there.
    std::string Received(size_t expected = 0) {
        std::string got;
        char buf[1024];
        const int bound = testenv::ScaledMs(10000);
        for (int waited = 0;;) {
            const int timeout = got.size() < expected ? 100 : 50;
            pollfd p = {m_modem->MasterFd(), POLLIN, 0};
            if (poll(&p, 1, timeout) <= 0) {
                waited += timeout;
                if (got.size() >= expected || waited >= bound) break;
                continue;
            }
            const ssize_t n = read(m_modem->MasterFd(), buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

    std::unique_ptr<emu::ModemPty> m_modem;
};

}  // namespace widgettest
