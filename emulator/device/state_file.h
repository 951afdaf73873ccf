// Small text files of the emulator's state under <root>/.emulator/ (ports, devices):
// written whole by rename, so that readers in other processes see old or new.
#pragma once

#include <optional>
#include <string>

namespace emu {

// relative: "ports/COM9"; folders are created. False without a root or on failure.
bool WriteStateFile(const std::string& relative, const std::string& text);
// nullopt when there is no root or no such file.
std::optional<std::string> ReadStateFile(const std::string& relative);
bool RemoveStateFile(const std::string& relative);

}  // namespace emu
