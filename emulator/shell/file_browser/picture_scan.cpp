#include "emulator/shell/file_browser/picture_scan.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "emulator/device/device_root.h"

namespace emu {

namespace {

char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string LowerAscii(std::u16string s) {
    for (char16_t& c : s) c = Lower(c);
    return s;
}

// Host file names are UTF-8; a bad sequence becomes U+FFFD.
std::u16string FromUtf8(const std::string& in) {
    std::u16string out;
    size_t i = 0;
    while (i < in.size()) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        bool bad = extra < 0 || (extra > 0 && i + extra >= in.size());
        char32_t cp = extra <= 0 ? c : (c & (0x3F >> extra));
        for (int k = 1; !bad && k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(in[i + k]);
            if ((cc & 0xC0) != 0x80) bad = true;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (bad) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += extra + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

}  // namespace

bool HasPictureExtension(const std::u16string& name) {
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos) return false;
    const std::u16string ext = LowerAscii(name.substr(dot + 1));
    static const char16_t* const kExtensions[] = {u"jpg", u"jpeg", u"png", u"gif",
                                                  u"bmp", u"webp", u"heic", u"heif"};
    for (const char16_t* e : kExtensions)
        if (ext == e) return true;
    return false;
}

std::vector<std::u16string> FindPictures(const std::u16string& folder) {
    std::vector<std::u16string> found;
    const std::optional<std::string> host = HostPathOf(folder);
    if (!host) return found;
    std::error_code ec;
    const std::filesystem::path base(*host);
    if (!std::filesystem::is_directory(base, ec)) return found;

    std::u16string prefix = folder;
    while (!prefix.empty() && prefix.back() == u'\\') prefix.pop_back();

    auto it = std::filesystem::recursive_directory_iterator(
        base, std::filesystem::directory_options::skip_permission_denied, ec);
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::filesystem::path rel = std::filesystem::relative(it->path(), base, ec);
        if (ec) break;
        std::u16string device = prefix;
        for (const auto& part : rel) {
            device += u'\\';
            device += FromUtf8(part.string());
        }
        if (HasPictureExtension(device)) found.push_back(device);
    }
    std::sort(found.begin(), found.end(), [](const std::u16string& a, const std::u16string& b) {
        return LowerAscii(a) < LowerAscii(b);
    });
    return found;
}

}  // namespace emu
