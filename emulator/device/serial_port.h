// A serial port of the device ("COM9:"): a host tty named per device root in
// <root>/.emulator/ports/COM<n> (emu::SetSerialPortPath). The tty is put in raw mode, so
// the bytes written and read pass unchanged (no echo, no CR/LF translation). A port is
// exclusive whatever share mode the opener passes, as serial drivers are: a second open
// fails with ERROR_SHARING_VIOLATION while the first is open, in any process.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "emulator/device/io_object.h"

namespace emu {

class SerialPort : public IoObject {
public:
    // The canonical port name "COM9" for "COM9:" / "com9:", nullopt for other names.
    static std::optional<std::string> PortNameOf(std::u16string_view deviceName);
    // Null with the last error set: ERROR_FILE_NOT_FOUND when the port is missing (not
    // set up, or its tty gone), ERROR_SHARING_VIOLATION when it is in use.
    static std::unique_ptr<SerialPort> Open(std::u16string_view deviceName);
    ~SerialPort() override;

    // Returns what arrives within a short bound (at most about 100 ms), possibly nothing.
    bool Read(void* buffer, DWORD size, DWORD* done) override;
    // Writes every byte (bounded by a few seconds when the other end does not read).
    bool Write(const void* buffer, DWORD size, DWORD* done) override;
    bool Flush() override;

private:
    explicit SerialPort(int fd) : m_fd(fd) {}
    int m_fd;
};

}  // namespace emu
