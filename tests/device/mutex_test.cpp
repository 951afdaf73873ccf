#include <thread>

#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/sync.h"
#include "tests/common/test_env.h"
#include "tests/device/probe_process.h"

namespace {

class MutexTest : public ::testing::Test {
protected:
    testenv::TempDeviceRoot m_root;
};

// Creates the mutex and returns the last error right after the call, cleared before it.
DWORD CreateAndReport(LPCWSTR name, HANDLE* handle, BOOL owner = TRUE) {
    SetLastError(ERROR_SUCCESS);
    *handle = CreateMutexW(nullptr, owner, name);
    return GetLastError();
}

TEST_F(MutexTest, SecondCreationInTheSameProcessReportsAlreadyExists) {
    HANDLE first, second, third;
    EXPECT_EQ(CreateAndReport(u"lumenframeConfig", &first), ERROR_SUCCESS);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_EQ(CreateAndReport(u"lumenframeConfig", &second), ERROR_ALREADY_EXISTS);
    ASSERT_NE(second, nullptr);
    // Names are exact: another spelling is another mutex.
    EXPECT_EQ(CreateAndReport(u"LumenframeConfig", &third), ERROR_SUCCESS);
    CloseHandle(third);
    CloseHandle(first);
    EXPECT_EQ(CreateAndReport(u"lumenframeConfig", &third), ERROR_ALREADY_EXISTS);  // second lives
    CloseHandle(third);
    CloseHandle(second);
    EXPECT_EQ(CreateAndReport(u"lumenframeConfig", &first), ERROR_SUCCESS);  // all gone
    CloseHandle(first);
}

// Only an existing name sets the last error; a new one keeps what an earlier call left, so
// a caller that does not clear it first can take a stale 183 for a running instance.
TEST_F(MutexTest, NewNameLeavesTheLastErrorAsItWas) {
    HANDLE first, second;
    SetLastError(ERROR_ALREADY_EXISTS);
    first = CreateMutexW(nullptr, TRUE, u"stale");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);  // stale, not this call's
    SetLastError(ERROR_FILE_NOT_FOUND);
    second = CreateMutexW(nullptr, FALSE, u"stale");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);  // this call's
    CloseHandle(second);
    CloseHandle(first);
}

TEST_F(MutexTest, NameHeldByAnotherProcessUntilItIsKilled) {
    testenv::ProbeProcess holder({"mutex", "lumenframeConfig"});
    ASSERT_EQ(holder.ReadLine(), "0");
    HANDLE mine;
    EXPECT_EQ(CreateAndReport(u"lumenframeConfig", &mine), ERROR_ALREADY_EXISTS);
    ASSERT_NE(mine, nullptr);
    CloseHandle(mine);
    holder.Kill();  // SIGKILL: no chance to clean up
    EXPECT_EQ(CreateAndReport(u"lumenframeConfig", &mine), ERROR_SUCCESS);
    // Now this process is first; another one sees it.
    testenv::ProbeProcess second({"mutex", "lumenframeConfig"});
    EXPECT_EQ(second.ReadLine(), std::to_string(ERROR_ALREADY_EXISTS));
    second.Wait();
    CloseHandle(mine);
    testenv::ProbeProcess third({"mutex", "lumenframeConfig"});
    EXPECT_EQ(third.ReadLine(), "0");
}

TEST_F(MutexTest, OnlyTheCreatorOwnsAndReleaseChecksTheOwner) {
    HANDLE first = CreateMutexW(nullptr, TRUE, u"owned");
    ASSERT_NE(first, nullptr);
    // Another thread opening the name asks for ownership in vain: the first one keeps it.
    std::thread([] {
        HANDLE other = CreateMutexW(nullptr, TRUE, u"owned");
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        EXPECT_FALSE(ReleaseMutex(other));
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
        EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_TIMEOUT);
        CloseHandle(other);
    }).join();
    // The owning thread owns it through every handle to the name: its wait through a
    // second handle is granted at once, and either handle releases.
    HANDLE second = CreateMutexW(nullptr, TRUE, u"owned");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(second));
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_FALSE(ReleaseMutex(second));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    std::thread([second] {
        EXPECT_EQ(WaitForSingleObject(second, 1000), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // recursive
        EXPECT_TRUE(ReleaseMutex(second));
        EXPECT_TRUE(ReleaseMutex(second));
        EXPECT_FALSE(ReleaseMutex(second));
    }).join();
    CloseHandle(first);
    CloseHandle(second);

    SetLastError(ERROR_SUCCESS);
    HANDLE local = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(ReleaseMutex(local));
    CloseHandle(local);
    EXPECT_EQ(WaitForSingleObject(local, 0), WAIT_FAILED);
}

}  // namespace
