#include "store/widget_config.h"

#include "store/picture_keys.h"

namespace {

constexpr char16_t kConfigPath[] = u"\\widgets\\photo\\config.ini";
constexpr char16_t kSamplePicture[] = u"\\widgets\\photo\\sample\\photo.png";
// More pictures than a 1 MiB file can list with their keys; a bigger "total" would only
// make a tiny file hang the widget and exhaust its memory.
constexpr int kMaxPictures = 100000;
constexpr int kValueUnits = 260;
constexpr int kMaxFadeMs = 2000;

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Options that are off below 1 and on at 1 and above.
int Switch(int value) { return value >= 1 ? 1 : 0; }

}  // namespace

CWidgetConfig::CWidgetConfig()
    : cellsAcross(2), cellsDown(2), borderWidth(0), switchPeriod(0), fillTile(0), fadeMs(0),
      shuffle(0) {
    iniFile.Load(kConfigPath, 1);
    LoadSettings();
}

CWidgetConfig::~CWidgetConfig() = default;

void CWidgetConfig::LoadSettings() {
    cellsAcross = Clamp(iniFile.GetInt(u"setting", u"xGrid", 2), 1, 4);
    cellsDown = Clamp(iniFile.GetInt(u"setting", u"yGrid", 2), 1, 4);
    borderWidth = iniFile.GetInt(u"setting", u"inflate", 0);
    switchPeriod = iniFile.GetInt(u"setting", u"period", 0);
    fillTile = Switch(iniFile.GetInt(u"setting", u"fill", 0));
    fadeMs = Clamp(iniFile.GetInt(u"setting", u"fade", 0), 0, kMaxFadeMs);
    shuffle = Switch(iniFile.GetInt(u"setting", u"shuffle", 0));
    int total = iniFile.GetInt(u"photo", u"total", 0);
    if (total > kMaxPictures) total = kMaxPictures;
    picturePaths.clear();
    phoneNumbers.clear();
    try {
        if (total == 0) {
            picturePaths.emplace_back(kSamplePicture);
            phoneNumbers.emplace_back(u"");
            return;
        }
        if (total > 0) {
            picturePaths.reserve(static_cast<size_t>(total));
            phoneNumbers.reserve(static_cast<size_t>(total));
        }
        char16_t key[32];
        char16_t value[kValueUnits];
        for (int i = 0; i < total; ++i) {
            picture_keys::Format(key, u"path", i);
            iniFile.GetString(u"photo", key, kSamplePicture, value, kValueUnits);
            picturePaths.emplace_back(value);
            picture_keys::Format(key, u"phone", i);
            iniFile.GetString(u"photo", key, u"", value, kValueUnits);
            phoneNumbers.emplace_back(value);
        }
    } catch (...) {
        // Out of memory: no pictures rather than lists of different lengths.
        picturePaths.clear();
        phoneNumbers.clear();
    }
}

void CWidgetConfig::Reload() {
    iniFile.Load(kConfigPath, 1);
    LoadSettings();
}
