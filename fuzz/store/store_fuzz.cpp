// Loading a settings document from arbitrary bytes: splitting, every lookup, the settings,
// and the edits of a save. The store is checked against the linear-scan reference.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "store/widget_config.h"
#include "tests/store/reference_ini.h"

namespace {

// Inputs up to this size are also run through the reference, which is slow by design.
constexpr size_t kReferenceBytes = 8192;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

bool SameLines(const CIniFile& fast, const ref::RefIni& slow) {
    if (fast.lines.size() != slow.lines.size()) return false;
    for (size_t i = 0; i < slow.lines.size(); ++i)
        if (slow.lines[i] != fast.lines[i]) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No device root: the document never reaches a file, and a save fails cleanly.
    unsetenv("LUMENFRAME_DEVICE_ROOT");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > CIniFile::kMaxFileBytes) return 0;  // a load refuses bigger files
    size_t units = size / 2;
    std::vector<char16_t> text(units + 1, 0);
    std::memcpy(text.data(), data, units * 2);

    static CWidgetConfig config;  // constructed once, with the defaults
    config.iniFile.ClearLines();
    std::vector<char16_t> buffer = text;
    config.iniFile.ParseText(buffer.data(), static_cast<int>(units));
    CIniFile& ini = config.iniFile;
    for (const char16_t* line : ini.lines)
        for (const char16_t* p = line; *p; ++p) Check(*p != u'\r' && *p != u'\n');

    bool withReference = size <= kReferenceBytes;
    ref::RefIni slow;
    if (withReference) {
        slow.ParseText(text, static_cast<int>(units));
        Check(SameLines(ini, slow));
    }

    static const char16_t* const kSections[] = {u"setting", u"photo", u"", u"x"};
    static const char16_t* const kKeys[] = {u"xGrid", u"total", u"path0", u"phone1", u"", u"a=b"};
    int count = static_cast<int>(ini.lines.size());
    for (const char16_t* section : kSections) {
        int s = ini.FindSection(0, -1, section);
        if (withReference) Check(s == slow.FindSection(0, -1, section));
        for (const char16_t* key : kKeys) {
            char16_t out[16];
            int got = ini.GetString(section, key, u"d", out, 16);
            int number = ini.GetInt(section, key, -1);
            if (withReference) {
                int want = 0;
                Check(slow.GetString(section, key, u"d", 16, &want) == out && got == want);
                Check(number == slow.GetInt(section, key, -1));
            }
        }
    }
    if (withReference && count < 64) {
        for (int i = 0; i < count; ++i) {
            Check(ini.FindNextSection(i) == slow.FindNextSection(i));
            for (const char16_t* key : kKeys) Check(ini.FindKey(i, key) == slow.FindKey(i, key));
        }
    }

    config.LoadSettings();
    Check(config.picturePaths.size() == config.phoneNumbers.size());
    Check(config.cellsAcross >= 1 && config.cellsAcross <= 4);
    Check(config.cellsDown >= 1 && config.cellsDown <= 4);
    // The reference reads every picture key by a scan; only short lists are compared.
    if (withReference && config.picturePaths.size() <= 256) {
        ref::Settings want = ref::LoadSettings(slow);
        Check(want.cellsAcross == config.cellsAcross && want.borderWidth == config.borderWidth &&
              want.picturePaths.size() == config.picturePaths.size());
        for (size_t i = 0; i < want.picturePaths.size(); ++i)
            Check(want.picturePaths[i] == config.picturePaths[i].C_Str() &&
                  want.phoneNumbers[i] == config.phoneNumbers[i].C_Str());
        // The edits of a save (the file itself cannot be written here).
        {
            Check(config.SaveSettings() == 0);
            Check(ref::StoreSettings(slow, want));
            Check(SameLines(ini, slow));
        }
    }
    return 0;
}
