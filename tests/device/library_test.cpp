#include <cstdlib>
#include <fstream>

#include "platform/os/error.h"
#include "platform/os/library.h"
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

}  // namespace
