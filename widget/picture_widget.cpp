#include "widget/picture_widget.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/os/device.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/gdi.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "platform/os/serial.h"
#include "platform/os/sync.h"
#include "platform/os/time.h"
#include "platform/toolkit/mz_blt.h"
#include "platform/toolkit/mz_functions.h"
#include "platform/toolkit/win_api.h"
#include "store/home_cell.h"
#include "widget/dial_command.h"
#include "widget/picture_fit.h"
#include "widget/widget_settings.h"

namespace {

constexpr int kMargin = 10;
constexpr int kCornerSize = 100;
constexpr int kHoldTimeMs = 500;
constexpr DWORD kModemWaitMs = 200;
constexpr DWORD kModemWriteBoundMs = 500;
constexpr DWORD kReplySize = 512;
constexpr DWORD kSwitchGateIoctl = 0x220198;
// About 28 frames a second while a fade runs.
constexpr UINT kFadeFrameMs = 35;

constexpr char16_t kBackgroundPath[] = u"\\widgets\\photo\\bg.png";
constexpr char16_t kFramePath[] = u"\\widgets\\photo\\frame.png";
constexpr char16_t kConfigProgramPath[] = u"\\widgets\\photo\\config.exe";
constexpr char16_t kModemPort[] = u"COM9:";

// {E2BDC372-598F-4619-BC50-54B3F7848D35}
constexpr GUID kSwitchGateClass = {
    0xE2BDC372, 0x598F, 0x4619, {0xBC, 0x50, 0x54, 0xB3, 0xF7, 0x84, 0x8D, 0x35}};

// The timer interval in milliseconds; the period is taken from the file without limits,
// so the product is held to what a 32-bit signed interval can say.
UINT PeriodMs(int32_t seconds) {
    const int64_t ms = int64_t{seconds} * 1000;
    return ms > INT32_MAX ? static_cast<UINT>(INT32_MAX) : static_cast<UINT>(ms);
}

void ShowMessage(const char16_t* text) { MzMessageBoxEx(nullptr, text, u"", 0, 0); }

size_t PictureCount() { return g_widgetConfig.picturePaths.size(); }
LPCWSTR PicturePath(uint32_t i) { return g_widgetConfig.picturePaths[i].C_Str(); }
size_t PhoneCount() { return g_widgetConfig.phoneNumbers.size(); }
const char16_t* PhoneNumber(uint32_t i) {
    return SystemText(g_widgetConfig.phoneNumbers[i].C_Str());
}

}  // namespace

CPictureWidget::CPictureWidget() {
    EnablePressedHoldSupport(true);
    SetPressedHoldTime(kHoldTimeMs);
}

CPictureWidget::~CPictureWidget() = default;

void CPictureWidget::GetGridSize(int* pCellsAcross, int* pCellsDown) {
    int across = m_startedAcross;
    int down = m_startedDown;
    if (across == 0) {
        // Not started: a host about to place it asks, and the library's settings may be
        // those of an earlier load (a second preview after the cells were saved anew).
        g_widgetConfig.Reload();
        across = g_widgetConfig.cellsAcross;
        down = g_widgetConfig.cellsDown;
    }
    if (pCellsAcross) *pCellsAcross = across;
    if (pCellsDown) *pCellsDown = down;
}

int CPictureWidget::StartWidget() {
    const DWORD id = SW_GetFreeID();
    if (id == 0) return 0;
    SetID(id);
    g_widgetConfig.Reload();

    m_startedAcross = g_widgetConfig.cellsAcross;
    m_startedDown = g_widgetConfig.cellsDown;
    m_width = m_startedAcross * kCellWidth - 2 * kMargin;
    m_height = m_startedDown * kCellHeight - 2 * kMargin;
    // The tile stays as the host placed it: its size is the host's to change.
    if (g_widgetConfig.borderWidth != 0) m_frame.LoadImageW(kFramePath, true, true, true);

    const size_t count = PictureCount();
    if (count > 1 && g_widgetConfig.switchPeriod > 0) ArmTimer();

    std::srand(GetTickCount());
    const unsigned r = static_cast<unsigned>(std::rand());
    m_index = count ? static_cast<uint32_t>(r % count) : 0;
    // A shuffled start draws its first round from the same seeded generator.
    m_order.Clear();
    m_shownSinceStart = false;

    ShowNextPicture();
    return 1;
}

void CPictureWidget::EndWidget() {
    StopTimer();
    ReleaseFade();
    m_startedAcross = m_startedDown = 0;
    // Forget the ID once given back: a widget whose restart found no free ID, ended again by
    // its host, must not release an ID that another widget holds by then.
    const DWORD id = GetID();
    if (id == 0) return;
    SW_ReleaseID(id);
    SetID(0);
}

bool CPictureWidget::ShowNextPicture() {
    if (QuerySwitchGate() == 0) return false;
    const size_t count = PictureCount();
    if (count == 0) return false;
    AdvanceIndex(count);

    if (!m_canvas.LoadImageW(kBackgroundPath, true, true, true)) return false;
    // From here on the canvas is new, if only the bare background.
    if (!m_photo.LoadImageW(PicturePath(m_index), true, true, true)) return true;
    const int w = m_photo.GetImageWidth();
    const int h = m_photo.GetImageHeight();
    if (w <= 0 || h <= 0) return true;

    PicturePlacement place;
    if (!PlacePicture(m_width, m_height, w, h, g_widgetConfig.borderWidth,
                      g_widgetConfig.fillTile != 0, &place))
        return true;
    HDC canvas = m_canvas.GetDC();
    if (!canvas) return false;
    if (place.hasFrame) m_frame.Draw(canvas, &place.frame, true, false);
    // A border wider than the fitted rectangle leaves the frame alone on show.
    if (place.hasPhoto) DrawPhoto(canvas, place);
    return true;
}

void CPictureWidget::AdvanceIndex(size_t count) {
    if (g_widgetConfig.shuffle != 0) {
        // Turned on since the last change (another widget's reload): a fresh round.
        if (!m_shuffling) m_order.Clear();
        m_shuffling = true;
        m_index = m_order.Next(static_cast<uint32_t>(count), m_shownSinceStart ? &m_index : nullptr);
    } else {
        m_shuffling = false;
        ++m_index;
        if (m_index >= count) m_index = 0;
    }
    m_shownSinceStart = true;
}

void CPictureWidget::DrawPhoto(HDC canvas, const PicturePlacement& place) {
    const RECT& photo = place.photo;
    const RECT& clip = place.clip;
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    // Fitted, or filling the whole area: what runs past the area never shows (painting
    // takes the area only), and the toolkit scales only the part on the canvas.
    if (same(photo, clip) || same(clip, {0, 0, m_width, m_height})) {
        RECT at = photo;
        m_photo.Draw(canvas, &at, true, true);
        return;
    }
    // Filling inside a border: drawn over a copy of the inner area (background and frame),
    // which then replaces it, so the band keeps the frame.
    if (!m_cut.LoadImageW(kBackgroundPath, true, true, true)) return;
    HDC cut = m_cut.GetDC();
    const RECT origin = {0, 0, clip.right - clip.left, clip.bottom - clip.top};
    RECT shifted = {photo.left - clip.left, photo.top - clip.top, photo.right - clip.left,
                    photo.bottom - clip.top};
    if (cut && MzBlt(cut, &origin, canvas, &clip, kMzBltCopy, 0, 0, 0, 0, kMzBltFromSourceRect) &&
        m_photo.Draw(cut, &shifted, true, true))
        MzBlt(canvas, &clip, cut, &origin, kMzBltCopy, 0, 0, 0, 0, kMzBltFromSourceRect);
    m_cut.UnloadImage();
}

void CPictureWidget::PaintWin(HDC hdcDst, RECT* prcWin) {
    if (!hdcDst || !prcWin) return;
    HDC canvas = m_canvas.GetDC();
    if (!canvas) return;  // nothing composed yet
    RECT shrunk = *prcWin;
    shrunk.left += kMargin;
    shrunk.top += kMargin;
    shrunk.right -= kMargin;
    shrunk.bottom -= kMargin;
    HDC from = m_fadeLength ? m_fadeFrom.GetDC() : nullptr;
    if (!from) {
        MzBlt(hdcDst, &shrunk, canvas, &shrunk, kMzBltCopy, 0, 0, 0, 0, kMzBltAnchored);
        return;
    }
    // A frame of the fade: the old picture, and the new one laid over it at the share of
    // the fade gone by now.
    MzBlt(hdcDst, &shrunk, from, &shrunk, kMzBltCopy, 0, 0, 0, 0, kMzBltAnchored);
    const int w = std::min<int>(shrunk.right - shrunk.left, m_canvas.GetImageWidth());
    const int h = std::min<int>(shrunk.bottom - shrunk.top, m_canvas.GetImageHeight());
    if (w <= 0 || h <= 0) return;
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, FadeAlpha(), 0};
    AlphaBlend(hdcDst, shrunk.left, shrunk.top, w, h, canvas, 0, 0, w, h, blend);
}

int CPictureWidget::OnTimer(UINT_PTR nIDEvent) {
    // A fade's frame: not held by the lock, since the change it shows has happened.
    if (m_fadeId != 0 && nIDEvent == m_fadeId) {
        FadeFrame();
        return 0;
    }
    if (IsShellLocked()) return 0;
    if (nIDEvent != GetID()) return 0;
    ChangePicture();
    // Another widget's reload may have turned automatic changes off.
    if (g_widgetConfig.switchPeriod == 0) StopTimer();
    return 0;
}

void CPictureWidget::ChangePicture() {
    // The picture a fade under way goes to is the one the next change starts from.
    EndFade();
    const DWORD length = static_cast<DWORD>(g_widgetConfig.fadeMs > 0 ? g_widgetConfig.fadeMs : 0);
    const bool kept = length > 0 && KeepCanvasForFade();
    if (ShowNextPicture() && kept && m_canvas.GetDC()) BeginFade(length);
    Invalidate(nullptr);
    Update();
}

bool CPictureWidget::KeepCanvasForFade() {
    HDC canvas = m_canvas.GetDC();
    if (!canvas || !GetParentWnd()) return false;  // nothing shown yet, or no host to time it
    if (m_fadeId == 0 && (m_fadeId = SW_GetFreeID()) == 0) return false;
    // The copy lives on a surface of the background's size, loaded once.
    if (m_fadeFrom.GetImageWidth() <= 0 && !m_fadeFrom.LoadImageW(kBackgroundPath, true, true, true))
        return false;
    HDC from = m_fadeFrom.GetDC();
    const RECT area = {0, 0, m_width, m_height};
    return from && MzBlt(from, &area, canvas, &area, kMzBltCopy, 0, 0, 0, 0, kMzBltAnchored);
}

void CPictureWidget::BeginFade(DWORD length) {
    HWND host = GetParentWnd();
    if (!host || !SetTimer(host, m_fadeId, kFadeFrameMs, nullptr)) return;
    m_fadeWnd = host;
    m_fadeStart = GetTickCount();
    m_fadeLength = length;
}

void CPictureWidget::FadeFrame() {
    if (m_fadeLength && GetTickCount() - m_fadeStart >= m_fadeLength) EndFade();
    Invalidate(nullptr);
    Update();
}

void CPictureWidget::EndFade() {
    if (m_fadeWnd) KillTimer(m_fadeWnd, m_fadeId);
    m_fadeWnd = nullptr;
    m_fadeLength = 0;
}

void CPictureWidget::ReleaseFade() {
    EndFade();
    if (m_fadeId) SW_ReleaseID(m_fadeId);
    m_fadeId = 0;
    m_fadeFrom.UnloadImage();
}

BYTE CPictureWidget::FadeAlpha() const {
    const DWORD elapsed = GetTickCount() - m_fadeStart;
    if (!m_fadeLength || elapsed >= m_fadeLength) return 255;
    return static_cast<BYTE>(uint64_t{elapsed} * 255 / m_fadeLength);
}

int CPictureWidget::OnLButtonDblClk(UINT fwKeys, int xPos, int yPos) {
    if (xPos >= kCornerSize || yPos >= kCornerSize) {
        ChangePicture();
        if (g_widgetConfig.switchPeriod > 0) {
            // The next automatic change comes a full period after this one.
            StopTimer();
            ArmTimer();
        }
    } else {
        PROCESS_INFORMATION pi = {};
        if (!CreateProcessW(kConfigProgramPath, nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, nullptr, &pi)) {
            ShowMessage(u"找不到配置程序");
        } else {
            WaitForSingleObject(pi.hProcess, INFINITE);
            if (pi.hThread) CloseHandle(pi.hThread);
            if (pi.hProcess) CloseHandle(pi.hProcess);
            EndWidget();
            g_widgetConfig.Reload();
            StartWidget();
            // Show the restarted widget's picture at once; a host that asks GetGridSize
            // after this call learns the new counts.
            Invalidate(nullptr);
            Update();
        }
    }
    return UiWin::OnLButtonDblClk(fwKeys, xPos, yPos);
}

void CPictureWidget::OnPressedHold() {
    std::u16string number;
    if (m_index < PhoneCount()) number = PhoneNumber(m_index);
    DialNumber(number, true);
}

void CPictureWidget::DialNumber(std::u16string number, bool reportEmpty) {
    std::string command;
    const int made = MakeDialCommand(number, &command);
    if (made < 0) {
        if (reportEmpty) ShowMessage(u"关联电话为空");
        return;
    }
    if (made == 0) {
        ShowMessage(u"电话号码无效");
        return;
    }
    HANDLE port = CreateFileW(kModemPort, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (port == INVALID_HANDLE_VALUE || port == nullptr) {
        ShowMessage(u"无法打开电话端口");
        return;
    }
    // The driver's own defaults may block a read until all 512 bytes came: the reply read
    // takes what arrived during the wait and returns at once, and the write is bounded,
    // so a silent or stuck modem cannot hold the home screen.
    COMMTIMEOUTS timeouts = {MAXDWORD, 0, 0, 0, kModemWriteBoundMs};
    if (!SetCommTimeouts(port, &timeouts)) {
        CloseHandle(port);
        ShowMessage(u"无法打开电话端口");
        return;
    }
    DWORD written = 0;
    WriteFile(port, command.data(), static_cast<DWORD>(command.size()), &written, nullptr);
    Sleep(kModemWaitMs);
    // The reply is not looked at.
    char reply[kReplySize] = {};
    DWORD got = 0;
    ReadFile(port, reply, kReplySize, &got, nullptr);
    CloseHandle(port);
}

bool CPictureWidget::IsShellLocked() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System\\State\\MiniOneShell", 0, KEY_READ, &key) !=
            ERROR_SUCCESS ||
        !key)
        return false;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LONG rc = RegQueryValueExW(key, u"IsLockState", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && value != 0;
}

HANDLE CPictureWidget::OpenSwitchGateDevice() {
    DEVMGR_DEVICE_INFORMATION info;
    std::memset(&info, 0, sizeof(info));
    info.dwSize = sizeof(info);
    HANDLE search = FindFirstDevice(DeviceSearchByGuid, &kSwitchGateClass, &info);
    if (search == INVALID_HANDLE_VALUE || search == nullptr) return INVALID_HANDLE_VALUE;
    info.szBusName[MAX_PATH - 1] = 0;
    HANDLE device =
        CreateFileW(info.szBusName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FindClose(search);
    return device == nullptr ? INVALID_HANDLE_VALUE : device;
}

int CPictureWidget::QuerySwitchGate() {
    HANDLE device = OpenSwitchGateDevice();
    if (device == INVALID_HANDLE_VALUE) return -1;
    DWORD state = 0;
    DWORD returned = 0;
    const BOOL ok =
        DeviceIoControl(device, kSwitchGateIoctl, nullptr, 0, &state, sizeof(state), &returned, nullptr);
    CloseHandle(device);
    return ok ? static_cast<int>(state) : -1;
}

void CPictureWidget::ArmTimer() {
    HWND host = GetParentWnd();
    if (!host) return;
    if (m_timerWnd && m_timerWnd != host) KillTimer(m_timerWnd, GetID());
    if (SetTimer(host, GetID(), PeriodMs(g_widgetConfig.switchPeriod), nullptr)) m_timerWnd = host;
}

void CPictureWidget::StopTimer() {
    HWND host = m_timerWnd ? m_timerWnd : GetParentWnd();
    if (host) KillTimer(host, GetID());
    m_timerWnd = nullptr;
}
