#include "emulator/device/modem_pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace emu {

std::unique_ptr<ModemPty> ModemPty::Create() {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master < 0) return nullptr;
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        close(master);
        return nullptr;
    }
    int keeper = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    struct termios tio;
    if (keeper < 0 || tcgetattr(keeper, &tio) != 0) {
        if (keeper >= 0) close(keeper);
        close(master);
        return nullptr;
    }
    // Raw from the start: the line discipline of the terminal end governs both ways.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tcsetattr(keeper, TCSANOW, &tio);
    return std::unique_ptr<ModemPty>(new ModemPty(master, keeper, name));
}

ModemPty::~ModemPty() {
    close(m_keeper);
    close(m_master);
}

}  // namespace emu
