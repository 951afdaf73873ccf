// SaveSettings: the fields into the document, the document into the file. Only the
// settings program saves; the widget library is built without this.
#include "store/picture_keys.h"
#include "store/widget_config.h"

namespace {

// An option added after the file's first form: set when the file holds its key (in place)
// or it is not at its default; otherwise the file is left as a save without it wrote it.
int SetOption(CIniFile& file, const char16_t* key, int value, int defaultValue) {
    if (value == defaultValue) {
        const int section = file.FindSection(0, -1, u"setting");
        if (section < 0 || file.FindKey(section, key) < 0) return 1;
    }
    return file.SetInt(u"setting", key, value);
}

}  // namespace

int CWidgetConfig::SaveSettings() {
    if (!iniFile.SetInt(u"setting", u"xGrid", cellsAcross)) return 0;
    if (!iniFile.SetInt(u"setting", u"yGrid", cellsDown)) return 0;
    if (!iniFile.SetInt(u"setting", u"inflate", borderWidth)) return 0;
    if (!iniFile.SetInt(u"setting", u"period", switchPeriod)) return 0;
    if (!SetOption(iniFile, u"fill", fillTile, 0)) return 0;
    if (!SetOption(iniFile, u"fade", fadeMs, 0)) return 0;
    if (!SetOption(iniFile, u"shuffle", shuffle, 0)) return 0;
    size_t count = picturePaths.size();
    if (count > 0x7FFFFFFFu) return 0;
    if (!iniFile.SetInt(u"photo", u"total", static_cast<int>(count))) return 0;
    char16_t key[32];
    for (size_t i = 0; i < count; ++i) {
        picture_keys::Format(key, u"path", static_cast<int>(i));
        if (!iniFile.SetString(u"photo", key, SystemText(picturePaths[i].C_Str()))) return 0;
        // A shorter number list is a caller's fault; the file is then left alone.
        if (i >= phoneNumbers.size()) return 0;
        picture_keys::Format(key, u"phone", static_cast<int>(i));
        if (!iniFile.SetString(u"photo", key, SystemText(phoneNumbers[i].C_Str()))) return 0;
    }
    return iniFile.Save();
}
