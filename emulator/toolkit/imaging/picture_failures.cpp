#include "emulator/toolkit/imaging/picture_failures.h"

#include <deque>
#include <mutex>
#include <string>
#include <unordered_set>

namespace emu {
namespace {

constexpr size_t kMaxKept = 4096;

std::u16string KeyOf(std::u16string_view path) {
    std::u16string key(path);
    for (char16_t& c : key) {
        if (c == u'/') c = u'\\';
        else if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return key;
}

struct Failures {
    std::mutex lock;
    std::unordered_set<std::u16string> paths;
    std::deque<std::u16string> order;  // oldest first; may hold paths loaded since
};

Failures& Instance() {
    static Failures* failures = new Failures;  // never destroyed: used until the process ends
    return *failures;
}

}  // namespace

void NotePictureLoad(std::u16string_view devicePath, bool loaded) {
    if (devicePath.empty()) return;
    std::u16string key = KeyOf(devicePath);
    Failures& f = Instance();
    std::lock_guard<std::mutex> l(f.lock);
    if (loaded) {
        f.paths.erase(key);
        return;
    }
    if (!f.paths.insert(key).second) return;
    f.order.push_back(std::move(key));
    while (f.order.size() > kMaxKept) {
        f.paths.erase(f.order.front());
        f.order.pop_front();
    }
}

bool PictureFailedToLoad(std::u16string_view devicePath) {
    if (devicePath.empty()) return false;
    const std::u16string key = KeyOf(devicePath);
    Failures& f = Instance();
    std::lock_guard<std::mutex> l(f.lock);
    return f.paths.count(key) != 0;
}

}  // namespace emu
