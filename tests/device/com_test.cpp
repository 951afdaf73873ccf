#include <dlfcn.h>

#include <thread>

#include "emulator/device/device_controls.h"
#include "emulator/device/utf_text.h"
#include "platform/os/com.h"
#include "tests/common/test_env.h"
#include "tests/device/test_counter.h"

namespace {

constexpr IID kOtherInterface = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0, 0, 0, 0, 0, 3}};
constexpr CLSID kFileBrowser = {0x8A868F9F, 0xFA9F, 0x441D, {0x8C, 0xB5, 0x79, 0x05, 0xA7, 0x41, 0xE1, 0xF2}};

class ComTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
    void TearDown() override { CoUninitialize(); }
    testenv::TempDeviceRoot m_root;
};

TEST(GuidTextTest, RegistryFormBothWays) {
    EXPECT_EQ(emu::GuidToString(kFileBrowser), u"{8A868F9F-FA9F-441D-8CB5-7905A741E1F2}");
    auto back = emu::GuidFromString(u"{8a868f9f-fa9f-441d-8cb5-7905a741e1f2}");
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == kFileBrowser);
    EXPECT_TRUE(emu::GuidFromString(u"8A868F9F-FA9F-441D-8CB5-7905A741E1F2"));
    EXPECT_FALSE(emu::GuidFromString(u"{8A868F9F-FA9F-441D-8CB5-7905A741E1F}"));
    EXPECT_FALSE(emu::GuidFromString(u"{8A868F9F+FA9F-441D-8CB5-7905A741E1F2}"));
    EXPECT_FALSE(emu::GuidFromString(u"{8A868F9G-FA9F-441D-8CB5-7905A741E1F2}"));
}

TEST_F(ComTest, CreatesRegisteredClassesFromHostOrDevicePaths) {
    std::filesystem::copy_file(LUMENFRAME_TEST_COM_SERVER, m_root.Host("Windows/counter.dll"));
    const std::u16string paths[] = {u"\\windows\\COUNTER.dll",
                                    emu::ToUtf16(LUMENFRAME_TEST_COM_SERVER)};
    for (const auto& path : paths) {
        ASSERT_TRUE(emu::RegisterInprocServer(kTestCounterClass, path));
        ITestCounter* counter = nullptr;
        ASSERT_EQ(CoCreateInstance(kTestCounterClass, nullptr, CLSCTX_INPROC_SERVER, kTestCounterInterface,
                                   reinterpret_cast<void**>(&counter)),
                  S_OK);
        ASSERT_NE(counter, nullptr);
        EXPECT_EQ(counter->Next(), 1);
        EXPECT_EQ(counter->Next(), 2);
        IUnknown* unknown = nullptr;
        EXPECT_EQ(counter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
        EXPECT_EQ(unknown->Release(), 1u);
        EXPECT_EQ(counter->Release(), 0u);

        void* none = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(kTestCounterClass, nullptr, CLSCTX_INPROC_SERVER, kOtherInterface,
                                   &none),
                  E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);
    }
}

TEST_F(ComTest, UnregisteredOrBrokenServersFail) {
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(kFileBrowser, nullptr, CLSCTX_INPROC_SERVER, kTestCounterInterface, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    ASSERT_TRUE(emu::RegisterInprocServer(kFileBrowser, u"\\Windows\\missing.dll"));
    EXPECT_EQ(CoCreateInstance(kFileBrowser, nullptr, CLSCTX_INPROC_SERVER, kTestCounterInterface, &object),
              CO_E_DLLNOTFOUND);
    // A library without the export, and a server that does not serve this class.
    ASSERT_TRUE(emu::RegisterInprocServer(kFileBrowser, emu::ToUtf16(LUMENFRAME_TEST_LIBRARY)));
    EXPECT_EQ(CoCreateInstance(kFileBrowser, nullptr, CLSCTX_INPROC_SERVER, kTestCounterInterface, &object),
              CO_E_ERRORINDLL);
    ASSERT_TRUE(emu::RegisterInprocServer(kFileBrowser, emu::ToUtf16(LUMENFRAME_TEST_COM_SERVER)));
    EXPECT_EQ(CoCreateInstance(kFileBrowser, nullptr, CLSCTX_INPROC_SERVER, kTestCounterInterface, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_TRUE(emu::UnregisterInprocServer(kFileBrowser));
    EXPECT_EQ(CoCreateInstance(kFileBrowser, nullptr, CLSCTX_INPROC_SERVER, kTestCounterInterface, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(kFileBrowser, nullptr, CLSCTX_INPROC_SERVER, kTestCounterInterface, nullptr),
              E_POINTER);
}

TEST_F(ComTest, InitialisationIsCountedPerThread) {
    ASSERT_TRUE(emu::RegisterInprocServer(kTestCounterClass, emu::ToUtf16(LUMENFRAME_TEST_COM_SERVER)));
    auto create = [] {
        IUnknown* object = nullptr;
        HRESULT hr = CoCreateInstance(kTestCounterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                      reinterpret_cast<void**>(&object));
        if (object) object->Release();
        return hr;
    };
    EXPECT_EQ(CoInitializeEx(nullptr, 0), S_FALSE);  // a second reference on this thread
    EXPECT_EQ(create(), S_OK);
    CoUninitialize();
    EXPECT_EQ(create(), S_OK);  // the fixture's initialisation still holds
    HRESULT elsewhere = S_OK, afterInit = E_FAIL;
    std::thread([&] {
        elsewhere = create();
        CoInitializeEx(nullptr, 0);
        afterInit = create();
        CoUninitialize();
    }).join();
    EXPECT_EQ(elsewhere, CO_E_NOTINITIALIZED);
    EXPECT_EQ(afterInit, S_OK);
    CoUninitialize();
    EXPECT_EQ(create(), CO_E_NOTINITIALIZED);
    CoUninitialize();  // one too many is harmless
    EXPECT_EQ(CoInitializeEx(nullptr, 0), S_OK);  // for the fixture's TearDown
}

TEST(ComInitTest, OnlyTheMultithreadedModelWithANullReservedArgument) {
    int reserved = 0;
    struct Case {
        void* reserved;
        DWORD coInit;
    } refused[] = {
        {nullptr, 0x2},  // apartment-threaded
        {nullptr, 0x4},  // OLE DDE off
        {nullptr, 0x8},  // speed over memory
        {&reserved, COINIT_MULTITHREADED},
    };
    std::thread([&] {
        for (const Case& c : refused) {
            EXPECT_EQ(CoInitializeEx(c.reserved, c.coInit), E_INVALIDARG) << c.coInit;
            void* object = nullptr;
            // A refused call leaves the thread without COM.
            EXPECT_EQ(CoCreateInstance(kFileBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                       &object),
                      CO_E_NOTINITIALIZED);
        }
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }).join();
}

}  // namespace
