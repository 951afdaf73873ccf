// Listing an open folder by its descriptor: every entry's name but "." and "..", in the
// order the file system gives. The folder's descriptor stays open and unmoved (the listing
// reads a descriptor of its own).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace emu {

// Calls each(name) for the entries of `dir` until it returns false. False when the folder
// cannot be listed.
template <typename Each>
bool ForEachEntry(int dir, Each each) {
    int listFd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return false;
    DIR* list = fdopendir(listFd);
    if (!list) {
        close(listFd);
        return false;
    }
    while (dirent* entry = readdir(list)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!each(name)) break;
    }
    closedir(list);
    return true;
}

}  // namespace emu
