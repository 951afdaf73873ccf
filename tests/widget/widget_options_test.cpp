// The widget's options, hosted on a test window: a picture that fills its area, a
// cross-fade at every change, and shuffled rounds.
#include "tests/widget/widget_fixture.h"

#include <set>

#include "emulator/shell/widget_host/widget_ids.h"
#include "platform/toolkit/mz_blt.h"

namespace widgettest {
namespace {

using Probe = CPictureWidgetProbe;
using OptionsTest = WidgetFixture;

constexpr uint32_t kLight = 0xFFE0E0E0;
// Three stripes: a thin picture's middle, all that shows of it, is the middle one's.
constexpr uint32_t kStripes[3] = {kRed, kGreen, kBlue};

bool Within(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Straight 0xAARRGGBB within `tolerance` per channel.
bool Close(uint32_t a, uint32_t b, int tolerance) {
    for (int s = 0; s < 32; s += 8) {
        const int d = static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF);
        if (d < -tolerance || d > tolerance) return false;
    }
    return true;
}

// A filled photo in three stripes (across a wide photo, down a tall one): inside `clip` each
// pixel shows the stripe its place in `photo` maps to (pixels within a source pixel of a
// stripe's edge are not judged, scaling blends them); around it the frame's band or the
// background.
void ExpectFilled(CPictureWidget* w, int photoW, int photoH, bool across, const RECT& photo,
                  const RECT& clip, bool frame, const std::string& label) {
    const Surface* canvas = Probe::Canvas(*w);
    ASSERT_NE(canvas, nullptr) << label;
    const int64_t length = across ? photo.right - photo.left : photo.bottom - photo.top;
    const int64_t source = across ? photoW : photoH;
    auto stripe = [&](int64_t d) {
        const int64_t at = ((d - (across ? photo.left : photo.top)) * source) / length;
        return static_cast<int>(std::clamp<int64_t>(at * 3 / source, 0, 2));
    };
    const int64_t near = std::max<int64_t>(2, length / source + 2);
    int judged = 0;
    for (int y = 0; y < Probe::Height(*w); ++y) {
        for (int x = 0; x < Probe::Width(*w); ++x) {
            uint32_t want;
            if (Within(clip, x, y)) {
                const int d = across ? x : y;
                const int s = stripe(d);
                if (stripe(d - near) != s || stripe(d + near) != s) continue;
                want = kStripes[s];
            } else {
                want = frame ? kFrame : kBackground;
            }
            const uint32_t got = emu::Unpremultiply(canvas->Pixel(x, y));
            ASSERT_TRUE(Close(got, want, kTolerance))
                << label << ": at " << x << "," << y << std::hex << " 0x" << got << " not 0x" << want;
            ++judged;
        }
    }
    EXPECT_GT(judged, Probe::Width(*w) * Probe::Height(*w) / 2) << label;
}

// Filling 2 x 2 cells (212 x 256): the photo covers the area (inside the border, whose band
// keeps the frame), centred, cut off at its edges; no background shows anywhere.
TEST_F(OptionsTest, FillCoversTheAreaCentredAndCut) {
    const struct {
        const char* name;
        int photoW, photoH, border;
        RECT photo, clip;
    } cases[] = {
        {"wide", 800, 600, 0, {-64, 0, 276, 256}, {0, 0, 212, 256}},
        {"wide, border", 800, 600, 10, {-51, 10, 263, 246}, {10, 10, 202, 246}},
        {"tall", 600, 800, 0, {0, -13, 212, 269}, {0, 0, 212, 256}},
        {"tall, border", 600, 800, 10, {10, 0, 202, 256}, {10, 10, 202, 246}},
        {"square", 300, 300, 0, {-22, 0, 234, 256}, {0, 0, 212, 256}},
        {"square, border", 300, 300, 4, {-18, 4, 230, 252}, {4, 4, 208, 252}},
        {"thin across", 4000, 1, 0, {-511894, 0, 512106, 256}, {0, 0, 212, 256}},
        {"thin down, border", 1, 4000, 6, {6, -399872, 206, 400128}, {6, 6, 206, 250}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool across = c.photo.right - c.photo.left > c.clip.right - c.clip.left;
        const int w = c.photoW, h = c.photoH;
        ASSERT_TRUE(WritePng(Host("Disk/photo/stripes.png"), w, h, [&](int x, int y) {
            return kStripes[across ? x * 3 / w : y * 3 / h];
        }));
        Settings s;
        s.inflate = c.border;
        s.fill = 1;
        s.paths = {u"\\Disk\\photo\\stripes.png"};
        CPictureWidget* pw = Start(s);
        ExpectFilled(pw, w, h, across, c.photo, c.clip, c.border != 0, c.name);
        // The tile on the screen shows the canvas's area.
        const Surface* canvas = Probe::Canvas(*pw);
        ASSERT_NE(canvas, nullptr);
        EXPECT_TRUE(pixelcheck::RegionMatches(
            m_screen.Pixels(), {kTileX + 10, kTileY + 10, kTileX + 222, kTileY + 266}, *canvas,
            {0, 0}, std::string(c.name) + " tile"));
        m_host.RemoveUiWin(pw);
        pw->EndWidget();
        m_widgets.clear();
        m_screen.RunUntilIdle();
    }
}

// The EXIF orientation applies before the fill: an upright 80 x 60 of four quadrants,
// stored in each of the eight ways, covers the area the same way up.
TEST_F(OptionsTest, FillTurnsThePhotoUprightFirst) {
    auto upright = [](int x, int y) -> uint32_t {
        const bool right = x >= 40, bottom = y >= 30;
        return (bottom ? (right ? 0xFFFFFF : 0x2040D0) : (right ? 0x20C040 : 0xD02020));
    };
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(testing::Message() << "orientation " << o);
        const bool swap = o >= 5;
        const int sw = swap ? 60 : 80, sh = swap ? 80 : 60;
        // The stored pixel (x, y) is the upright pixel it turns into.
        auto stored = [&](int x, int y) {
            int X = x, Y = y;
            switch (o) {
                case 2: X = sw - 1 - x; break;
                case 3: X = sw - 1 - x, Y = sh - 1 - y; break;
                case 4: Y = sh - 1 - y; break;
                case 5: X = y, Y = x; break;
                case 6: X = sh - 1 - y, Y = x; break;
                case 7: X = sh - 1 - y, Y = sw - 1 - x; break;
                case 8: X = y, Y = sw - 1 - x; break;
            }
            return upright(X, Y);
        };
        const std::string name = "o" + std::to_string(o) + ".jpg";
        ASSERT_TRUE(WriteJpeg(Host("Disk/photo/" + name), sw, sh, 95, stored, o));
        Settings s;
        s.fill = 1;
        s.paths = {u"\\Disk\\photo\\" + std::u16string(name.begin(), name.end())};
        CPictureWidget* w = Start(s);
        // Heights match: 341 x 256 from x -64, so the upright middle column lands at 106.
        EXPECT_TRUE(CanvasAt(w, 50, 64, kRed, 40));
        EXPECT_TRUE(CanvasAt(w, 160, 64, kGreen, 40));
        EXPECT_TRUE(CanvasAt(w, 50, 190, kBlue, 40));
        EXPECT_TRUE(CanvasAt(w, 160, 190, 0xFFFFFFFF, 40));
        EXPECT_TRUE(CanvasAt(w, 1, 1, kRed, 40));
        EXPECT_TRUE(CanvasAt(w, 210, 254, 0xFFFFFFFF, 40));
        m_host.RemoveUiWin(w);
        w->EndWidget();
        m_widgets.clear();
    }
}

// With fill off a file with the options absent or at 0 composes exactly as before.
TEST_F(OptionsTest, OptionsAtZeroComposeAsWithoutThem) {
    Settings s;
    s.inflate = 5;
    s.period = 2;
    s.paths = {Picture("wide", 800, 600, kRed), Picture("tall", 600, 800, kGreen)};
    emu::SetFixedRandomSeed(11);
    CPictureWidget* w = Start(s);
    const uint32_t index = Probe::Index(*w);
    Surface without(212, 256);
    const RECT area = {0, 0, 212, 256};
    ASSERT_EQ(MzBlt(&without, &area, const_cast<Surface*>(Probe::Canvas(*w)), &area, kMzBltCopy, 0,
                    0, 0, 0, kMzBltAnchored),
              TRUE);
    m_host.RemoveUiWin(w);
    w->EndWidget();
    m_widgets.clear();

    std::filesystem::path ini = Host("widgets/photo/config.ini");
    std::u16string text = SettingsText(s);
    text.insert(text.find(u"[photo]"), u"fill=0\r\nfade=0\r\nshuffle=0\r\n");
    ASSERT_TRUE(WriteUtf16File(ini, text));
    g_widgetConfig.Reload();
    w = Place();
    ASSERT_EQ(w->StartWidget(), 1);
    m_screen.RunUntilIdle();
    EXPECT_EQ(Probe::Index(*w), index);
    EXPECT_TRUE(pixelcheck::RegionMatches(*Probe::Canvas(*w), area, without, {0, 0}, "options at 0"));
}

// --- the fade ----------------------------------------------------------------------------

// Two pictures of gradients, so a blend differs from both everywhere.
class FadeTest : public WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        ASSERT_TRUE(WritePng(Host("Disk/photo/a.png"), 212, 256, [](int x, int y) {
            return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x30;
        }));
        ASSERT_TRUE(WritePng(Host("Disk/photo/b.png"), 212, 256, [](int x, int y) {
            return 0xFF000000u | uint32_t(255 - y) << 16 | 0x2000 | uint32_t(x);
        }));
    }
    Settings TwoPictures(int fade) {
        Settings s;
        s.period = 6;
        s.fade = fade;
        s.paths = {u"\\Disk\\photo\\a.png", u"\\Disk\\photo\\b.png"};
        return s;
    }
    // The tile's picture area as the screen shows it.
    Surface Shown(CPictureWidget* w) {
        Surface out(212, 256);
        const RECT from = {w->GetPosX() + 10, w->GetPosY() + 10, w->GetPosX() + 222,
                           w->GetPosY() + 266};
        const RECT to = {0, 0, 212, 256};
        MzBlt(&out, &to, const_cast<Surface*>(&m_screen.Pixels()), &from, kMzBltCopy, 0, 0, 0, 0,
              kMzBltFromSourceRect);
        return out;
    }
    // old * (255 - a) + new * a, over 255, per channel of the straight colours.
    static pixelcheck::Pattern Blend(const Surface& from, const Surface& to, int a) {
        return [&from, &to, a](int x, int y) {
            const uint32_t p = emu::Unpremultiply(from.Pixel(x, y));
            const uint32_t q = emu::Unpremultiply(to.Pixel(x, y));
            uint32_t out = 0xFF000000u;
            for (int s = 0; s < 24; s += 8) {
                const int v = (static_cast<int>((p >> s) & 0xFF) * (255 - a) +
                               static_cast<int>((q >> s) & 0xFF) * a + 127) / 255;
                out |= static_cast<uint32_t>(v) << s;
            }
            return out;
        };
    }
    bool FadeTimer(CPictureWidget* w) {
        return Probe::FadeId(*w) != 0 &&
               emu::MessageLoop::Instance().HasTimer(m_host.m_hWnd, Probe::FadeId(*w));
    }
};

// A tick fades from the old picture to the new one over the fade's length: its middle is
// the blend of the two, a paint at any moment shows the blend of that moment, and its end
// is the plain change, with no timer of its own left.
TEST_F(FadeTest, MiddleIsTheBlendAndTheEndIsThePlainChange) {
    // The plain change, for comparison: the same start, fade 0.
    emu::SetFixedRandomSeed(3);
    CPictureWidget* plain = Start(TwoPictures(0));
    m_screen.Advance(6000);
    const Surface plainNew = Shown(plain);
    m_host.RemoveUiWin(plain);
    plain->EndWidget();
    m_widgets.clear();

    emu::SetFixedRandomSeed(3);
    CPictureWidget* w = Start(TwoPictures(1000));
    const Surface before = Shown(w);
    const uint32_t index = Probe::Index(*w);
    EXPECT_EQ(Probe::FadeId(*w), 0u);  // no ID taken before a fade
    m_screen.Advance(6000);
    EXPECT_NE(Probe::Index(*w), index);
    EXPECT_TRUE(Probe::Fading(*w));
    EXPECT_TRUE(FadeTimer(w));
    EXPECT_NE(Probe::FadeId(*w), w->GetID());  // a second ID: the period's timer runs on
    EXPECT_TRUE(TimerArmed(w));
    // At its start the old picture still shows.
    EXPECT_TRUE(pixelcheck::ImageMatches(Shown(w), before, "fade's start", {1}));

    // Halfway, a paint shows the blend at that moment: 500 of 1000 ms, alpha 127.
    m_screen.Advance(500);
    Surface half(464, 552);
    RECT tile = {0, 0, w->GetWidth(), w->GetHeight()};
    w->PaintWin(&half, &tile);
    EXPECT_TRUE(pixelcheck::RegionFollows(half, {10, 10, 222, 266}, Blend(before, plainNew, 127),
                                          "halfway", {1}));
    // The screen shows the frame painted last, at 490 ms (a frame every 35 ms).
    EXPECT_TRUE(pixelcheck::RegionFollows(Shown(w), {0, 0, 212, 256},
                                          Blend(before, plainNew, 490 * 255 / 1000), "last frame",
                                          {1}));

    m_screen.Advance(600);
    EXPECT_FALSE(Probe::Fading(*w));
    EXPECT_FALSE(FadeTimer(w));
    EXPECT_TRUE(TimerArmed(w));
    EXPECT_TRUE(pixelcheck::ImageMatches(Shown(w), plainNew, "fade's end"));
}

// Frames come at about 28 a second while the fade runs, and none after it.
TEST_F(FadeTest, FramesOnlyWhileItRuns) {
    CPictureWidget* w = Start(TwoPictures(1000));
    m_screen.Advance(6000);
    ASSERT_TRUE(Probe::Fading(*w));
    // A pixel where the two pictures differ most, so every frame shows there.
    const int x = w->GetPosX() + 12, y = w->GetPosY() + 12;
    int frames = 0;
    uint32_t last = m_screen.Pixel(x, y);
    for (int t = 0; t < 2000; t += 5) {
        m_screen.Advance(5);
        const uint32_t now = m_screen.Pixel(x, y);
        if (now != last) {
            ++frames;
            EXPECT_LT(t, 1040) << "a frame after the fade's end";
        }
        last = now;
    }
    EXPECT_GE(frames, 25);
    EXPECT_LE(frames, 30);
    EXPECT_FALSE(FadeTimer(w));
}

// A double-tap during a fade ends it and moves on, fading from the picture it was fading
// to; EndWidget during a fade stops its timer and gives back both IDs.
TEST_F(FadeTest, DoubleTapEndsTheFadeAndEndWidgetReleasesIt) {
    Settings s;
    s.fade = 1000;
    s.paths = {Picture("red", 40, 30, kRed), Picture("green", 40, 30, kGreen),
               Picture("blue", 40, 30, kBlue)};
    CPictureWidget* w = Start(s);
    const uint32_t colours[3] = {kRed, kGreen, kBlue};
    const uint32_t first = Probe::Index(*w);
    w->OnLButtonDblClk(0, 150, 150);
    m_screen.Advance(400);
    ASSERT_TRUE(Probe::Fading(*w));
    w->OnLButtonDblClk(0, 150, 150);
    m_screen.RunUntilIdle();
    EXPECT_EQ(Probe::Index(*w), (first + 2) % 3);
    EXPECT_TRUE(Probe::Fading(*w));
    // The new fade starts from the second picture, whole.
    EXPECT_TRUE(ScreenAt(w->GetPosX() + 116, w->GetPosY() + 138, colours[(first + 1) % 3]));
    m_screen.Advance(1100);
    EXPECT_TRUE(ScreenAt(w->GetPosX() + 116, w->GetPosY() + 138, colours[(first + 2) % 3]));

    w->OnLButtonDblClk(0, 150, 150);
    m_screen.Advance(300);
    const DWORD fadeId = Probe::FadeId(*w);
    ASSERT_NE(fadeId, 0u);
    EXPECT_EQ(emu::WidgetIdsInUse(), 2);
    m_host.RemoveUiWin(w);
    w->EndWidget();
    EXPECT_FALSE(emu::MessageLoop::Instance().HasTimer(m_host.m_hWnd, fadeId));
    EXPECT_EQ(emu::WidgetIdsInUse(), 0);
    EXPECT_FALSE(Probe::Fading(*w));
    m_widgets.clear();
}

// Locked, ticks change nothing (no fade begins); a fade begun before the lock runs to its
// end.
TEST_F(FadeTest, TheLockHoldsTicksNotAFadeUnderWay) {
    CPictureWidget* w = Start(TwoPictures(1000));
    const uint32_t first = Probe::Index(*w);
    m_screen.Advance(6000);
    ASSERT_TRUE(Probe::Fading(*w));
    ASSERT_TRUE(emu::SetShellLocked(true));
    m_screen.Advance(1100);
    EXPECT_FALSE(Probe::Fading(*w));
    const Surface after = Shown(w);
    m_screen.Advance(6000);
    EXPECT_EQ(Probe::Index(*w), 1 - first);
    EXPECT_FALSE(Probe::Fading(*w));
    EXPECT_TRUE(pixelcheck::ImageMatches(Shown(w), after, "locked"));
    ASSERT_TRUE(emu::SetShellLocked(false));
}

// --- shuffling ---------------------------------------------------------------------------

// Five pictures shuffled: every five changes show all five, and no picture twice in a row.
TEST_F(OptionsTest, ShuffleShowsEveryPictureOncePerRound) {
    const uint32_t colours[5] = {kRed, kGreen, kBlue, kLight, 0xFF804000};
    Settings s;
    s.period = 6;
    s.shuffle = 1;
    for (int i = 0; i < 5; ++i) s.paths.push_back(Picture("p" + std::to_string(i), 40, 30, colours[i]));
    CPictureWidget* w = Start(s);
    std::vector<uint32_t> shown = {Probe::Index(*w)};
    for (int i = 1; i < 20; ++i) {
        m_screen.Advance(6000);
        shown.push_back(Probe::Index(*w));
        EXPECT_TRUE(Shows(w, colours[shown.back()]));
        EXPECT_NE(shown[i], shown[i - 1]) << "change " << i;
    }
    std::set<std::vector<uint32_t>> rounds;
    for (size_t r = 0; r < shown.size(); r += 5) {
        std::vector<uint32_t> round(shown.begin() + r, shown.begin() + r + 5);
        EXPECT_EQ(std::set<uint32_t>(round.begin(), round.end()).size(), 5u) << "round " << r / 5;
        rounds.insert(round);
    }
    EXPECT_GT(rounds.size(), 1u);  // not one order over and over
}

}  // namespace
}  // namespace widgettest
