// The two settings records the kill tests alternate (the store's, also under Wine, and the
// fault suite's across programs), and a comparable snapshot of a loaded CWidgetConfig.
#pragma once

#include <string>
#include <vector>

#include "store/widget_config.h"

namespace testsettings {

struct Snapshot {
    int across = 0, down = 0, border = 0, period = 0;
    std::vector<std::u16string> paths, phones;
    bool operator==(const Snapshot&) const = default;
};

inline Snapshot Take(const CWidgetConfig& c) {
    Snapshot s{c.cellsAcross, c.cellsDown, c.borderWidth, c.switchPeriod, {}, {}};
    for (const auto& p : c.picturePaths) s.paths.emplace_back(SystemText(p.C_Str()));
    for (const auto& p : c.phoneNumbers) s.phones.emplace_back(SystemText(p.C_Str()));
    return s;
}

// A whole number in decimal.
template <class Integer>
std::u16string Num(Integer n) {
    const std::string a = std::to_string(n);
    return std::u16string(a.begin(), a.end());
}

// Two records that differ in every field and in the size of their files (about 1 KB and
// 40 KB), so that a save of either takes a while and a torn file cannot pass for one.
inline Snapshot Record(bool second) {
    Snapshot s{second ? 4 : 1, second ? 3 : 1, second ? 0 : 5, second ? 30 : 10, {}, {}};
    const int count = second ? 400 : 3;
    for (int i = 0; i < count; ++i) {
        s.paths.push_back((second ? u"\\Disk\\照片\\b" : u"\\Disk\\photo\\a") + Num(i) + u".jpg");
        s.phones.push_back((second ? u"+86 138 " : u"10086-") + Num(i));
    }
    return s;
}

inline void Apply(CWidgetConfig& c, bool second) {
    const Snapshot s = Record(second);
    c.cellsAcross = s.across;
    c.cellsDown = s.down;
    c.borderWidth = s.border;
    c.switchPeriod = s.period;
    c.picturePaths.clear();
    c.phoneNumbers.clear();
    for (const auto& p : s.paths) c.picturePaths.emplace_back(p.c_str());
    for (const auto& p : s.phones) c.phoneNumbers.emplace_back(p.c_str());
}

// What a process that could not read the file (held by a save) sees.
inline Snapshot Defaults() {
    return Snapshot{2, 2, 0, 0, {u"\\widgets\\photo\\sample\\photo.png"}, {u""}};
}

}  // namespace testsettings
