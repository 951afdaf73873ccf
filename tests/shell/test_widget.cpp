// A small widget library for the widget host tests. It keeps to the widget contract the
// way the picture widget does (ID from the host, a window timer with that ID, its own
// ticks only) and logs every call it receives, for the tests to compare with the
// calling order.
#include <string>
#include <vector>

#include "platform/toolkit/surface.h"
#include "platform/toolkit/win_api.h"
#include "platform/widget_host/ui_widget.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::vector<std::string> g_log;
bool g_failNextCreate = false;
int g_across = 2, g_down = 1;  // what GetGridSize reports

void Log(std::string line) { g_log.push_back(std::move(line)); }

class CTestWidget : public UiWidget {
public:
    CTestWidget() {
        EnablePressedHoldSupport(true);
        SetPressedHoldTime(500);
        Log("construct");
    }
    ~CTestWidget() override { Log("destroy"); }

    void PaintWin(HDC hdc, RECT* rect) override {
        Log("paint " + std::to_string(rect->left) + "," + std::to_string(rect->top) + "," +
            std::to_string(rect->right) + "," + std::to_string(rect->bottom));
        hdc->FillRect(*rect, 0xFF2040C0);
    }
    int OnLButtonDblClk(UINT flags, int x, int y) override {
        Log("doubletap " + std::to_string(x) + "," + std::to_string(y));
        return UiWidget::OnLButtonDblClk(flags, x, y);
    }
    int OnTimer(UINT_PTR id) override {
        Log(id == GetID() ? "tick" : "other timer " + std::to_string(id));
        return 0;
    }
    void OnPressedHold() override { Log("hold"); }
    void SetPos(int x, int y, int w, int h, UINT flags) override {
        Log("setpos " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) +
            "," + std::to_string(h) + "," + std::to_string(flags));
        UiWidget::SetPos(x, y, w, h, flags);
    }
    void GetGridSize(int* across, int* down) override {
        Log("gridsize");
        *across = g_across;
        *down = g_down;
    }
    int StartWidget() override {
        DWORD id = SW_GetFreeID();
        if (!id) {
            Log("start without id");
            return 0;
        }
        SetID(id);
        HWND host = GetParentWnd();
        SetTimer(host, id, 1000, nullptr);
        Log(std::string("start ") + (host ? "hosted" : "unhosted"));
        return 1;
    }
    void EndWidget() override {
        HWND host = GetParentWnd();
        KillTimer(host, GetID());
        SW_ReleaseID(GetID());
        Log(std::string("end ") + (host ? "hosted" : "unhosted"));
    }
};

}  // namespace

EXPORT UiWidget* CreateWidgetInstance() {
    if (g_failNextCreate) {
        g_failNextCreate = false;
        return nullptr;
    }
    return new CTestWidget;
}

EXPORT std::vector<std::string>* TestWidgetLog() { return &g_log; }
EXPORT void TestWidgetFailNextCreate() { g_failNextCreate = true; }
// What every widget of the library reports as its grid size from now on (at first 2 x 1).
EXPORT void TestWidgetSetGridSize(int across, int down) {
    g_across = across;
    g_down = down;
}
