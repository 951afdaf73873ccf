/*
 * Computes pictures pixel by pixel from seeded noise: a linen background, a wooden frame and
 * landscapes in several looks. Hash gives repeatable random values, Noise smooths them over a grid
 * and Fbm sums several scales of it for wood grain, clouds and hills. Colours stay floating point
 * while being mixed and scaled, and Pack rounds them into pixels. A landscape takes its colours
 * and proportions from a Palette and is built in passes over one surface: sky and land, trees,
 * water, then vignette and grain. The passes must keep that order, since the later ones read back
 * or cover what the earlier ones drew.
 */
#include "emulator/phone/setup/asset_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace emu {
namespace {

// Channels run on a 0 to 255 scale but may leave that range between steps; Pack brings them back.
struct Rgb {
    float r, g, b;
};

// Clamping t lets callers pass values beyond 0 to 1, as the sky gradient does below the water
// line.
Rgb Mix(Rgb a, Rgb b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

// Rounds and clamps each channel and sets the alpha byte to opaque. The layout must match Unpack,
// which the water and the final pass use to read pixels back.
uint32_t Pack(Rgb c) {
    auto ch = [](float v) { return uint32_t(std::clamp(int(std::lround(v)), 0, 255)); };
    return 0xFF000000u | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}
Rgb Unpack(uint32_t p) { return {float((p >> 16) & 0xFF), float((p >> 8) & 0xFF), float(p & 0xFF)}; }

// Relies on unsigned arithmetic wrapping round, so negative coordinates are fine too. Changing a
// constant here changes every painting.
uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
// Keeps 24 bits, which a float holds exactly. Both 0 and 1 can occur.
float Rand01(int x, int y, uint32_t seed) { return float(Hash(x, y, seed) & 0xFFFFFF) / float(0xFFFFFF); }

// Its slope is zero at 0 and 1, so neighbouring noise cells join without a visible crease.
float Smooth(float t) { return t * t * (3 - 2 * t); }

// Blends the random values at the four corners of the grid cell round the point, first along x and
// then along y. The result stays within 0 to 1. Using floor rather than a plain cast keeps cells
// the same size below zero.
float Noise(float x, float y, uint32_t seed) {
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    float fx = Smooth(x - float(xi)), fy = Smooth(y - float(yi));
    float a = Rand01(xi, yi, seed), b = Rand01(xi + 1, yi, seed);
    float c = Rand01(xi, yi + 1, seed), d = Rand01(xi + 1, yi + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Adds octaves of halving strength and roughly doubling frequency, each with its own seed.
// Dividing by the summed strengths (0.875 for three octaves) keeps the result in 0 to 1. At least
// one octave is needed, or this divides zero by zero.
float Fbm(float x, float y, uint32_t seed, int octaves) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * Noise(x, y, seed + uint32_t(i) * 101u);
        norm += amp;
        amp *= 0.5f;
        x *= 2.03f;
        y *= 2.03f;
    }
    return sum / norm;
}

struct Ridge {
    float base;  // height of the ridge line, fraction of the picture from the top
    float amp;
    float freq;
    Rgb colour;
};

// Ridges are listed from far to near, and Landscape relies on that order: a later one is painted
// over an earlier one.
struct Palette {
    Rgb skyTop, skyBottom;
    Rgb sun;
    float sunX, sunY, sunRadius;  // fractions of the width
    float glow;
    bool clouds, stars, trees, flowers;
    float water;  // water line as a fraction of the height, 0 for none
    Rgb waterTint;
    Ridge ridges[3];
};

Palette PaletteOf(AssetPainter::Look look) {
    using L = AssetPainter::Look;
    switch (look) {
        case L::Sunset:
            return {{58, 36, 104}, {252, 152, 78}, {255, 214, 140}, 0.5f, 0.6f, 0.07f, 0.9f,
                    false, false, false, false, 0.7f, {120, 60, 70},
                    {{0.56f, 0.08f, 2.0f, {118, 62, 98}}, {0.62f, 0.07f, 3.1f, {74, 38, 70}},
                     {0.67f, 0.05f, 4.3f, {38, 20, 42}}}};
        case L::Forest:
            return {{140, 184, 218}, {226, 234, 232}, {255, 250, 236}, 0.2f, 0.16f, 0.05f, 0.4f,
                    false, false, true, false, 0.0f, {0, 0, 0},
                    {{0.42f, 0.08f, 1.7f, {120, 150, 150}}, {0.55f, 0.08f, 2.6f, {66, 112, 84}},
                     {0.7f, 0.06f, 3.8f, {34, 78, 46}}}};
        case L::Meadow:
            return {{54, 132, 226}, {186, 214, 246}, {255, 252, 240}, 0.8f, 0.14f, 0.05f, 0.5f,
                    true, false, false, true, 0.0f, {0, 0, 0},
                    {{0.5f, 0.05f, 1.5f, {118, 156, 190}}, {0.58f, 0.04f, 2.2f, {112, 168, 88}},
                     {0.64f, 0.02f, 1.2f, {86, 152, 62}}}};
        case L::Night:
            return {{6, 10, 32}, {34, 46, 92}, {244, 242, 222}, 0.72f, 0.2f, 0.045f, 0.35f,
                    false, true, false, false, 0.72f, {20, 34, 70},
                    {{0.55f, 0.07f, 2.1f, {36, 46, 84}}, {0.62f, 0.06f, 3.0f, {22, 28, 56}},
                     {0.68f, 0.04f, 4.0f, {12, 16, 34}}}};
        case L::Lake:
        default:
            return {{64, 124, 200}, {206, 224, 240}, {255, 250, 232}, 0.74f, 0.22f, 0.05f, 0.6f,
                    true, false, false, false, 0.66f, {50, 96, 140},
                    {{0.44f, 0.1f, 1.8f, {132, 150, 182}}, {0.54f, 0.08f, 2.9f, {78, 108, 104}},
                     {0.62f, 0.04f, 4.2f, {44, 76, 56}}}};
    }
}

}  // namespace

Surface AssetPainter::Background(int width, int height) {
    Surface s(width, height);
    for (int y = 0; y < height; ++y) {
        uint32_t* row = s.Pixels() + size_t(y) * s.Stride();
        // The lower bound of 1 avoids dividing by zero in a picture one row high.
        float v = float(y) / float(std::max(1, height - 1));
        for (int x = 0; x < width; ++x) {
            // A soft warm grey with a faint linen weave.
            float weave = (Noise(float(x) * 0.9f, float(y) * 0.08f, 7) +
                           Noise(float(x) * 0.08f, float(y) * 0.9f, 11)) * 0.5f - 0.5f;
            Rgb c = Mix({230, 226, 219}, {214, 209, 201}, v);
            // The two noises are stretched along opposite axes like crossing threads. Their
            // centred average lies within half a unit either way, so brightness varies by at most
            // 2.5 percent.
            row[x] = Pack(Scale(c, 1.0f + weave * 0.05f));
        }
    }
    return s;
}

Surface AssetPainter::Frame(int width, int height) {
    // The widget stretches the frame over the fitted photo's rectangle, each way by its own
    // factor, and shows a band of the border's width round the photo: at a small tile the
    // stretched band can be narrower than the border, so what lies inside it shows too. The
    // wood therefore runs on to the middle (a light mat there showed as thin light lines
    // along two sides), and the mouldings sit in the outer part, which every band shows.
    Surface s(width, height);
    // The mouldings are set as fractions of this band. For a 400x480 frame it is 40 pixels, so the
    // edge, moulding and bead end at about 3, 8 and 12 pixels from the side.
    float band = float(std::min(width, height)) / 10.0f;
    const Rgb wood = {122, 80, 46}, woodDark = {84, 52, 28}, gold = {206, 170, 96};
    for (int y = 0; y < height; ++y) {
        uint32_t* row = s.Pixels() + size_t(y) * s.Stride();
        for (int x = 0; x < width; ++x) {
            int dx = std::min(x, width - 1 - x), dy = std::min(y, height - 1 - y);
            float t = float(std::min(dx, dy)) / band;
            // Comparing the distances to the nearest sides splits each corner along its diagonal,
            // like a mitred joint.
            bool horizontal = dy < dx;  // top or bottom side: the grain runs along x
            float along = horizontal ? float(x) : float(y), across = horizontal ? float(y) : float(x);
            // The noise changes slowly along the side and quickly across it, which draws it out
            // into long streaks.
            float grain = Fbm(along * 0.02f, across * 0.35f, horizontal ? 21 : 23, 4);
            Rgb c = Mix(woodDark, wood, 0.35f + grain * 0.9f);
            // Light from the top left: those sides are lit, the others in shade.
            bool lit = (horizontal && y < height / 2) || (!horizontal && x < width / 2);
            c = Scale(c, lit ? 1.12f : 0.86f);
            if (t < 0.08f) c = Scale(c, 0.7f);                                  // outer edge
            else if (t < 0.2f) c = Scale(c, lit ? 1.15f : 0.95f);               // rounded moulding
            else if (t < 0.3f) c = Scale(gold, lit ? 1.08f : 0.88f);            // gilt bead
            row[x] = Pack(c);
        }
    }
    return s;
}

// The width must be positive: it divides the coordinates and, for trees, is the modulus of a hash.
// The height divides as well.
Surface AssetPainter::Landscape(int width, int height, Look look, uint32_t seed) {
    const Palette p = PaletteOf(look);
    Surface s(width, height);
    const float w = float(width), h = float(height);
    const float scale = 1.0f / w;
    // Without water the line falls just below the picture, so the sky gradient covers the full
    // height.
    const float waterLine = p.water > 0 ? p.water * h : h + 1;
    std::vector<float> ridgeY[3];
    for (int i = 0; i < 3; ++i) {
        ridgeY[i].resize(size_t(width));
        for (int x = 0; x < width; ++x) {
            float n = Fbm(float(x) * scale * p.ridges[i].freq, float(i) * 7.3f, seed + 31u * uint32_t(i), 5);
            // Noise of 0 to 1 becomes a swing of amp either way round base. With base 0.56 and amp
            // 0.08 the ridge line stays between 0.48 and 0.64 of the height.
            ridgeY[i][size_t(x)] = (p.ridges[i].base + p.ridges[i].amp * (n - 0.5f) * 2.0f) * h;
        }
    }
    // The land and sky, above the water line.
    for (int y = 0; y < height; ++y) {
        uint32_t* row = s.Pixels() + size_t(y) * s.Stride();
        float fy = float(y);
        for (int x = 0; x < width; ++x) {
            float fx = float(x);
            Rgb c = Mix(p.skyTop, p.skyBottom, std::pow(fy / std::max(1.0f, waterLine), 1.3f));
            // The sun's y is a fraction of the height, but both offsets are divided by the width,
            // which keeps the disc round in a picture that is not square.
            float dx = fx / w - p.sunX, dy = (fy - p.sunY * h) / w;
            float dist = std::sqrt(dx * dx + dy * dy);
            c = Mix(c, p.sun, p.glow * std::exp(-dist * 9.0f) * 0.6f);
            // The disc reaches full strength two pixels inside its rim, which softens the edge.
            if (dist < p.sunRadius) c = Mix(c, p.sun, std::clamp((p.sunRadius - dist) * w * 0.5f, 0.0f, 1.0f));
            if (p.clouds) {
                float n = Fbm(fx * scale * 4.0f, fy * scale * 9.0f, seed + 77, 5);
                // Noise below 0.55 leaves clear sky, and cover stops growing at 0.85, near noise
                // 0.79. The last factor thins clouds towards the bottom.
                float k = std::clamp((n - 0.55f) * 3.5f, 0.0f, 0.85f) * (1.0f - fy / h);
                c = Mix(c, {250, 250, 252}, k);
            }
            // About 15 pixels in 10000 become stars. The ridges are painted afterwards and cover
            // those that fall on land.
            if (p.stars && Rand01(x, y, seed + 3) > 0.9985f) c = Mix(c, {255, 255, 240}, 0.6f + Rand01(y, x, seed) * 0.4f);
            for (int i = 0; i < 3; ++i) {
                float top = ridgeY[i][size_t(x)];
                if (fy < top) continue;
                float depth = std::clamp((fy - top) / (h * 0.25f), 0.0f, 1.0f);
                float tex = Fbm(fx * scale * 40.0f, fy * scale * 40.0f, seed + 13u * uint32_t(i), 3);
                Rgb land = Scale(p.ridges[i].colour, 1.05f - depth * 0.25f + (tex - 0.5f) * 0.18f);
                // Far ridges fade into the haze of the sky.
                c = Mix(land, p.skyBottom, (2 - i) * 0.12f);
            }
            if (p.flowers && fy > ridgeY[2][size_t(x)] + 4) {
                // Dividing by 3 gives each 3x3 block one value, so a flower is a small square of a
                // single colour. The threshold drops with depth, so flowers grow denser towards
                // the viewer.
                float r = Rand01(x / 3, y / 3, seed + 9);
                float depth = (fy - ridgeY[2][size_t(x)]) / h;
                if (r > 0.985f - depth * 0.03f) {
                    static const Rgb petals[] = {{232, 64, 72}, {248, 214, 64}, {250, 250, 246}, {168, 98, 210}};
                    c = petals[Hash(x / 3, y / 3, seed) % 4];
                }
            }
            row[x] = Pack(c);
        }
    }
    if (p.trees) {
        // Pines along the near ridge, larger in front; the far ones first, so that the
        // near ones stand before them.
        struct Pine {
            int cx;
            float base;
            int t;
        };
        std::vector<Pine> pines;
        for (int t = 0; t < width / 9; ++t) {
            int cx = int(Hash(t, 1, seed) % uint32_t(width));
            // The foot lies on the near ridge or up to a fifth of the height below it. The bound
            // of 1 keeps the modulus from being zero in a very low picture.
            pines.push_back({cx, ridgeY[2][size_t(cx)] + float(Hash(t, 2, seed) % uint32_t(std::max(1, int(h * 0.2f)))), t});
        }
        std::sort(pines.begin(), pines.end(), [](const Pine& a, const Pine& b) { return a.base < b.base; });
        for (const Pine& pine : pines) {
            int cx = pine.cx, t = pine.t;
            float base = pine.base;
            // Trees lower in the picture are taller: a foot at 0.8 of the height gives 0.144 of
            // the height.
            float th = h * (0.08f + 0.08f * (base / h));
            float tw = th * 0.35f;
            Rgb col = Scale({26, 64, 36}, 0.8f + Rand01(t, 3, seed) * 0.4f);
            for (int y = int(base - th); y <= int(base); ++y) {
                if (y < 0 || y >= height) continue;
                // Runs from 0 at the tip to 1 at the foot, so the rows widen into a triangle. Rows
                // and columns outside the picture are skipped.
                float k = (float(y) - (base - th)) / th;
                int half = int(tw * k);
                for (int x = cx - half; x <= cx + half; ++x)
                    if (x >= 0 && x < width)
                        s.Pixels()[size_t(y) * s.Stride() + x] = Pack(Scale(col, x < cx ? 0.85f : 1.0f));
            }
        }
    }
    if (p.water > 0) {
        int line = int(waterLine);
        for (int y = line; y < height; ++y) {
            uint32_t* row = s.Pixels() + size_t(y) * s.Stride();
            float depth = float(y - line) / std::max(1.0f, h - waterLine);
            // Row line shows row line - 1, row line + 3 shows line - 4, and so on upwards. Sources
            // lie above the water line, so rows already turned to water are not reflected again.
            // Where the water is deeper than the land above it, the top row repeats.
            int src = std::max(0, 2 * line - y - 1);
            const uint32_t* mirror = s.Pixels() + size_t(src) * s.Stride();
            for (int x = 0; x < width; ++x) {
                // The sideways shift grows from at most 3 pixels at the water line to about 13 at
                // the bottom; clamping sx keeps it inside the row.
                float ripple = (Noise(float(x) * scale * 3.0f, float(y) * 0.35f, seed + 5) - 0.5f) * (6 + 20 * depth);
                int sx = std::clamp(x + int(ripple), 0, width - 1);
                Rgb c = Mix(Unpack(mirror[sx]), p.waterTint, 0.35f + depth * 0.4f);
                row[x] = Pack(Scale(c, 0.92f));
            }
        }
    }
    // Lens vignette and film grain: what makes it read as a photograph.
    for (int y = 0; y < height; ++y) {
        uint32_t* row = s.Pixels() + size_t(y) * s.Stride();
        for (int x = 0; x < width; ++x) {
            float vx = float(x) / w - 0.5f, vy = float(y) / h - 0.5f;
            // Brightness falls from 1 in the centre to 0.65 in the corners, where the squared
            // offsets add up to 0.5.
            float v = 1.0f - 0.35f * (vx * vx + vy * vy) * 2.0f;
            // One value of up to 5 levels either way is added to all three channels, so the grain
            // changes brightness rather than hue. Pack clamps any overshoot.
            float g = (Rand01(x, y, seed + 99) - 0.5f) * 10.0f;
            Rgb c = Scale(Unpack(row[x]), v);
            row[x] = Pack({c.r + g, c.g + g, c.b + g});
        }
    }
    return s;
}

}  // namespace emu
