// Writing the device's files at set-up the way the phone's OS allows: it has no rename that
// replaces a file, and an open file cannot be deleted. A file is written beside its real
// name as NAME.new, made whole (flushed), then the old file is removed and the new one moved
// in. A kill at any point leaves the real name absent, old or whole, never half-written; a
// leftover NAME.new is removed by the next write of that file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace emu {

// What a file holds, by its bytes alone: their count and a 64-bit hash (FNV-1a over
// words). A copy (cp -a, a restore from a backup: new inode, new times) has the digest of
// its original.
// Not the decode cache's FileStamp, which tells a changed file by its inode and times.
struct SetupFileDigest {
    uint64_t size = 0;
    uint64_t hash = 0;

    bool operator==(const SetupFileDigest&) const = default;
    std::string ToString() const;
    // The digest of bytes in memory (what the set-up is about to write).
    static SetupFileDigest Of(const void* data, size_t size);
};

class SetupFile {
public:
    // Writes `target` (a host path) through `write`, which is given the temporary's host path
    // (already created, empty) and returns false on failure. On failure nothing is left
    // beside the target, the target is as it was or absent, and *error says what failed.
    // With `replace` false an existing target is kept (the new file is dropped) and the
    // result is true.
    static bool WriteBeside(const std::string& target,
                            const std::function<bool(const std::string& temp)>& write,
                            std::string* error, bool replace = true);

    // Flushes a written file to the disk. False (errno set) when it cannot be, or is empty.
    static bool Flush(const std::string& path);

    // Moves a file or folder to a name that must not exist yet (the phone's MoveFileW).
    // False with errno EEXIST when it exists.
    static bool MoveNoReplace(const std::string& from, const std::string& to);

    // Removes a leftover temporary of `target` (a file or, for a folder, all it holds).
    static void RemoveLeftover(const std::string& target);

    // The digest of a regular file at the path, read whole (links are not followed);
    // nullopt when it is not one, cannot be read, or is not of `size` bytes when a size is
    // given (then nothing is read: a file of another size holds something else).
    static std::optional<SetupFileDigest> DigestOf(const std::string& path,
                                                   std::optional<uint64_t> size = {});
    // The same of an open descriptor (read from its start).
    static std::optional<SetupFileDigest> DigestOf(int fd, std::optional<uint64_t> size = {});

    // Writes bytes to a file that exists (WriteBeside's temporary). False (errno set) on failure.
    static bool WriteBytes(const std::string& path, const void* data, size_t size);

    // The temporary's name for a target.
    static std::string TempOf(const std::string& target) { return target + ".new"; }
};

}  // namespace emu
