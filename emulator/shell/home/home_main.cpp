// lumenframe-home: the phone's home screen, an app of the emulated phone. The phone
// (lumenframe-phone) starts it with the device root set; it draws on the phone's screen
// through the screen server.
#include "emulator/shell/home/home_wnd.h"
#include "platform/toolkit/mz_app.h"
#include "platform/toolkit/mz_functions.h"

namespace {

class CHomeApp : public CMzApp {
public:
    BOOL Init() override {
        RECT wa = MzGetWorkArea();
        if (!m_home.Create(wa.left, wa.top, wa.right - wa.left, wa.bottom - wa.top)) return FALSE;
        m_home.Show(true, false);
        return TRUE;
    }

private:
    CHomeWnd m_home;
};

CHomeApp g_homeApp;

}  // namespace

int main() { return WinMain(nullptr, nullptr, nullptr, 1); }
