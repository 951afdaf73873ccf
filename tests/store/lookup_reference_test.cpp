// The store's cached lookups against the plain linear scans, on many generated documents and
// edit sequences full of quirks: headers with text around them, value boundaries, duplicate
// sections and keys, case, TABs, keys holding '=', empty values, NULs, lone CRs.
#include <gtest/gtest.h>

#include <random>

#include "store/widget_config.h"
#include "tests/store/store_test_util.h"

using namespace storetest;

namespace {

const std::vector<std::u16string> kLinePool = {
    u"[photo]", u"[PHOTO]", u"[photo] x", u"  [photo]", u"\t[photo]", u"[a][photo]", u"[setting]",
    u"[Setting]", u"[a]", u"[x", u"x]", u"[]", u"[a]b]", u"[a] [b]", u"k=[1]", u"phone0=[1]",
    u"phone0=1", u"path1=a", u"path10=b", u"PATH1=c", u" path1=d", u"\tpath1=t", u"path1 =e",
    u"total=3", u"total=", u"TOTAL=2", u"total=99999999999", u"xGrid=abc", u"xgrid=3",
    u"a=b=c", u"a=b", u"=v", u"plain", u";comment", u"k=v", u"k=", u"k", u"ｋ=全", u"path0=\\a=b",
    u"phone1=", u"[photo]=x", u"yGrid=-2", u"inflate=7", u"fill=1", u"FADE=3000", u"fade=700",
    u"shuffle=", u"shuffle=2", u"fill=-1",
};
const std::vector<std::u16string> kBreaks = {u"\r\n", u"\r\n", u"\r\n", u"\n", u"\r",
                                             u"\r\n\r\n", u"\r\n\t", u"\n\n\r",
                                             std::u16string(1, u'\0')};
const std::vector<std::u16string> kSections = {u"photo", u"PHOTO", u"setting", u"a", u"x",
                                               u"", u"a][photo", u"b"};
const std::vector<std::u16string> kKeys = {u"path1", u"path10", u"phone0", u"phone1", u"total",
                                           u"xGrid", u"a", u"a=b", u"", u"k", u"PATH1",
                                           u"path1 ", u"[photo]", u"ｋ", u"path0"};
const std::vector<std::u16string> kValues = {u"1", u"", u"[1]", u"x]", u"[a", u"v\r[b]",
                                             u"[photo]", u"a=b", u"[x]\ny", u"abc", u"12"};

template <class T>
const T& Pick(std::mt19937& rng, const std::vector<T>& pool) {
    return pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)];
}

std::u16string MakeDocument(std::mt19937& rng) {
    int count = std::uniform_int_distribution<int>(0, 14)(rng);
    std::u16string text;
    if (rng() % 8 == 0) text += u"\r\n";
    for (int i = 0; i < count; ++i) {
        if (i) text += Pick(rng, kBreaks);
        text += Pick(rng, kLinePool);
    }
    if (rng() % 4 == 0) text += Pick(rng, kBreaks);
    return text;
}

// Every lookup of both, over every start line and every name of the pools.
void CompareLookups(const CIniFile& fast, const ref::RefIni& slow) {
    ASSERT_EQ(Lines(fast), slow.lines);
    int count = static_cast<int>(slow.lines.size());
    for (int i = -1; i <= count; ++i) ASSERT_EQ(fast.FindNextSection(i), slow.FindNextSection(i));
    for (const std::u16string& name : kSections) {
        ASSERT_EQ(fast.FindSection(0, -1, name.c_str()), slow.FindSection(0, -1, name));
        for (int first = 0; first < count; first += 3)
            ASSERT_EQ(fast.FindSection(first, count - first / 2, name.c_str()),
                      slow.FindSection(first, count - first / 2, name));
    }
    for (const std::u16string& key : kKeys) {
        for (int s = 0; s < count; ++s)
            ASSERT_EQ(fast.FindKey(s, key.c_str()), slow.FindKey(s, key)) << "line " << s;
        for (const std::u16string& section : kSections) {
            char16_t out[8];
            int found = 0;
            std::u16string want = slow.GetString(section, key, u"dflt", 8, &found);
            ASSERT_EQ(fast.GetString(section.c_str(), key.c_str(), u"dflt", out, 8), found);
            ASSERT_EQ(std::u16string(out), want);
            ASSERT_EQ(fast.GetInt(section.c_str(), key.c_str(), -9),
                      slow.GetInt(section, key, -9));
        }
    }
}

TEST(LookupReference, GeneratedDocuments) {
    std::mt19937 rng(20261218);
    for (int round = 0; round < 1500; ++round) {
        std::u16string text = MakeDocument(rng);
        SCOPED_TRACE(Narrow(text));
        CIniFile fast;
        ParseInto(fast, text);
        ref::RefIni slow;
        slow.ParseBytes(ref::Utf16Bytes(text));
        CompareLookups(fast, slow);
        if (HasFatalFailure()) return;
    }
}

TEST(LookupReference, EditSequences) {
    std::mt19937 rng(7);
    for (int round = 0; round < 600; ++round) {
        std::u16string text = MakeDocument(rng);
        CIniFile fast;
        ParseInto(fast, text);
        ref::RefIni slow;
        slow.ParseBytes(ref::Utf16Bytes(text));
        std::string trace = Narrow(text);
        for (int step = 0; step < 40; ++step) {
            const std::u16string& section = Pick(rng, kSections);
            const std::u16string& key = Pick(rng, kKeys);
            const std::u16string& value = Pick(rng, kValues);
            int line = static_cast<int>(rng() % (slow.lines.size() + 2)) - 1;
            switch (rng() % 7) {
            case 0:
            case 1:
                trace += " | set " + Narrow(section) + "/" + Narrow(key) + "=" + Narrow(value);
                ASSERT_EQ(fast.SetString(section.c_str(), key.c_str(), value.c_str()),
                          slow.SetString(section, key, value))
                    << trace;
                break;
            case 2:
                trace += " | line " + std::to_string(line) + "=" + Narrow(value);
                ASSERT_EQ(fast.SetLineValue(line, value.c_str()), slow.SetLineValue(line, value))
                    << trace;
                break;
            case 3:
                if (line >= static_cast<int>(slow.lines.size())) break;
                trace += " | insert " + std::to_string(line) + " " + Narrow(key);
                fast.InsertKey(line, key.c_str(), value.c_str());
                slow.InsertKey(line, key, value);
                break;
            case 4:
                if (rng() % 4) {
                    if (line < 0) break;
                    ASSERT_EQ(fast.FindKey(line, key.c_str()), slow.FindKey(line, key)) << trace;
                    break;
                }
                trace += " | append " + Narrow(section) + "/" + Narrow(key);
                fast.AppendSection(section.c_str(), key.c_str(), value.c_str());
                slow.AppendSection(section, key, value);
                break;
            default: {
                char16_t out[16];
                int found = 0;
                std::u16string want = slow.GetString(section, key, nullptr, 16, &found);
                ASSERT_EQ(fast.GetString(section.c_str(), key.c_str(), nullptr, out, 16), found)
                    << trace << " | get " << Narrow(section) << "/" << Narrow(key);
                ASSERT_EQ(std::u16string(out), want) << trace;
            }
            }
            ASSERT_EQ(Lines(fast), slow.lines) << trace;
        }
        CompareLookups(fast, slow);
        if (HasFatalFailure()) return;
    }
}

TEST(LookupReference, SettingsLoadAndSave) {
    testenv::TempDeviceRoot root;
    root.Host(kConfigHost);
    std::mt19937 rng(99);
    // Short lists only: the reference reads every picture key by a scan.
    std::vector<std::u16string> pool;
    for (const std::u16string& line : kLinePool)
        if (line != u"total=99999999999") pool.push_back(line);
    for (int i = 0; i < 12; ++i) {
        std::string n = std::to_string(i);
        std::u16string k(n.begin(), n.end());
        pool.insert(pool.end(), {u"path" + k + u"=p" + k, u"phone" + k + u"=" + k,
                                 u"Phone" + k + u"=[" + k + u"]", u"total=" + k});
    }
    for (int round = 0; round < 200; ++round) {
        int count = std::uniform_int_distribution<int>(0, 30)(rng);
        std::u16string text;
        for (int i = 0; i < count; ++i) text += (i ? Pick(rng, kBreaks) : u"") + Pick(rng, pool);
        SCOPED_TRACE(Narrow(text));
        CWidgetConfig config;
        config.iniFile.ClearLines();
        ParseInto(config.iniFile, text);
        config.LoadSettings();
        ref::RefIni slow;
        slow.ParseBytes(ref::Utf16Bytes(text));
        ref::Settings want = ref::LoadSettings(slow);
        ref::Settings got{config.cellsAcross, config.cellsDown, config.borderWidth,
                          config.switchPeriod, config.fillTile, config.fadeMs, config.shuffle,
                          {}, {}};
        for (auto& s : config.picturePaths) got.picturePaths.emplace_back(SystemText(s.C_Str()));
        for (auto& s : config.phoneNumbers) got.phoneNumbers.emplace_back(SystemText(s.C_Str()));
        ASSERT_TRUE(got == want);

        // Save a changed list, then compare the documents line by line.
        want.cellsAcross = static_cast<int>(rng() % 9) - 2;
        // Each option off, or on, or left as loaded.
        for (int* option : {&want.fillTile, &want.fadeMs, &want.shuffle})
            if (rng() % 3 < 2) *option = static_cast<int>(rng() % 2) * (option == &want.fadeMs ? 900 : 1);
        config.fillTile = want.fillTile;
        config.fadeMs = want.fadeMs;
        config.shuffle = want.shuffle;
        size_t pictures = rng() % 6;
        want.picturePaths.resize(pictures, u"[new]");
        want.phoneNumbers.assign(pictures, u"7");
        config.cellsAcross = want.cellsAcross;
        config.picturePaths.clear();
        config.phoneNumbers.clear();
        for (size_t i = 0; i < pictures; ++i) {
            config.picturePaths.emplace_back(want.picturePaths[i].c_str());
            config.phoneNumbers.emplace_back(want.phoneNumbers[i].c_str());
        }
        ASSERT_TRUE(ref::StoreSettings(slow, want));
        ASSERT_EQ(config.SaveSettings(), 1);
        std::vector<std::u16string> lines = Lines(config.iniFile);
        for (size_t i = 0; i < lines.size() && i < slow.lines.size(); ++i)
            ASSERT_EQ(Narrow(lines[i]), Narrow(slow.lines[i])) << "line " << i;
        ASSERT_EQ(lines.size(), slow.lines.size());
        ASSERT_EQ(ReadBytes(root.Host(kConfigHost)), slow.Serialize());
    }
}

}  // namespace
