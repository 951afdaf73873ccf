#include "platform/toolkit/mz_functions.h"

#include "emulator/toolkit/controls/message_box_wnd.h"
#include "emulator/toolkit/controls/soft_keypad.h"

int MzMessageBoxEx(HWND owner, LPCWSTR text, LPCWSTR title, UINT, int) {
    emu::MessageBoxWnd box(text ? text : u"", title ? title : u"");
    if (!box.Open(owner)) return 0;
    box.DoModal(1);
    box.DestroyWindow();
    return 1;
}

RECT MzGetWorkArea() { return {0, MZ_STATUS_BAR_HEIGHT, 480, 720}; }

BOOL MzCloseSip() {
    emu::SoftKeypad::Instance().Close();
    return TRUE;
}
