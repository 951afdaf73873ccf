// A tiny in-process COM server for the COM tests: one class with a counter interface.
#include <atomic>
#include <new>

#include "emulator/device/com_server.h"
#include "tests/device/test_counter.h"

namespace {

std::atomic<int> g_live{0};

class Counter final : public ITestCounter {
public:
    Counter() { ++g_live; }
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == kTestCounterInterface) {
            *object = static_cast<ITestCounter*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    int Next() override { return ++m_value; }

private:
    ~Counter() { --g_live; }
    std::atomic<ULONG> m_refs{1};
    int m_value = 0;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT LfComCreateInstance(REFCLSID clsid,
                                                                              REFIID iid,
                                                                              void** object) {
    *object = nullptr;
    if (!(clsid == kTestCounterClass)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* counter = new (std::nothrow) Counter;
    if (!counter) return E_OUTOFMEMORY;
    HRESULT hr = counter->QueryInterface(iid, object);
    counter->Release();
    return hr;
}

extern "C" __attribute__((visibility("default"))) int LfTestLiveObjects() { return g_live; }
