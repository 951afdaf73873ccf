// What the system hands to the outside world, byte for byte: the settings file, the dial
// command on the modem port and the device record it opens the switch gate by. The expected
// bytes are written out in full, not derived from this machine's own types, so a build for
// another processor (32-bit ARM, other char signedness) must produce exactly the same.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/os/device.h"
#include "tests/widget/modem_fixture.h"

namespace {

// "FF FE 5B 00" -> the bytes FF FE 5B 00.
std::string Bytes(const char* hex) {
    std::string out;
    for (const char* p = hex; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

std::string HexOf(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Three cells by one, a 12-pixel frame, 5 seconds, one picture under a Chinese folder name
// and with an accented letter, its number with a full-width digit: units whose low or high
// byte has its top bit set, where a sign extension or a byte swap would show.
const char* const kSettingsFile =
    "FF FE 5B 00 73 00 65 00 74 00 74 00 69 00 6E 00 67 00 5D 00 0D 00 0A 00"
    "70 00 65 00 72 00 69 00 6F 00 64 00 3D 00 35 00 0D 00 0A 00 69 00 6E 00"
    "66 00 6C 00 61 00 74 00 65 00 3D 00 31 00 32 00 0D 00 0A 00 79 00 47 00"
    "72 00 69 00 64 00 3D 00 31 00 0D 00 0A 00 78 00 47 00 72 00 69 00 64 00"
    "3D 00 33 00 0D 00 0A 00 5B 00 70 00 68 00 6F 00 74 00 6F 00 5D 00 0D 00"
    "0A 00 70 00 68 00 6F 00 6E 00 65 00 30 00 3D 00 2B 00 38 00 36 00 20 00"
    "31 00 30 00 11 FF 0D 00 0A 00 70 00 61 00 74 00 68 00 30 00 3D 00 5C 00"
    "44 00 69 00 73 00 6B 00 5C 00 67 71 47 72 5C 00 63 00 61 00 66 00 E9 00"
    "2E 00 6A 00 70 00 67 00 0D 00 0A 00 74 00 6F 00 74 00 61 00 6C 00 3D 00"
    "31 00";
const char16_t kPath[] = u"\\Disk\\\u7167\u7247\\caf\u00E9.jpg";
const char16_t kNumber[] = u"+86 10\uFF11";

TEST(WrittenBytes, SettingsFileIsTheSameBytesOnEveryProcessor) {
    testenv::TempDeviceRoot root;
    const std::filesystem::path file = root.Host("widgets/photo/config.ini");
    {
        CWidgetConfig config;  // no file yet: defaults, an empty document
        config.cellsAcross = 3;
        config.cellsDown = 1;
        config.borderWidth = 12;
        config.switchPeriod = 5;
        config.picturePaths.assign(1, CMzStringW(kPath));
        config.phoneNumbers.assign(1, CMzStringW(kNumber));
        ASSERT_EQ(config.SaveSettings(), 1);
    }
    const std::string expected = Bytes(kSettingsFile);
    ASSERT_EQ(expected.size(), 218u);
    EXPECT_EQ(HexOf(ReadAll(file)), HexOf(expected));

    // And the same bytes read back give the same fields.
    CWidgetConfig reread;
    EXPECT_EQ(reread.cellsAcross, 3);
    EXPECT_EQ(reread.cellsDown, 1);
    EXPECT_EQ(reread.borderWidth, 12);
    EXPECT_EQ(reread.switchPeriod, 5);
    ASSERT_EQ(reread.picturePaths.size(), 1u);
    ASSERT_EQ(reread.phoneNumbers.size(), 1u);
    EXPECT_EQ(std::u16string(reread.picturePaths[0].C_Str()), kPath);
    EXPECT_EQ(std::u16string(reread.phoneNumbers[0].C_Str()), kNumber);
}

using DialBytesTest = widgettest::ModemFixture;

TEST_F(DialBytesTest, HoldWritesTheSameDialBytesOnEveryProcessor) {
    const struct {
        std::u16string number;
        const char* bytes;
    } cases[] = {
        {u"1234567", "41 54 44 31 32 33 34 35 36 37 3B 0D 0A"},
        {kNumber, "41 54 44 2B 38 36 31 30 31 3B 0D 0A"},
        {u"*#06#", "41 54 44 2A 23 30 36 23 3B 0D 0A"},
    };
    for (const auto& c : cases) {
        widgettest::Settings s;
        s.paths = {Picture("red", 40, 30, widgettest::kRed)};
        s.phones = {c.number};
        CPictureWidget* w = Start(s);
        ASSERT_TRUE(m_screen.Hold(w->GetPosX() + 116, w->GetPosY() + 138, 700));
        const std::string expected = Bytes(c.bytes);
        EXPECT_EQ(HexOf(Received(expected.size())), HexOf(expected));
        m_host.RemoveUiWin(w);
        w->EndWidget();
        m_widgets.clear();
    }
}

// The record the switch gate is found with: 1584 bytes, the size first, the bus name from
// byte 1064, as the phone's device manager lays it out.
TEST(WrittenBytes, DeviceRecordLayoutIsThePhones) {
    static_assert(sizeof(DEVMGR_DEVICE_INFORMATION) == 1584);
    EXPECT_EQ(offsetof(DEVMGR_DEVICE_INFORMATION, dwSize), 0u);
    EXPECT_EQ(offsetof(DEVMGR_DEVICE_INFORMATION, szLegacyName), 12u);
    EXPECT_EQ(offsetof(DEVMGR_DEVICE_INFORMATION, szDeviceKey), 24u);
    EXPECT_EQ(offsetof(DEVMGR_DEVICE_INFORMATION, szDeviceName), 544u);
    EXPECT_EQ(offsetof(DEVMGR_DEVICE_INFORMATION, szBusName), 1064u);

    testenv::TempDeviceRoot root;
    static const GUID kGate = {0xE2BDC372, 0x598F, 0x4619,
                               {0xBC, 0x50, 0x54, 0xB3, 0xF7, 0x84, 0x8D, 0x35}};
    alignas(4) unsigned char record[1584];
    std::memset(record, 0xAB, sizeof record);
    std::memcpy(record, Bytes("30 06 00 00").data(), 4);  // the size, 1584, little-endian
    HANDLE search = FindFirstDevice(DeviceSearchByGuid, &kGate,
                                    reinterpret_cast<DEVMGR_DEVICE_INFORMATION*>(record));
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_EQ(HexOf(std::string(reinterpret_cast<char*>(record), 4)), HexOf(Bytes("30 06 00 00")));
    // "SWG1:" and its terminator.
    EXPECT_EQ(HexOf(std::string(reinterpret_cast<char*>(record) + 1064, 12)),
              HexOf(Bytes("53 00 57 00 47 00 31 00 3A 00 00 00")));
}

}  // namespace
