#include "config/photo_import.h"

#include "platform/os/com.h"
#include "platform/os/file_browser.h"
#include "platform/toolkit/imaging_helper.h"
#include "platform/toolkit/mz_functions.h"
#include "platform/toolkit/mz_string.h"

ListItemEx* MakePictureRow(LPCWSTR path, LPCWSTR phone) {
    ListItemEx* row = new ListItemEx;
    row->m_textFirst = phone;
    row->m_textSecond = path;
    ImagingHelper* thumbnail = new ImagingHelper;
    if (thumbnail->LoadImageW(row->m_textSecond, true, true, true))
        row->m_pImage = thumbnail;
    else
        delete thumbnail;
    return row;
}

int ImportPictures(HWND owner, UiListEx& list) {
    int added = 0;
    // Pairs with the start-up's initialisation: this adds a reference, removed below.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IFileBrowser* browser = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FileBrowser, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IFileBrowser, reinterpret_cast<void**>(&browser));
    if (SUCCEEDED(hr) && browser) {
        IFileBrowserDialog* dialog = nullptr;
        hr = browser->QueryInterface(IID_IFileBrowserDialog, reinterpret_cast<void**>(&dialog));
        if (SUCCEEDED(hr) && dialog) {
            browser->SetOwnerWindow(owner);
            browser->SetStartFolder(u"\\Disk\\photo");
            browser->SetOption(FILE_BROWSER_MULTISELECT);
            if (dialog->Show()) {
                const int count = browser->GetSelectedCount();
                MzPopupProgress progress;
                progress.SetRange(0, static_cast<LONGLONG>(count) - 1);
                progress.SetCurrentValue(0);
                progress.SetNoteText(u"正在添加图片");
                progress.StartProgress(owner, 0, 0, 0);
                for (int i = 0; i < count; ++i) {
                    // The browser's text lives only until its next call: copy it now.
                    const CMzStringW path(browser->GetSelectedFile(i));
                    list.AddItem(MakePictureRow(path, PlatformText(u"")));
                    ++added;
                    progress.SetCurrentValue(i);
                    progress.SetTitleText(path);
                    progress.UpdateProgress(0);
                }
            }
            dialog->Release();
        }
        browser->Release();
    }
    CoUninitialize();
    return added;
}
