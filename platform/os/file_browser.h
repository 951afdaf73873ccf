// The platform's file browser, a COM component for choosing files.
//
// Created in-process by CLSID_FileBrowser with IID_IFileBrowser; the dialog interface is
// obtained from it with QueryInterface. Methods keep their places in the method tables
// (QueryInterface is place 1); the Reserved ones fill places the system does not use and
// do nothing.
#pragma once

#include "platform/os/com.h"
#include "platform/types.h"

constexpr CLSID CLSID_FileBrowser = {
    0x8A868F9F, 0xFA9F, 0x441D, {0x8C, 0xB5, 0x79, 0x05, 0xA7, 0x41, 0xE1, 0xF2}};
constexpr IID IID_IFileBrowser = {
    0x18E80BB0, 0x48C7, 0x4755, {0x99, 0xE5, 0x9F, 0xEF, 0xDA, 0x27, 0xC1, 0xD8}};
constexpr IID IID_IFileBrowserDialog = {
    0xB0143E61, 0x0AC0, 0x4A3E, {0x88, 0x3E, 0xB6, 0x87, 0x72, 0x7D, 0x71, 0xFF}};

// Option 1 lets the user choose several files at once.
constexpr int FILE_BROWSER_MULTISELECT = 1;

struct IFileBrowser : IUnknown {
    virtual HRESULT Reserved4() = 0;
    virtual HRESULT Reserved5() = 0;
    // Place 6: the window that owns the browser's window.
    virtual HRESULT SetOwnerWindow(HWND owner) = 0;
    virtual HRESULT Reserved7() = 0;
    // Place 8: the folder the browser lists (with its subfolders), a device path.
    virtual HRESULT SetStartFolder(LPCWSTR folder) = 0;
#ifdef _WIN32
    template <platform_port::Utf16Unit C>
    HRESULT SetStartFolder(const C* folder) {
        return SetStartFolder(PlatformText(folder));
    }
#endif
    virtual HRESULT Reserved9() = 0;
    virtual HRESULT Reserved10() = 0;
    virtual HRESULT Reserved11() = 0;
    virtual HRESULT Reserved12() = 0;
    virtual HRESULT Reserved13() = 0;
    // Place 14: FILE_BROWSER_MULTISELECT or 0.
    virtual HRESULT SetOption(int option) = 0;
    virtual HRESULT Reserved15() = 0;
    virtual HRESULT Reserved16() = 0;
    virtual HRESULT Reserved17() = 0;
    virtual HRESULT Reserved18() = 0;
    virtual HRESULT Reserved19() = 0;
    virtual HRESULT Reserved20() = 0;
    // Place 21: the number of files chosen at the last show (0 before any).
    virtual int32_t GetSelectedCount() = 0;
    // Place 22: the full device path of chosen file `index`, zero-terminated; owned by the
    // browser and valid until the next call on it. Null for an index out of range.
    virtual LPCWSTR GetSelectedFile(int32_t index) = 0;

protected:
    ~IFileBrowser() = default;
};

struct IFileBrowserDialog : IUnknown {
    // Place 4: shows the browser modally; returns when the user is done. Non-zero when
    // the user confirmed a choice of at least one file, 0 otherwise.
    virtual int Show() = 0;

protected:
    ~IFileBrowserDialog() = default;
};
