#include <cstring>

#include "emulator/device/device_controls.h"
#include "platform/os/device.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/registry.h"
#include "tests/common/test_env.h"

namespace {

constexpr GUID kGate = {0xE2BDC372, 0x598F, 0x4619, {0xBC, 0x50, 0x54, 0xB3, 0xF7, 0x84, 0x8D, 0x35}};

// The widget's query, step by step: zeroed 1584-byte record with its size set, search by
// GUID, open by the name at byte 1064, I/O control 0x220198 into 4 bytes. -1 on failure.
long QueryGate() {
    alignas(8) unsigned char record[1584] = {};
    DWORD size = 1584;
    std::memcpy(record, &size, 4);
    HANDLE search = FindFirstDevice(3, &kGate, reinterpret_cast<DEVMGR_DEVICE_INFORMATION*>(record));
    if (search == INVALID_HANDLE_VALUE) return -1;
    const auto* name = reinterpret_cast<const char16_t*>(record + 1064);
    HANDLE device = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_TRUE(FindClose(search));
    if (device == INVALID_HANDLE_VALUE) return -1;
    DWORD state = 0xFFFF, returned = 0;
    BOOL ok = DeviceIoControl(device, 0x220198, nullptr, 0, &state, 4, &returned, nullptr);
    CloseHandle(device);
    if (!ok) return -1;
    EXPECT_EQ(returned, 4u);
    return static_cast<long>(state);
}

class DeviceManagerTest : public ::testing::Test {
protected:
    testenv::TempDeviceRoot m_root;
};

// Each kind of handle closes only through its own call; the wrong one leaves it open.
TEST_F(DeviceManagerTest, HandlesCloseOnlyWithTheirOwnCall) {
    DEVMGR_DEVICE_INFORMATION info = {};
    info.dwSize = sizeof info;
    HANDLE search = FindFirstDevice(DeviceSearchByGuid, &kGate, &info);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    HKEY key = nullptr;
    ASSERT_TRUE(emu::SetShellLocked(true));
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System", 0, KEY_READ, &key), ERROR_SUCCESS);
    HANDLE device = CreateFileW(info.szBusName, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);

    SetLastError(0);
    EXPECT_FALSE(CloseHandle(search));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(key));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(FindClose(device));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_NE(RegCloseKey(reinterpret_cast<HKEY>(device)), ERROR_SUCCESS);

    // All three still work and close with their own calls, once.
    DWORD state = 0, returned = 0;
    EXPECT_TRUE(DeviceIoControl(device, 0x220198, nullptr, 0, &state, 4, &returned, nullptr));
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &returned), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(FindClose(search));
    EXPECT_FALSE(FindClose(search));
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_TRUE(CloseHandle(device));
    EXPECT_FALSE(CloseHandle(device));
}

TEST_F(DeviceManagerTest, GateAnswersInEveryState) {
    EXPECT_EQ(QueryGate(), 1);  // nothing set: open
    const struct {
        emu::SwitchGateState state;
        long answer;
    } cases[] = {{emu::SwitchGateState::Closed, 0},
                 {emu::SwitchGateState::Open, 1},
                 {emu::SwitchGateState::Absent, -1},
                 {emu::SwitchGateState::Closed, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(emu::SetSwitchGateState(c.state));
        EXPECT_EQ(emu::GetSwitchGateState(), c.state);
        EXPECT_EQ(QueryGate(), c.answer);
    }
}

TEST_F(DeviceManagerTest, RecordLayoutAndSearchErrors) {
    DEVMGR_DEVICE_INFORMATION info;
    std::memset(&info, 0xAB, sizeof info);
    info.dwSize = sizeof info;
    HANDLE search = FindFirstDevice(DeviceSearchByGuid, &kGate, &info);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(info.dwSize, 1584u);
    EXPECT_EQ(std::u16string(info.szBusName), u"SWG1:");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(
                  reinterpret_cast<const unsigned char*>(&info) + 1064)),
              u"SWG1:");
    EXPECT_TRUE(FindClose(search));
    EXPECT_FALSE(FindClose(search));

    info.dwSize = 0;  // the size must be set before the search
    EXPECT_EQ(FindFirstDevice(DeviceSearchByGuid, &kGate, &info), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    info.dwSize = sizeof info;
    GUID other = kGate;
    other.Data4[7] ^= 1;
    EXPECT_EQ(FindFirstDevice(DeviceSearchByGuid, &other, &info), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
}

TEST_F(DeviceManagerTest, OpenDeviceSeesLaterChangesAndChecksItsBuffer) {
    HANDLE device = CreateFileW(u"swg1:", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    DWORD state = 7, returned = 0;
    BYTE small[2];
    EXPECT_FALSE(DeviceIoControl(device, 0x220198, nullptr, 0, small, 2, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_FALSE(DeviceIoControl(device, 0x220194, nullptr, 0, &state, 4, &returned, nullptr));
    emu::SetSwitchGateState(emu::SwitchGateState::Closed);
    ASSERT_TRUE(DeviceIoControl(device, 0x220198, nullptr, 0, &state, 4, &returned, nullptr));
    EXPECT_EQ(state, 0u);
    emu::SetSwitchGateState(emu::SwitchGateState::Absent);
    EXPECT_FALSE(DeviceIoControl(device, 0x220198, nullptr, 0, &state, 4, &returned, nullptr));
    CloseHandle(device);
    EXPECT_EQ(CreateFileW(u"SWG1:", GENERIC_READ, 1, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_DEV_NOT_EXIST);
    // A file handle answers no I/O control.
    emu::SetSwitchGateState(emu::SwitchGateState::Open);
    HANDLE file = CreateFileW(u"\\f.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_FALSE(DeviceIoControl(file, 0x220198, nullptr, 0, &state, 4, &returned, nullptr));
    CloseHandle(file);
}

}  // namespace
