#include "emulator/shell/file_browser/file_browser_wnd.h"

#include "platform/toolkit/imaging_helper.h"

namespace emu {

namespace {

constexpr int kCaptionHeight = 42;
constexpr int kToolbarHeight = 65;
constexpr int kRowHeight = 90;
constexpr int kThumb = 80;
constexpr LPCWSTR kMarkOn = u"● ";
constexpr LPCWSTR kMarkOff = u"○ ";

std::u16string NameOf(const std::u16string& path) {
    const size_t slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string NumberText(size_t n) {
    std::u16string s;
    do {
        s.insert(s.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    } while (n);
    return s;
}

}  // namespace

FileBrowserWnd::FileBrowserWnd(std::vector<std::u16string> files, std::u16string folder,
                               bool multiSelect)
    : m_files(std::move(files)),
      m_selected(m_files.size(), false),
      m_folder(std::move(folder)),
      m_multiSelect(multiSelect) {}

FileBrowserWnd::~FileBrowserWnd() {
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        ListItemEx* row = m_list.GetItem(i);
        if (row) {
            delete row->m_pImage;
            row->m_pImage = nullptr;
        }
    }
}

LPCWSTR FileBrowserWnd::GetMzClassName() {
    return u"FileBrowserWnd";
}

BOOL FileBrowserWnd::OnInitDialog() {
    if (!CMzWndEx::OnInitDialog()) return 0;
    const int w = GetWidth();
    const int h = GetHeight();

    m_caption.SetID(FILEBROWSER_ID_CAPTION);
    m_caption.SetPos(0, 0, w, kCaptionHeight, 0);
    AddUiWin(&m_caption);

    m_list.SetID(FILEBROWSER_ID_LIST);
    m_list.SetPos(0, kCaptionHeight, w, h - kCaptionHeight - kToolbarHeight, 0);
    m_list.EnableInsideScroll(true);
    m_list.EnableUltraGridlines(true);
    m_list.SetItemHeight(kRowHeight);
    m_list.EnableNotifyMessage(true);
    ItemAttribute attr = m_list.GetListItemAttribute();
    attr.imageWidth = kThumb;
    attr.imageHeight = kThumb;
    attr.imageX = 5;
    attr.imageY = 5;
    attr.textLeft = kThumb + 15;
    attr.textFirstY += 10;
    attr.textSecondY += 10;
    m_list.SetItemAttribute(attr);
    m_list.SetSelectedItemAttribute(attr);
    m_list.SetDeletingItemAttribute(attr);
    for (size_t i = 0; i < m_files.size(); ++i) {
        ListItemEx* row = new ListItemEx;
        std::u16string second = m_files[i];
        if (second.size() > m_folder.size() && second.compare(0, m_folder.size(), m_folder) == 0)
            second = second.substr(m_folder.size() + (second[m_folder.size()] == u'\\' ? 1 : 0));
        const size_t slash = second.rfind(u'\\');
        second = slash == std::u16string::npos ? std::u16string() : second.substr(0, slash);
        row->m_textSecond = second.c_str();
        // Kept even when the load fails: a helper that holds nothing is a picture that
        // cannot be shown, which the list marks as such.
        row->m_pImage = new ImagingHelper;
        row->m_pImage->LoadImageW(m_files[i].c_str(), true, true, true);
        m_list.AddItem(row);
        UpdateRow(static_cast<int>(i));
    }
    AddUiWin(&m_list);

    m_toolbar.SetID(FILEBROWSER_ID_TOOLBAR);
    m_toolbar.SetPos(0, h - kToolbarHeight, w, kToolbarHeight, 0);
    m_toolbar.SetButton(0, true, true, u"取消");
    m_toolbar.SetButton(2, false, true, u"确定");
    AddUiWin(&m_toolbar);
    UpdateCaption();
    return 1;
}

void FileBrowserWnd::UpdateRow(int index) {
    ListItemEx* row = m_list.GetItem(index);
    if (!row) return;
    std::u16string first = m_selected[index] ? kMarkOn : kMarkOff;
    first += NameOf(m_files[index]);
    row->m_textFirst = first.c_str();
}

void FileBrowserWnd::UpdateCaption() {
    size_t count = 0;
    for (bool s : m_selected) count += s ? 1 : 0;
    std::u16string text = m_folder;
    if (m_files.empty())
        text += u"：没有图片";
    else
        text += u"：已选 " + NumberText(count) + u" / " + NumberText(m_files.size());
    m_caption.SetText(text.c_str());
    m_caption.Invalidate();
    m_toolbar.EnableButton(2, count > 0);
    m_toolbar.Invalidate();
}

void FileBrowserWnd::Toggle(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_files.size()) return;
    const bool on = !m_selected[index];
    if (!m_multiSelect && on) {
        for (size_t i = 0; i < m_selected.size(); ++i) {
            if (m_selected[i]) {
                m_selected[i] = false;
                UpdateRow(static_cast<int>(i));
            }
        }
    }
    m_selected[index] = on;
    UpdateRow(index);
    m_list.Invalidate();
    UpdateCaption();
    m_list.Update();
    m_caption.Update();
    m_toolbar.Update();
}

LRESULT FileBrowserWnd::MzDefWndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MZ_WM_LIST_POINTER && LOWORD(wParam) == FILEBROWSER_ID_LIST &&
        !m_list.IsMouseDownAtScrolling() && !m_list.IsMouseMoved()) {
        Toggle(m_list.CalcIndexOfPos(LOWORD(static_cast<uintptr_t>(lParam)),
                                     HIWORD(static_cast<uintptr_t>(lParam))));
    }
    return CMzWndEx::MzDefWndProc(message, wParam, lParam);
}

void FileBrowserWnd::OnControlCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) != FILEBROWSER_ID_TOOLBAR) return;
    if (lParam == 0) {
        m_chosen.clear();
        EndModal(2);
    } else if (lParam == 2) {
        m_chosen.clear();
        for (size_t i = 0; i < m_files.size(); ++i)
            if (m_selected[i]) m_chosen.push_back(m_files[i]);
        if (!m_chosen.empty()) EndModal(1);
    }
}

}  // namespace emu
