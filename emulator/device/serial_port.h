// A serial port of the device ("COM9:"): a host tty named per device root in
// <root>/.emulator/ports/COM<n> (emu::SetSerialPortPath). The tty is put in raw mode, so
// the bytes written and read pass unchanged (no echo, no CR/LF translation). A port is
// exclusive whatever share mode the opener passes, as serial drivers are: a second open
// fails with ERROR_SHARING_VIOLATION while the first is open, in any process.
//
// Reads and writes keep the port's time-outs (platform/os/serial.h), measured on the
// host's clock: they wait for bytes that really travel. An open port starts from the
// driver's defaults, which the port setting <root>/.emulator/ports/COM<n>.timeouts can
// change (emu::SetSerialPortDefaultTimeouts).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "emulator/device/io_object.h"
#include "platform/os/serial.h"

namespace emu {

class SerialPort : public IoObject {
public:
    // The canonical port name "COM9" for "COM9:" / "com9:", nullopt for other names.
    static std::optional<std::string> PortNameOf(std::u16string_view deviceName);
    // Null with the last error set: ERROR_FILE_NOT_FOUND when the port is missing (not
    // set up, or its tty gone), ERROR_SHARING_VIOLATION when it is in use.
    static std::unique_ptr<SerialPort> Open(std::u16string_view deviceName);
    ~SerialPort() override;

    // Returns as the time-outs in force say; a time-out is success with what came. Ends
    // early, with what came, when the other end of the line is gone.
    bool Read(void* buffer, DWORD size, DWORD* done) override;
    // Sends every byte unless the write time-out ends it first (success with the count
    // sent); false with ERROR_WRITE_FAULT when the line fails.
    bool Write(const void* buffer, DWORD size, DWORD* done) override;
    bool Flush() override;

    const COMMTIMEOUTS& Timeouts() const { return m_timeouts; }
    void SetTimeouts(const COMMTIMEOUTS& timeouts) { m_timeouts = timeouts; }

private:
    SerialPort(int fd, const COMMTIMEOUTS& timeouts) : m_fd(fd), m_timeouts(timeouts) {}
    // Reads what is there now without waiting: the count, 0 for nothing, -1 when the line
    // is gone.
    long ReadAvailable(char* out, DWORD size);
    int m_fd;
    COMMTIMEOUTS m_timeouts;
};

}  // namespace emu
