// The phone's modem: the far end of the pseudo-terminal that the device publishes as its
// serial port COM9:. Every byte received is appended, as received, to the modem log;
// each command line (ended by CR or LF) is answered "OK\r\n"; a dial command ("ATD...")
// records the number dialled. The modem keeps the terminal's other end open itself, so
// the port stays usable between the dials of apps that open and close it.
#pragma once

#include <functional>
#include <string>

namespace emu {

class Modem {
public:
    Modem() = default;
    ~Modem();
    Modem(const Modem&) = delete;
    Modem& operator=(const Modem&) = delete;

    // Creates the terminal (raw mode) and opens the log for appending. False on failure,
    // with the reason in *error.
    bool Open(const std::string& logPath, std::string* error);
    // The host path of the port's end that apps open (/dev/pts/N).
    const std::string& PortPath() const { return m_portPath; }
    // Readable when bytes have arrived; -1 when not open.
    int Fd() const { return m_master; }
    // Takes what arrived: logs it, answers complete command lines.
    void OnReadable();

    // Called for every complete command line (without its line end) and every dial.
    std::function<void(const std::string& line)> onLine;
    std::function<void(const std::string& number)> onDial;

private:
    void HandleLine(const std::string& line);

    int m_master = -1;
    int m_keepOpen = -1;  // our own hold on the port's end
    int m_log = -1;
    std::string m_portPath;
    std::string m_line;
};

}  // namespace emu
