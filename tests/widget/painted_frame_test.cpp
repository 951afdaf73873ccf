// The frame the phone paints for the widget (\widgets\photo\frame.png as a device gets
// it), round photos at tiles of every size: the band the border leaves round the photo
// shows wood, never a light middle of the frame.
#include "tests/widget/widget_fixture.h"

#include "emulator/gfx/png_writer.h"
#include "emulator/phone/setup/asset_painter.h"

namespace widgettest {
namespace {

bool Light(uint32_t argb) {
    const int r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
    return 299 * r + 587 * g + 114 * b > 200 * 1000;
}

TEST_F(WidgetFixture, ThePaintedFrameShowsWoodAllRoundThePhoto) {
    ASSERT_TRUE(emu::SaveSurfacePng(emu::AssetPainter::Frame(400, 480), Host("widgets/photo/frame.png").string()));
    ASSERT_TRUE(emu::SaveSurfacePng(emu::AssetPainter::Background(464, 552), Host("widgets/photo/bg.png").string()));
    const struct {
        int across, down, border, w, h;
    } cases[] = {
        {1, 1, 8, 640, 480},   // the 1 x 1 tile with a landscape photo: light lines above and below
        {1, 1, 8, 480, 640},   {1, 1, 20, 640, 480}, {4, 1, 8, 1200, 400},
        {2, 2, 8, 640, 480},   {3, 3, 30, 640, 480}, {4, 4, 8, 4000, 3000},
        {2, 4, 100, 640, 480},
    };
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.across) + "x" + std::to_string(c.down) + " border " +
                                  std::to_string(c.border) + " photo " + std::to_string(c.w) + "x" +
                                  std::to_string(c.h);
        Settings s;
        s.xGrid = c.across;
        s.yGrid = c.down;
        s.inflate = c.border;
        s.paths = {Picture("photo", c.w, c.h, kRed)};
        CPictureWidget* w = Start(s);
        const Surface* canvas = CPictureWidgetProbe::Canvas(*w);
        ASSERT_NE(canvas, nullptr) << label;
        // Where the frame and the photo go, as the widget places them.
        const int W = c.across * 116 - 20, H = c.down * 138 - 20;
        const bool wide = H * c.w > W * c.h;
        const int fw = wide ? W : H * c.w / c.h, fh = wide ? W * c.h / c.w : H;
        const RECT fitted = {(W - fw) / 2, (H - fh) / 2, (W + fw) / 2, (H + fh) / 2};
        const RECT photo = {fitted.left + c.border, fitted.top + c.border, fitted.right - c.border,
                            fitted.bottom - c.border};
        if (photo.left < photo.right && photo.top < photo.bottom) {
            EXPECT_TRUE(pixelcheck::RegionIs(*canvas, photo, kRed, label + " photo", {kTolerance}));
        }
        // The band round it, side by side: wood, shown here as it is; a light pixel is
        // expected black, so the failure's pictures show where the light ones are.
        const auto frameOnly = [&](int x0, int y0) {
            return [&, x0, y0](int x, int y) {
                const uint32_t p = emu::Unpremultiply(canvas->Pixel(x0 + x, y0 + y));
                return Light(p) ? 0xFF000000u : p;
            };
        };
        const int inTop = std::min(photo.top, fitted.bottom), inBottom = std::max(photo.bottom, inTop);
        const RECT bands[] = {
            {fitted.left, fitted.top, fitted.right, inTop},
            {fitted.left, inBottom, fitted.right, fitted.bottom},
            {fitted.left, inTop, std::min(photo.left, fitted.right), inBottom},
            {std::max(photo.right, fitted.left), inTop, fitted.right, inBottom},
        };
        for (const RECT& b : bands) {
            if (b.left < b.right && b.top < b.bottom) {
                EXPECT_TRUE(pixelcheck::RegionFollows(*canvas, b, frameOnly(b.left, b.top), label + " band"));
            }
        }
        for (auto& other : m_widgets) {
            m_host.RemoveUiWin(other.get());
            other->EndWidget();
        }
        m_widgets.clear();
    }
}

}  // namespace
}  // namespace widgettest
