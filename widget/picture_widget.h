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

class CPictureWidget : public UiWidget {
public:
    CPictureWidget();
    // Frees the images only: hosts call EndWidget first (timer, ID).
    ~CPictureWidget() override;

    // Copies the canvas into the tile rectangle less a 10-pixel margin. prcWin is left as is.
    void PaintWin(HDC hdcDst, RECT* prcWin) override;
    // A double-tap in the top-left 100 x 100 pixels runs the settings program, waits for it
    // and restarts the widget with the settings it saved (the tile keeps its size; the host
    // may follow GetGridSize); elsewhere it shows the next picture and restarts the period.
    // Returns UiWin::OnLButtonDblClk's result.
    int OnLButtonDblClk(UINT fwKeys, int xPos, int yPos) override;
    // Ticks of the widget's own timer change the picture unless the shell is locked. Always 0.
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
    // Stops the timer and gives the ID back (GetID is 0 afterwards); the canvas keeps the
    // last picture.
    void EndWidget() override;

    // Advances to the next picture and composes it on the canvas, unless the switch gate
    // holds the picture. Does not repaint.
    void ShowNextPicture();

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
};
