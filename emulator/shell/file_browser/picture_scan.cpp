#include "emulator/shell/file_browser/picture_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "emulator/device/ascii_case.h"
#include "emulator/device/device_path.h"
#include "emulator/device/folder_entries.h"
#include "emulator/device/utf_text.h"

namespace emu {

bool HasPictureExtension(const std::u16string& name) {
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos) return false;
    const std::u16string ext = FoldAscii(name.substr(dot + 1));
    static const char16_t* const kExtensions[] = {u"jpg", u"jpeg", u"png", u"gif",
                                                  u"bmp", u"webp", u"heic", u"heif"};
    for (const char16_t* e : kExtensions)
        if (ext == e) return true;
    return false;
}

namespace {

// Adds the pictures of the open folder `dir` (device path `prefix`) and of its subfolders.
// Entries are judged without following them: a link, to a file or a folder, inside the
// root or out of it, is neither listed nor entered; FIFOs and devices are never opened.
void ScanFolder(int dir, const std::u16string& prefix, int depth,
                std::vector<std::u16string>* found) {
    ForEachEntry(dir, [&](const std::string& name) {
        struct stat st;
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
        // Decoded as everywhere else on the phone: a byte that is not strict UTF-8 (an
        // overlong '/' or '.', an encoded surrogate) becomes U+FFFD, never a separator.
        const std::u16string device = prefix + u'\\' + ToUtf16(name);
        if (S_ISREG(st.st_mode)) {
            if (HasPictureExtension(device)) found->push_back(device);
        } else if (S_ISDIR(st.st_mode) && depth < 64) {
            const int sub = openat(dir, name.c_str(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (sub < 0) return true;
            ScanFolder(sub, device, depth + 1, found);
            close(sub);
        }
        return true;
    });
}

}  // namespace

std::vector<std::u16string> FindPictures(const std::u16string& folder) {
    std::vector<std::u16string> found;
    int err = 0;
    const std::optional<DevicePath> path = DevicePath::Resolve(folder, DevicePath::Lock::kNone, &err);
    if (!path) return found;
    const int dir = openat(path->Folder(), path->Name().c_str(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (dir < 0) return found;

    std::u16string prefix = folder;
    while (!prefix.empty() && (prefix.back() == u'\\' || prefix.back() == u'/')) prefix.pop_back();
    ScanFolder(dir, prefix, 0, &found);
    close(dir);
    std::sort(found.begin(), found.end(), [](const std::u16string& a, const std::u16string& b) {
        return FoldAscii(a) < FoldAscii(b);
    });
    return found;
}

}  // namespace emu
