// The platform's serial port time-outs (platform/os/serial.h).
#include "emulator/device/handle_table.h"
#include "emulator/device/serial_port.h"
#include "platform/os/error.h"
#include "platform/os/serial.h"

namespace {

emu::SerialPort* PortOf(HANDLE handle) {
    emu::SerialPort* port = emu::LookupHandleAs<emu::SerialPort>(handle);
    if (!port) SetLastError(ERROR_INVALID_HANDLE);
    return port;
}

}  // namespace

BOOL SetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts) {
    emu::SerialPort* port = PortOf(file);
    if (!port) return FALSE;
    if (!timeouts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Every read field MAXDWORD asks for no coherent rule; port drivers refuse it.
    if (timeouts->ReadIntervalTimeout == MAXDWORD &&
        timeouts->ReadTotalTimeoutMultiplier == MAXDWORD &&
        timeouts->ReadTotalTimeoutConstant == MAXDWORD) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    port->SetTimeouts(*timeouts);
    return TRUE;
}

BOOL GetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts) {
    emu::SerialPort* port = PortOf(file);
    if (!port) return FALSE;
    if (!timeouts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *timeouts = port->Timeouts();
    return TRUE;
}
