// CPictureWidget: the picture-frame widget. It shows one picture of the settings' list at a
// time, fitted into its tile over the background (and the frame, when a border is set),
// changes picture on its timer and on a double-tap, starts the settings program from its
// top-left corner and dials the picture's phone number on a pressed hold.
//
// Hosts drive it through UiWidget's virtual operations, in the order: GetGridSize, SetPos,
// StartWidget, then PaintWin / OnTimer / OnLButtonDblClk / OnPressedHold, EndWidget, delete.
// Every call comes on the host's user-interface thread.
#pragma once

#include <string>

#include "platform/toolkit/imaging_helper.h"
#include "platform/types.h"
#include "platform/widget_host/ui_widget.h"
#include "widget/picture_fit.h"
#include "widget/shuffle_order.h"

class CPictureWidget : public UiWidget {
public:
    CPictureWidget();
    // Frees the images only: hosts call EndWidget first (timer, ID).
    ~CPictureWidget() override;

    // Copies the canvas into the tile rectangle less a 10-pixel margin. prcWin is left as is.
    void PaintWin(HDC hdcDst, RECT* prcWin) override;
    // A double-tap in the top-left 100 x 100 pixels runs the settings program, waits for it
    // and restarts the widget with the settings it saved (the tile keeps its size; the host
    // may follow GetGridSize); elsewhere it shows the next picture (ending a fade under way)
    // and restarts the period. Returns UiWin::OnLButtonDblClk's result.
    int OnLButtonDblClk(UINT fwKeys, int xPos, int yPos) override;
    // Ticks of the widget's own timer change the picture unless the shell is locked; those
    // of its fade's timer paint the fade's next frame. Always 0.
    int OnTimer(UINT_PTR nIDEvent) override;
    // Dials the phone number of the picture on show.
    void OnPressedHold() override;
    // The tile size in cells. Started: the counts its latest StartWidget reloaded (no file
    // is read). Created or ended: the settings file is read anew, so a host placing it
    // gets the counts just saved.
    void GetGridSize(int* pCellsAcross, int* pCellsDown) override;
    // Takes an ID, rereads the settings, sizes the picture area (the tile is the host's),
    // arms the timer and shows a picture from a random start position. 1 when started;
    // 0 (nothing changed) when the host has no free ID.
    int StartWidget() override;
    // Stops the timers and gives the IDs back (GetID is 0 afterwards), ending a fade under
    // way; the canvas keeps the last picture.
    void EndWidget() override;

    // Advances to the next picture (the list's next, or the shuffled round's) and composes
    // it on the canvas, fitted or filling its area, unless the switch gate holds the
    // picture. Does not repaint. True when the canvas was composed anew.
    bool ShowNextPicture();

    // The switch gate's 32-bit state; -1 when the device is missing, cannot be opened or
    // does not answer.
    static int QuerySwitchGate();
    // An open handle to the switch gate, or INVALID_HANDLE_VALUE. The caller closes it.
    static HANDLE OpenSwitchGateDevice();
    // True when the shell reports the phone locked.
    static bool IsShellLocked();
    // Sends the dial command for number to the modem port. An empty number (or one holding
    // only separators) shows a message when reportEmpty is set; a number that is not a
    // valid dial string is refused with a message and the port is not touched. The port
    // gets the widget's own time-outs (the reply read returns at once after the 200 ms
    // wait, the write is bounded at 500 ms); a port that refuses them is reported as one
    // that cannot be opened, and nothing is sent.
    static void DialNumber(std::u16string number, bool reportEmpty);

private:
    friend class CPictureWidgetProbe;  // white-box checks of the canvas and the fields

    void ArmTimer();
    void StopTimer();
    // The change of a tick or a double-tap: a fade under way ends, the next picture shows,
    // faded in when the settings ask for a fade, and the widget repaints.
    void ChangePicture();
    void AdvanceIndex(size_t count);
    // Draws the photo where its placement puts it, cut at the placement's clip.
    void DrawPhoto(HDC canvas, const PicturePlacement& place);

    // The fade: the picture area as it was is kept in m_fadeFrom, the new one is composed
    // on the canvas, and each paint lays the canvas over the old picture with GDI's
    // AlphaBlend at the share of the fade's length gone by. Its frames come from a timer
    // of its own ID (a second one from the host, so the period's timer runs on untouched),
    // armed only while a fade runs.
    bool KeepCanvasForFade();
    void BeginFade(DWORD length);
    void FadeFrame();
    void EndFade();      // the new picture shows alone; the ID and m_fadeFrom stay
    void ReleaseFade();  // EndFade, and the ID and m_fadeFrom given up
    BYTE FadeAlpha() const;

    ImagingHelper m_canvas;
    ImagingHelper m_frame;
    ImagingHelper m_photo;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_index = 0;
    // The cell counts of the latest start; 0 while not started (created, or ended).
    int32_t m_startedAcross = 0;
    int32_t m_startedDown = 0;
    // The window the timer was armed on: hosts take the widget off their window before
    // EndWidget, when GetParentWnd no longer names it.
    HWND m_timerWnd = nullptr;

    // Shuffling: the round under way; whether a picture has shown since the start (the
    // first round need not avoid one) and whether the last change shuffled.
    ShuffleOrder m_order;
    bool m_shownSinceStart = false;
    bool m_shuffling = false;

    // A filled photo under a border is drawn on this copy of the area, then cut out.
    ImagingHelper m_cut;

    ImagingHelper m_fadeFrom;  // the picture area when the fade began (a copy of the canvas)
    DWORD m_fadeId = 0;        // the fade timer's ID; 0 until the first fade
    HWND m_fadeWnd = nullptr;  // where its timer runs
    DWORD m_fadeStart = 0;     // tick count at its start
    DWORD m_fadeLength = 0;    // ms; 0 while no fade runs
};
