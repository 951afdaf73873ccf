// The no-op part of a file browser stand-in: reference counting and the places the
// import does not use. Stand-ins override what they answer.
#pragma once

#include <new>

#include "platform/os/file_browser.h"

class BrowserStub : public IFileBrowser {
public:
    // Release deletes through this class, so the destructor must be virtual for a derived one,
    // such as one that counts live objects, to run.
    virtual ~BrowserStub() = default;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT Reserved4() override { return S_OK; }
    HRESULT Reserved5() override { return S_OK; }
    HRESULT SetOwnerWindow(HWND) override { return S_OK; }
    HRESULT Reserved7() override { return S_OK; }
    HRESULT SetStartFolder(LPCWSTR) override { return S_OK; }
    HRESULT Reserved9() override { return S_OK; }
    HRESULT Reserved10() override { return S_OK; }
    HRESULT Reserved11() override { return S_OK; }
    HRESULT Reserved12() override { return S_OK; }
    HRESULT Reserved13() override { return S_OK; }
    HRESULT SetOption(int) override { return S_OK; }
    HRESULT Reserved15() override { return S_OK; }
    HRESULT Reserved16() override { return S_OK; }
    HRESULT Reserved17() override { return S_OK; }
    HRESULT Reserved18() override { return S_OK; }
    HRESULT Reserved19() override { return S_OK; }
    HRESULT Reserved20() override { return S_OK; }
    int32_t GetSelectedCount() override { return 0; }
    LPCWSTR GetSelectedFile(int32_t) override { return nullptr; }

private:
    ULONG m_refs = 0;
};

// The component's creation export, for a stand-in class T.
template <class T>
HRESULT CreateStandIn(REFCLSID clsid, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_FileBrowser)) return static_cast<HRESULT>(0x80040111);
    auto* browser = new (std::nothrow) T;
    if (!browser) return E_OUTOFMEMORY;
    // The object starts at 0 references. This one covers the query: on success the count goes 1,
    // 2, 1 and the caller holds the rest; on a refused interface it goes 1, 0 and the object is
    // deleted.
    browser->AddRef();
    const HRESULT hr = browser->QueryInterface(iid, object);
    browser->Release();
    return hr;
}
