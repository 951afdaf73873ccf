// The whole exit code of a process the device started. The host keeps only its low 8 bits,
// the platform's exit codes have 32: a started process of the device writes the code it
// exits with into a record its starter named in LUMENFRAME_EXIT_RECORD (this library does
// so in every process it is loaded in), and the starter reads it when the process ends.
#pragma once

#include <optional>
#include <string>

#include "platform/types.h"

namespace emu {

constexpr const char* kExitRecordVariable = "LUMENFRAME_EXIT_RECORD";

// A fresh record for a process about to start (<root>/.emulator/exit/...), or empty when
// the device has no state folder.
std::string NewExitRecord();

// The exit code the record holds, when the process wrote one that agrees with the host's
// 8-bit status; the record is removed either way.
std::optional<DWORD> TakeExitRecord(const std::string& record, int hostStatus);

}  // namespace emu
