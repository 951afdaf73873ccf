// White-box access to a CPictureWidget's fields and canvas for the widget tests.
#pragma once

#include "platform/toolkit/surface.h"
#include "widget/picture_widget.h"

class CPictureWidgetProbe {
public:
    static uint32_t Index(const CPictureWidget& w) { return w.m_index; }
    static int32_t Width(const CPictureWidget& w) { return w.m_width; }
    static int32_t Height(const CPictureWidget& w) { return w.m_height; }
    // The canvas's pixel (premultiplied ARGB), 0 when no canvas is held.
    static uint32_t CanvasPixel(CPictureWidget& w, int x, int y) {
        HDC dc = w.m_canvas.GetDC();
        return dc ? dc->Pixel(x, y) : 0;
    }
    // The canvas itself, null when none is held; valid until the widget draws anew.
    static const Surface* Canvas(CPictureWidget& w) { return w.m_canvas.GetDC(); }
    static bool HasCanvas(CPictureWidget& w) { return w.m_canvas.GetDC() != nullptr; }
    static bool HasFrame(CPictureWidget& w) { return w.m_frame.GetImageWidth() > 0; }
    static bool HasPhoto(CPictureWidget& w) { return w.m_photo.GetImageWidth() > 0; }
    // The fade's timer ID (0 until the first fade) and whether a fade runs.
    static DWORD FadeId(const CPictureWidget& w) { return w.m_fadeId; }
    static bool Fading(const CPictureWidget& w) { return w.m_fadeLength != 0; }
};
