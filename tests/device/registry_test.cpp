#include <fstream>
#include <sstream>

#include "emulator/device/device_controls.h"
#include "emulator/device/registry_document.h"
#include "platform/os/error.h"
#include "platform/os/registry.h"
#include "tests/common/test_env.h"
#include "tests/device/probe_process.h"

namespace {

class RegistryTest : public ::testing::Test {
protected:
    testenv::TempDeviceRoot m_root;
};

// The shell's lock state read exactly as the widget reads it: key opened for reading,
// 4 bytes into a zeroed buffer, no type asked for. -1 when the key or value is missing.
long ReadLockState() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System\\State\\MiniOneShell", 0, 0x20019, &key) !=
            ERROR_SUCCESS ||
        !key)
        return -1;
    DWORD value = 0;
    DWORD size = 4;
    LONG rc = RegQueryValueExW(key, u"IsLockState", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(&value), &size);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    if (rc != ERROR_SUCCESS) return -1;
    EXPECT_EQ(size, 4u);
    return static_cast<long>(value);
}

TEST_F(RegistryTest, ShellLockStateAsTheWidgetReadsIt) {
    EXPECT_EQ(ReadLockState(), -1);  // no key at all on a fresh device
    ASSERT_TRUE(emu::SetShellLocked(true));
    EXPECT_EQ(ReadLockState(), 1);
    ASSERT_TRUE(emu::SetShellLocked(false));
    EXPECT_EQ(ReadLockState(), 0);
    ASSERT_TRUE(emu::ClearShellLockState());
    EXPECT_EQ(ReadLockState(), -1);  // key present, value absent
    // The file is plain text a person can read and edit.
    emu::SetShellLocked(true);
    std::ifstream in(m_root.Path() / ".emulator/registry.ini");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[HKEY_LOCAL_MACHINE\\System\\State\\MiniOneShell]\n"
                              "\"IsLockState\"=dword:00000001\n"),
              std::string::npos)
        << text.str();
}

TEST_F(RegistryTest, AnotherProcessWritesAreSeenThroughAnOpenKey) {
    ASSERT_TRUE(emu::SetShellLocked(false));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\state\\miniOneShell", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    for (int state : {1, 0, 1}) {
        testenv::ProbeProcess writer({"lock", std::to_string(state)});
        ASSERT_EQ(writer.Wait(), 0);
        DWORD value = 99, size = 4;
        ASSERT_EQ(RegQueryValueExW(key, u"islockstate", nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(&value), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(value, static_cast<DWORD>(state));
    }
    RegCloseKey(key);
}

TEST_F(RegistryTest, ValuesOfEveryKindRoundTrip) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Lumen\\Test", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    const char16_t text[] = u"图片 \"quoted\" C:\\path";
    const BYTE blob[] = {0, 1, 0xFF, 0x7F, '\n'};
    DWORD number = 0xDEADBEEF;
    ASSERT_EQ(RegSetValueExW(key, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             sizeof text),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                             4),
              ERROR_SUCCESS);
    RegCloseKey(key);

    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\LUMEN\\test", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // Size query without a buffer, then a buffer too small, then the real read.
    ASSERT_EQ(RegQueryValueExW(key, u"TEXT", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, sizeof text);
    char16_t small[4];
    DWORD smallSize = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, nullptr, reinterpret_cast<BYTE*>(small),
                               &smallSize),
              ERROR_MORE_DATA);
    EXPECT_EQ(smallSize, sizeof text);
    char16_t back[64] = {};
    size = sizeof back;
    ASSERT_EQ(RegQueryValueExW(key, u"Text", nullptr, nullptr, reinterpret_cast<BYTE*>(back),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(back), text);
    BYTE blobBack[16];
    size = sizeof blobBack;
    ASSERT_EQ(RegQueryValueExW(key, u"blob", nullptr, &type, blobBack, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(std::vector<BYTE>(blobBack, blobBack + size), std::vector<BYTE>(blob, blob + 5));
    DWORD numberBack = 0;
    size = 4;
    ASSERT_EQ(RegQueryValueExW(key, u"", nullptr, &type, reinterpret_cast<BYTE*>(&numberBack),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(numberBack, number);
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    // Opened for reading: no changes through it.
    EXPECT_EQ(RegSetValueExW(key, u"X", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(key, u"Text"), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Lumen\\Test", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(RegDeleteValueW(key, u"TEXT"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"TEXT"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    // Parents were created on the way; deleting one takes the subtree with it.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Lumen"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Lumen\\Test", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Lumen", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
}

// CE refuses to delete a key that is open: the key itself, or any key of the tree; its
// parent's handle does not count, and a closed key goes.
TEST_F(RegistryTest, AnOpenKeyIsNotDeleted) {
    HKEY parent = nullptr, leaf = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Held", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &parent, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExW(parent, u"Deep\\Leaf", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &leaf,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Held"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(parent, u"deep"), ERROR_ACCESS_DENIED);  // the leaf is open
    EXPECT_EQ(RegDeleteKeyW(parent, u"DEEP\\LEAF"), ERROR_ACCESS_DENIED);
    RegCloseKey(leaf);
    EXPECT_EQ(RegDeleteKeyW(parent, u"Deep"), ERROR_SUCCESS);  // through its open parent
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Held"), ERROR_ACCESS_DENIED);
    RegCloseKey(parent);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Held"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Held", 0, KEY_READ, &parent),
              ERROR_FILE_NOT_FOUND);
}

// Values the phone's registry would not take, or where its limits are not known, that the
// stricter choice refuses; the key keeps what it had.
TEST_F(RegistryTest, ValuesOutsideThePhonesLimitsAreRefused) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Limits", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const std::vector<BYTE> big(4097, 1), justFits(4096, 1);
    const char16_t unterminated[] = {u'a', u'b'};
    const char16_t terminated[] = u"ab";
    const std::u16string longName(256, u'n'), longestName(255, u'n');
    struct Case {
        const char* what;
        LPCWSTR name;
        DWORD type;
        const void* data;
        DWORD size;
        LONG result;
    } cases[] = {
        {"dword of 2 bytes", u"V", REG_DWORD, "\1\0", 2, ERROR_INVALID_PARAMETER},
        {"dword of 8 bytes", u"V", REG_DWORD, "\1\0\0\0\0\0\0", 8, ERROR_INVALID_PARAMETER},
        {"text without its zero", u"V", REG_SZ, unterminated, sizeof unterminated, ERROR_INVALID_PARAMETER},
        {"text of an odd size", u"V", REG_SZ, terminated, 5, ERROR_INVALID_PARAMETER},
        {"empty text without a zero", u"V", REG_SZ, terminated, 0, ERROR_INVALID_PARAMETER},
        {"more than 4 KB", u"V", REG_BINARY, big.data(), 4097, ERROR_INVALID_PARAMETER},
        {"a name of 256 units", longName.c_str(), REG_BINARY, "x", 1, ERROR_INVALID_PARAMETER},
        {"4 KB", u"V", REG_BINARY, justFits.data(), 4096, ERROR_SUCCESS},
        {"a name of 255 units", longestName.c_str(), REG_BINARY, "x", 1, ERROR_SUCCESS},
        {"text with its zero", u"T", REG_SZ, terminated, sizeof terminated, ERROR_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RegSetValueExW(key, c.name, 0, c.type, static_cast<const BYTE*>(c.data), c.size),
                  c.result);
        DWORD size = 0;
        LONG found = RegQueryValueExW(key, c.name, nullptr, nullptr, nullptr, &size);
        // The refusals come first in the table, so nothing of theirs may be there.
        if (c.result == ERROR_SUCCESS) EXPECT_EQ(size, c.size);
        else EXPECT_EQ(found, ERROR_FILE_NOT_FOUND);
    }
    RegCloseKey(key);
}

// Reserved arguments stay zero, as the phone's registry wants them.
TEST_F(RegistryTest, ReservedArgumentsAreRefused) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Reserved", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD value = 1, size = 4, reserved = 0;
    HKEY other = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Reserved", 1, KEY_READ, &other),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Reserved\\Sub", 1, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &other, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExW(key, u"V", 1, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_INVALID_PARAMETER);
    ASSERT_EQ(RegSetValueExW(key, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, u"V", &reserved, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Reserved\\Sub", 0, KEY_READ, &other),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST(RegistryDocumentTest, FileFormRoundTripsAndSkipsJunk) {
    emu::RegistryDocument doc = emu::RegistryDocument::Parse(
        "; comment\n"
        "\"orphan\"=dword:1\n"
        "[HKEY_CLASSES_ROOT\\CLSID\\{X}\\InprocServer32]\r\n"
        "@=sz:\"C:\\\\lib \\\"x\\\".so\"\n"
        "\"n\"=dword:0000002a\n"
        "\"b\"=hex(3):00,ff,10\n"
        "garbage line\n"
        "\"bad\"=what:1\n");
    EXPECT_TRUE(doc.HasKey("hkey_classes_root\\clsid"));
    const emu::RegistryValue* def = doc.FindValue("HKEY_CLASSES_ROOT\\CLSID\\{x}\\InprocServer32", "");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->type, REG_SZ);
    std::u16string units(reinterpret_cast<const char16_t*>(def->data.data()), def->data.size() / 2);
    EXPECT_EQ(units, std::u16string(u"C:\\lib \"x\".so", 14));
    EXPECT_EQ(doc.FindValue("HKEY_CLASSES_ROOT\\CLSID\\{X}\\InprocServer32", "N")->data,
              (std::vector<uint8_t>{42, 0, 0, 0}));
    EXPECT_EQ(doc.FindValue("HKEY_CLASSES_ROOT\\CLSID\\{X}\\InprocServer32", "b")->data,
              (std::vector<uint8_t>{0, 0xFF, 0x10}));
    EXPECT_EQ(doc.FindValue("HKEY_CLASSES_ROOT\\CLSID\\{X}\\InprocServer32", "bad"), nullptr);
    emu::RegistryDocument again = emu::RegistryDocument::Parse(doc.Serialize());
    EXPECT_EQ(again.Serialize(), doc.Serialize());
}

}  // namespace
