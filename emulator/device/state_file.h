// Small text files of the emulator's state under <root>/.emulator/ (ports, devices):
// written whole by rename, so that readers in other processes see old or new. Folders on
// the way are made (0700).
#pragma once

#include <optional>
#include <string>

namespace emu {

// relative: "ports/COM9"; folders are created. False without a root or on failure.
bool WriteStateFile(const std::string& relative, const std::string& text);
// nullopt when there is no root or no such file.
std::optional<std::string> ReadStateFile(const std::string& relative);
bool RemoveStateFile(const std::string& relative);

// A short text kept as the target of a symbolic link, replaced by rename: it takes an inode
// and a name but no data block (ext4 and tmpfs keep a short target in the inode), so it can
// be set on a full disk. Set only when it differs from what is there. Read without
// following the link.
bool WriteStateLink(const std::string& relative, const std::string& text);
std::optional<std::string> ReadStateLink(const std::string& relative);

}  // namespace emu
