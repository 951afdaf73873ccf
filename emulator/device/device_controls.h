// The emulator's own controls over the emulated phone's state, for the screen server,
// the home screen and the tests. All of it lives under <root>/.emulator/ of the current
// device root, so that every process of the device sees the same state. None of this
// is part of the platform: the system never calls it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/os/serial.h"
#include "platform/types.h"

namespace emu {

// The shell's lock state: HKEY_LOCAL_MACHINE\System\State\MiniOneShell, value
// IsLockState (REG_DWORD, 1 locked, 0 unlocked). ClearShellLockState removes the value,
// which the phone reads as unlocked. True on success.
bool SetShellLocked(bool locked);
bool ClearShellLockState();

// The switch gate device, interface {E2BDC372-598F-4619-BC50-54B3F7848D35}, state kept
// in <root>/.emulator/devices/switchgate. Open: its I/O control answers 1; closed: 0;
// absent: the device search finds nothing. Nothing set yet counts as open.
enum class SwitchGateState { Open, Closed, Absent };
bool SetSwitchGateState(SwitchGateState state);
SwitchGateState GetSwitchGateState();

// The host tty behind a serial port name ("COM9:"), kept as the target of the link
// <root>/.emulator/ports/COM9, which takes no data block (set on a full disk too). An
// empty path removes the port (opening it then fails as missing).
bool SetSerialPortPath(std::u16string_view portName, const std::string& ttyPath);
std::optional<std::string> SerialPortPath(std::u16string_view portName);

// The time-outs a serial port starts with when opened, as its driver sets them: the port
// setting <root>/.emulator/ports/COM9.timeouts, five decimal numbers in COMMTIMEOUTS'
// order ("10 0 100 0 3000": a read returns what arrives within 100 ms, continued while
// bytes keep coming 10 ms apart, a write is bounded at 3 s). Without the setting, or with
// one that does not read as five numbers, all 0: the strictest driver, whose reads wait
// until the count asked has arrived and whose writes wait until all is sent (the phone's
// driver's defaults are not known). nullopt removes the setting.
bool SetSerialPortDefaultTimeouts(std::u16string_view portName,
                                  const std::optional<COMMTIMEOUTS>& timeouts);
COMMTIMEOUTS SerialPortDefaultTimeouts(std::u16string_view portName);

// Whether MoveFileW moves a file that a handle (in any process) holds open: the device
// setting <root>/.emulator/files/move-open-files, holding the word "allow". Without it, or
// with anything else in it, such a move fails with ERROR_SHARING_VIOLATION, as on Windows
// for a file opened without FILE_SHARE_DELETE, which the phone's share modes lack. False
// removes the setting.
bool SetOpenFilesMayMove(bool allowed);
bool OpenFilesMayMove();

// Registers an in-process COM class: HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32, default
// value = the library's path (a host path, or a device path starting with '\'). The
// library exports LfComCreateInstance (emulator/device/com_server.h).
bool RegisterInprocServer(REFCLSID clsid, std::u16string_view libraryPath);
bool UnregisterInprocServer(REFCLSID clsid);
// "{8A868F9F-FA9F-441D-8CB5-7905A741E1F2}" (upper-case hex, with braces).
std::u16string GuidToString(const GUID& guid);
// Parses the registry form, braces optional; nullopt when malformed.
std::optional<GUID> GuidFromString(std::u16string_view text);

// The run-time pseudo-random generator. When a fixed seed is set (here, or by the
// environment variable LUMENFRAME_RANDOM_SEED, which started processes inherit), every
// srand uses it in place of the seed passed, so the sequence is repeatable.
// nullopt clears the setting made here (the environment variable is removed too).
void SetFixedRandomSeed(std::optional<unsigned int> seed);

}  // namespace emu
