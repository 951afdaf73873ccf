/*
 * Turns UTF-16 text into code points, looks up a rendered coverage bitmap for each in one
 * process-wide font cache, and blends those bitmaps onto a surface. Measuring, fitting and drawing
 * share the same advance sums, so a line that was fitted to a width is also measured and placed by
 * that width. The public functions that touch glyphs hold the cache's mutex for their whole run,
 * because the font face, its current size and the glyph map are all changed by lookups. Positions
 * stay in 26.6 fixed point (64 units to a pixel) until they are rounded for use.
 */
#include "emulator/gfx/text_renderer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "emulator/gfx/pixel_ops.h"
#include "platform/toolkit/surface.h"

namespace emu {
namespace {

constexpr char32_t kEllipsis = 0x2026;
// Characters a usable font must cover: 照 片 插 件 (the system's own words) and 'A'.
constexpr char32_t kProbeChars[] = {0x7167, 0x7247, 0x63D2, 0x4EF6, 0x41};
constexpr size_t kMaxCachedGlyphs = 8192;

// A rendered character. One without a bitmap, such as a space, keeps width and rows at 0 and still
// moves the pen by its advance.
struct Glyph {
    int left = 0;     // bitmap offset from the pen position
    int top = 0;      // bitmap top above the baseline
    int width = 0;
    int rows = 0;
    int advance = 0;  // 26.6 fixed point
    // One byte per pixel, 0 to 255, rows packed top to bottom with no padding.
    std::vector<uint8_t> coverage;
};

std::u32string Decode(std::u16string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner becomes the replacement character, so the result
            // holds no surrogates and can be encoded back to UTF-16.
            c = 0xFFFD;
        }
        out.push_back(c);
    }
    return out;
}

// Owns the FreeType library, the one face in use and the glyphs rendered from it. The face is set
// in the constructor and stays the same afterwards, which is why Available needs no lock.
class FontCache {
public:
    static FontCache& Instance() {
        static FontCache cache;
        return cache;
    }

    std::mutex& Mutex() { return m_mutex; }
    bool Available() const { return m_face != nullptr; }

    // Caller holds the mutex.
    const Glyph* GetGlyph(char32_t c, int pixelSize) {
        if (!m_face || pixelSize <= 0 || pixelSize > 1024) return nullptr;
        // The size fills the upper 32 bits and the character the lower 32, so the same character
        // at two sizes has two entries.
        uint64_t key = (static_cast<uint64_t>(pixelSize) << 32) | c;
        auto it = m_glyphs.find(key);
        if (it != m_glyphs.end()) return &it->second;
        // A full cache is emptied at once, which invalidates every pointer handed out before. A
        // returned glyph may therefore be used only until the next GetGlyph call.
        if (m_glyphs.size() >= kMaxCachedGlyphs) m_glyphs.clear();
        Glyph g;
        if (SetSize(pixelSize)) {
            FT_UInt index = FT_Get_Char_Index(m_face, c);
            // A character the font lacks is shown as U+FFFD; if that is missing too, index 0 loads
            // the font's own missing-glyph shape.
            if (index == 0 && c != 0xFFFD) index = FT_Get_Char_Index(m_face, 0xFFFD);
            if (FT_Load_Glyph(m_face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
                FT_GlyphSlot slot = m_face->glyph;
                const FT_Bitmap& bm = slot->bitmap;
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                g.advance = static_cast<int>(slot->advance.x);
                if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.buffer) {
                    g.width = static_cast<int>(bm.width);
                    g.rows = static_cast<int>(bm.rows);
                    g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
                    // Copied row by row because the pitch, the byte distance between FreeType's
                    // rows, can differ from the width. The copy is needed since the next load
                    // reuses the glyph slot.
                    for (int y = 0; y < g.rows; ++y)
                        std::copy_n(bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch, g.width,
                                    g.coverage.data() + static_cast<size_t>(y) * g.width);
                }
            }
        }
        // A glyph that failed to load is stored as well, empty and with no advance, so it is not
        // tried again on each use. Growth of the map does not move its elements, so the address
        // holds until the cache is cleared.
        return &m_glyphs.emplace(key, std::move(g)).first->second;
    }

    // Caller holds the mutex. Ascent and height of a line, pixels.
    void LineMetrics(int pixelSize, int* ascent, int* height) {
        *ascent = *height = 0;
        if (!m_face || !SetSize(pixelSize)) return;
        // Both parts are rounded up to whole pixels, and the descender is negative below the
        // baseline: ascender 1000 and descender -250 give 16 + 4, a height of 20.
        const FT_Size_Metrics& m = m_face->size->metrics;
        *ascent = static_cast<int>((m.ascender + 63) >> 6);
        *height = *ascent + static_cast<int>((-m.descender + 63) >> 6);
    }

    bool HasChar(char32_t c) const { return m_face && FT_Get_Char_Index(m_face, c) != 0; }

private:
    // Runs once, on the first use of Instance, so a setup message is printed at most once. Any
    // failure leaves m_face null, which callers see through Available.
    FontCache() {
        if (FT_Init_FreeType(&m_library) != 0) {
            std::fprintf(stderr, "lumenframe: FreeType could not start; text cannot be drawn\n");
            return;
        }
        std::string file;
        int index = 0;
        if (!FindFont(&file, &index) ||
            FT_New_Face(m_library, file.c_str(), index, &m_face) != 0) {
            m_face = nullptr;
            std::fprintf(stderr,
                         "lumenframe: setup error: no installed font covers Chinese text, so no "
                         "text can be drawn. Install the Debian package fonts-wqy-microhei "
                         "(scripts/setup-deps.sh does).\n");
        }
    }
    ~FontCache() {
        // The face belongs to the library and has to go first.
        if (m_face) FT_Done_Face(m_face);
        if (m_library) FT_Done_FreeType(m_library);
        FcFini();
    }

    static bool Covers(FcPattern* font) {
        FcCharSet* set = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &set) != FcResultMatch) return false;
        for (char32_t c : kProbeChars)
            if (!FcCharSetHasChar(set, c)) return false;
        return true;
    }

    // Asks fontconfig for a sans-serif font for Simplified Chinese and keeps the first
    // candidate that really covers the probe characters.
    static bool FindFont(std::string* file, int* index) {
        if (!FcInit()) return false;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
        if (!pattern) return false;
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        // FcFalse keeps the full sorted list, without dropping fonts that add no new characters,
        // so each candidate can be tested in order of preference.
        FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        bool found = false;
        for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
            FcPattern* font = fonts->fonts[i];
            FcChar8* path = nullptr;
            if (!Covers(font) || FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch)
                continue;
            // Selects the face within a collection file; it stays 0 when the pattern names none.
            int idx = 0;
            FcPatternGetInteger(font, FC_INDEX, 0, &idx);
            *file = reinterpret_cast<const char*>(path);
            *index = idx;
            found = true;
        }
        // The path points into the font set's memory, so it had to be copied into *file before
        // this.
        if (fonts) FcFontSetDestroy(fonts);
        FcPatternDestroy(pattern);
        return found;
    }

    // Skips the FreeType call when the size is already set. m_size changes only on success, so a
    // failed size is not taken for the current one.
    bool SetSize(int pixelSize) {
        if (pixelSize == m_size) return true;
        if (FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
        m_size = pixelSize;
        return true;
    }

    std::mutex m_mutex;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    int m_size = 0;
    std::unordered_map<uint64_t, Glyph> m_glyphs;
};

// Sums in 26.6 and rounds once at the end, so rounding errors do not add up: three advances of 480
// (7.5 pixels) make 1440, or 23 pixels, where rounding each would give 24.
int AdvanceOf(FontCache& cache, const std::u32string& text, int pixelSize) {
    int64_t sum = 0;
    for (char32_t c : text)
        if (const Glyph* g = cache.GetGlyph(c, pixelSize)) sum += g->advance;
    return static_cast<int>((sum + 32) >> 6);
}

// Cuts the text so that it and the ellipsis fit into width. Caller holds the mutex.
std::u32string Fit(FontCache& cache, std::u32string text, int pixelSize, int width) {
    if (AdvanceOf(cache, text, pixelSize) <= width) return text;
    // A font without the ellipsis character gets three full stops instead.
    std::u32string tail = cache.HasChar(kEllipsis) ? std::u32string(1, kEllipsis) : U"...";
    int tailWidth = AdvanceOf(cache, tail, pixelSize);
    int64_t sum = 0;
    size_t keep = 0;
    for (; keep < text.size(); ++keep) {
        const Glyph* g = cache.GetGlyph(text[keep], pixelSize);
        int64_t next = sum + (g ? g->advance : 0);
        // Uses the same rounding as AdvanceOf. With width 100 and a tail of 20, the cut falls
        // before the first character that takes the text past 80.
        if (((next + 32) >> 6) + tailWidth > width) break;
        sum = next;
    }
    // When not even the tail fits, the result is empty.
    if (tailWidth > width) return std::u32string();
    return text.substr(0, keep) + tail;
}

}  // namespace

bool TextFontAvailable() { return FontCache::Instance().Available(); }

TextMetrics MeasureText(std::u16string_view text, int pixelSize) {
    FontCache& cache = FontCache::Instance();
    // Held to the end, since the lookups below can resize the face and clear the map.
    std::lock_guard<std::mutex> lock(cache.Mutex());
    TextMetrics m;
    if (!cache.Available() || pixelSize <= 0) return m;
    cache.LineMetrics(pixelSize, &m.ascent, &m.height);
    m.width = AdvanceOf(cache, Decode(text), pixelSize);
    return m;
}

std::u16string FitText(std::u16string_view text, int pixelSize, int width) {
    FontCache& cache = FontCache::Instance();
    std::lock_guard<std::mutex> lock(cache.Mutex());
    if (!cache.Available() || pixelSize <= 0) return std::u16string(text);
    std::u32string fitted = Fit(cache, Decode(text), pixelSize, width);
    std::u16string out;
    for (char32_t c : fitted) {
        // The reverse of Decode: 0x1F600 less 0x10000 is 0xF600, which splits into D83D and DE00.
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

bool DrawText(Surface& surface, const RECT& rect, std::u16string_view text,
              const TextStyle& style) {
    FontCache& cache = FontCache::Instance();
    std::lock_guard<std::mutex> lock(cache.Mutex());
    // Tested before the empty text, so a missing font is reported even when there is nothing to
    // draw.
    if (!cache.Available() || style.pixelSize <= 0) return false;
    if (text.empty() || surface.IsEmpty()) return true;
    const int boxWidth = rect.right - rect.left;
    const int boxHeight = rect.bottom - rect.top;
    std::u32string line = Decode(text);
    // A rectangle with right before left counts as width 0.
    if (style.ellipsis) line = Fit(cache, std::move(line), style.pixelSize, std::max(boxWidth, 0));
    int ascent = 0, height = 0;
    cache.LineMetrics(style.pixelSize, &ascent, &height);
    int width = AdvanceOf(cache, line, style.pixelSize);

    int x = rect.left;
    if (style.align == TextAlign::Center) x += (boxWidth - width) / 2;
    if (style.align == TextAlign::Right) x = rect.right - width;
    // In a box 40 high, a line of height 20 and ascent 16 has its baseline 10 + 16 = 26 below the
    // top.
    int baseline = rect.top + ascent + (style.verticalCenter ? (boxHeight - height) / 2 : 0);

    RECT clip = surface.Clip();
    clip.left = std::max(clip.left, rect.left);
    clip.top = std::max(clip.top, rect.top);
    clip.right = std::min(clip.right, rect.right);
    clip.bottom = std::min(clip.bottom, rect.bottom);
    if (clip.left >= clip.right || clip.top >= clip.bottom) return true;

    const uint32_t colorAlpha = style.color >> 24;
    // The pen keeps its fraction from glyph to glyph; only the position where a bitmap lands is
    // rounded.
    int64_t pen = static_cast<int64_t>(x) << 6;
    for (char32_t c : line) {
        const Glyph* g = cache.GetGlyph(c, style.pixelSize);
        if (!g) continue;
        int gx = static_cast<int>((pen + 32) >> 6) + g->left;
        int gy = baseline - g->top;
        pen += g->advance;
        // Cutting the glyph's box to the clip here keeps the loops below inside both the surface
        // and the coverage data. A glyph with no bitmap gives an empty range.
        int x0 = std::max(gx, static_cast<int>(clip.left));
        int x1 = std::min(gx + g->width, static_cast<int>(clip.right));
        int y0 = std::max(gy, static_cast<int>(clip.top));
        int y1 = std::min(gy + g->rows, static_cast<int>(clip.bottom));
        for (int py = y0; py < y1; ++py) {
            const uint8_t* cov = g->coverage.data() + static_cast<size_t>(py - gy) * g->width;
            uint32_t* row = surface.Row(py);
            for (int px = x0; px < x1; ++px) {
                uint32_t a = cov[px - gx];
                if (a == 0) continue;
                // Coverage is scaled by the colour's own alpha, rounded: 128 under alpha 128 gives
                // (16384 + 127) / 255 = 64.
                if (colorAlpha != 255) a = (a * colorAlpha + 127) / 255;
                // The colour channels are scaled by the final alpha and the top byte is replaced
                // by that alpha, giving the premultiplied pixel that Over blends.
                uint32_t src = (a << 24) | (MulPixel(style.color, a) & 0x00FFFFFF);
                row[px] = Over(src, row[px]);
            }
        }
    }
    return true;
}

}  // namespace emu
