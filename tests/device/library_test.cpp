#include <cstdlib>
#include <fstream>

#include "platform/os/error.h"
#include "platform/os/library.h"
#include "tests/common/link_swapper.h"
#include "tests/common/test_env.h"

namespace {

using IncrementFn = int (*)();

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(LUMENFRAME_TEST_LIBRARY, m_root.Host("widgets/photo/Test.dll"));
    }
    testenv::TempDeviceRoot m_root;
};

TEST_F(LibraryTest, SecondLoadHandsBackTheSameModuleWithItsState) {
    HMODULE first = LoadLibraryW(u"\\widgets\\photo\\Test.dll");
    ASSERT_NE(first, nullptr) << GetLastError();
    auto increment = reinterpret_cast<IncrementFn>(GetProcAddressW(first, u"LfTestIncrement"));
    ASSERT_NE(increment, nullptr);
    EXPECT_EQ(increment(), 1);
    EXPECT_EQ(increment(), 2);

    HMODULE second = LoadLibraryW(u"\\WIDGETS\\Photo\\test.DLL");
    EXPECT_EQ(second, first);
    auto again = reinterpret_cast<IncrementFn>(GetProcAddressW(second, u"LfTestIncrement"));
    EXPECT_EQ(again, increment);
    EXPECT_EQ(again(), 3);  // the global state of the first load

    EXPECT_EQ(GetProcAddressW(first, u"CreateWidgetInstance"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_TRUE(FreeLibrary(first));
}

TEST_F(LibraryTest, MissingOrBrokenLibrariesFail) {
    std::ofstream(m_root.Host("widgets/photo/Broken.dll")) << "not a library";
    struct Case {
        const char16_t* path;
        DWORD error;
    } cases[] = {
        {u"\\widgets\\photo\\Lumenframe.dll", ERROR_MOD_NOT_FOUND},
        {u"\\widgets\\photo", ERROR_MOD_NOT_FOUND},
        {u"\\widgets\\..\\photo\\Test.dll", ERROR_MOD_NOT_FOUND},
        {u"\\widgets\\photo\\Broken.dll", ERROR_BAD_EXE_FORMAT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadLibraryW(c.path), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(GetProcAddressW(nullptr, u"LfTestIncrement"), nullptr);
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
}

TEST_F(LibraryTest, OrdinalLookupIsRefusedNotReadAsText) {
    HMODULE module = LoadLibraryW(u"\\widgets\\photo\\Test.dll");
    ASSERT_NE(module, nullptr);
    for (uintptr_t ordinal : {uintptr_t{1}, uintptr_t{0xFFFF}}) {
        SetLastError(0);
        EXPECT_EQ(GetProcAddressW(module, reinterpret_cast<LPCWSTR>(ordinal)), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    }
    FreeLibrary(module);
}

TEST_F(LibraryTest, LoadedLibrariesDrawFromThePhonesGenerator) {
    // A library loaded at run time binds rand to the device's run-time library, not the
    // host's: seed 1 gives the phone's 41, 18467.
    HMODULE module = LoadLibraryW(u"\\widgets\\photo\\Test.dll");
    ASSERT_NE(module, nullptr);
    auto draw = reinterpret_cast<IncrementFn>(GetProcAddressW(module, u"LfTestRand"));
    ASSERT_NE(draw, nullptr);
    std::srand(1);
    EXPECT_EQ(draw(), 41);
    EXPECT_EQ(draw(), 18467);
    FreeLibrary(module);
}

// A link to a host library put in the library's place and taken out again, over and over
// while it is loaded: what is loaded is the file the load checked, never the link's target
// (whose constructor leaves a mark). The loads meet both the library and the link.
TEST_F(LibraryTest, ALinkSwappedInAndOutOfTheLibrarysPlaceNeverLoadsAHostLibrary) {
    testenv::TempFolder outside("lfhost");
    const std::filesystem::path marker = outside.Path() / "host-library-loaded";
    const std::filesystem::path host = outside.Path() / "libhost.so";
    std::filesystem::copy_file(LUMENFRAME_TEST_HOST_LIBRARY, host);
    setenv("LUMENFRAME_TEST_HOST_MARKER", marker.c_str(), 1);
    const int loads = testenv::RepeatCount("LUMENFRAME_SWAP_LOADS", 1000);
    int loaded = 0, refused = 0;
    {
        testenv::LinkSwapper swapper(m_root.Host("widgets/photo/Test.dll"), {host});
        for (int i = 0; i < loads; ++i) {
            HMODULE module = LoadLibraryW(u"\\widgets\\photo\\Test.dll");
            if (!module) {
                EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
                ++refused;
                continue;
            }
            ++loaded;
            EXPECT_NE(GetProcAddressW(module, u"LfTestIncrement"), nullptr);
            EXPECT_TRUE(FreeLibrary(module));
        }
    }
    unsetenv("LUMENFRAME_TEST_HOST_MARKER");
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the host library was loaded";
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

// Loaded from its descriptor, a library is known by that descriptor's name while it is
// loaded, so that name is never given to another file: each library loaded is itself,
// whatever was loaded or freed before it.
TEST_F(LibraryTest, EachLibraryLoadedIsItself) {
    std::filesystem::copy_file(LUMENFRAME_TEST_HOST_LIBRARY, m_root.Host("widgets/photo/Other.dll"));
    auto isTest = [](HMODULE m) {
        return GetProcAddressW(m, u"LfTestIncrement") != nullptr && GetProcAddressW(m, u"LfTestHost") == nullptr;
    };
    auto isOther = [](HMODULE m) {
        return GetProcAddressW(m, u"LfTestHost") != nullptr && GetProcAddressW(m, u"LfTestIncrement") == nullptr;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        HMODULE test = LoadLibraryW(u"\\widgets\\photo\\Test.dll");
        HMODULE other = LoadLibraryW(u"\\widgets\\photo\\Other.dll");
        ASSERT_NE(test, nullptr);
        ASSERT_NE(other, nullptr);
        EXPECT_NE(test, other);
        EXPECT_TRUE(isTest(test));
        EXPECT_TRUE(isOther(other));
        EXPECT_TRUE(FreeLibrary(test));
        EXPECT_FALSE(FreeLibrary(test));  // freed already
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        // Loaded again after the other one: itself still.
        test = LoadLibraryW(u"\\widgets\\photo\\Test.dll");
        ASSERT_NE(test, nullptr);
        EXPECT_TRUE(isTest(test));
        EXPECT_TRUE(FreeLibrary(other));
        EXPECT_TRUE(FreeLibrary(test));
    }
}

}  // namespace
