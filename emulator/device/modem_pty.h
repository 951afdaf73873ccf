// A pseudo-terminal pair for an emulated modem: the device's serial port opens the
// terminal end (SlavePath), the modem reads and answers on the master end. Both ends
// are raw. The pair keeps a descriptor of its own on the terminal end, so the master
// does not see a hang-up each time the port is closed between dials.
#pragma once

#include <memory>
#include <string>

namespace emu {

class ModemPty {
public:
    // Null when the host has no pseudo-terminals to give.
    static std::unique_ptr<ModemPty> Create();
    ~ModemPty();
    ModemPty(const ModemPty&) = delete;
    ModemPty& operator=(const ModemPty&) = delete;

    // The modem's end: non-blocking, close-on-exec, owned by this object.
    int MasterFd() const { return m_master; }
    // The host path the serial port opens ("/dev/pts/N").
    const std::string& SlavePath() const { return m_slavePath; }

private:
    ModemPty(int master, int keeper, std::string slavePath)
        : m_master(master), m_keeper(keeper), m_slavePath(std::move(slavePath)) {}
    int m_master;
    int m_keeper;
    std::string m_slavePath;
};

}  // namespace emu
