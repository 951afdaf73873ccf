#include "tests/common/pixel_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <system_error>

#include "emulator/gfx/pixel_ops.h"
#include "emulator/gfx/png_writer.h"

namespace pixelcheck {
namespace {

namespace fs = std::filesystem;

uint32_t Straight(uint32_t premultiplied) { return emu::Unpremultiply(premultiplied); }

// Fully transparent pixels have no colour.
uint32_t Normal(uint32_t argb) { return (argb >> 24) == 0 ? 0 : argb; }

int Distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        d = std::max(d, ca > cb ? ca - cb : cb - ca);
    }
    return d;
}

std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(v));
    return buf;
}

std::string Describe(const RECT& r) {
    std::ostringstream s;
    s << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
    return s.str();
}

// Letters, digits, '-' and '_' kept; anything else (spaces, slashes of parameterised
// names) becomes '_', so that every name is one plain file name.
std::string Sanitised(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += plain ? c : '_';
    }
    return out.empty() ? "_" : out;
}

// <suite>.<test>.<label>, -N added for a label met again in this process: tests run in
// processes of their own under CTest, so names of different tests never meet.
std::string FileStem(const std::string& label) {
    const ::testing::TestInfo* test =
        ::testing::UnitTest::GetInstance()->current_test_info();
    std::string stem = test ? Sanitised(test->test_suite_name()) + "." + Sanitised(test->name())
                            : std::string("outside-a-test");
    stem += "." + Sanitised(label);
    static std::map<std::string, int> used;
    const int n = ++used[stem];
    if (n > 1) stem += "-" + std::to_string(n);
    return stem;
}

bool Within(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const fs::path f = fs::weakly_canonical(folder, ec);
    if (ec || f.empty()) return false;
    const fs::path rel = p.lexically_relative(f);
    return !rel.empty() && *rel.begin() != "..";
}

// The output folder, or empty with the reason.
fs::path Folder(std::string* why) {
    const char* env = std::getenv("LUMENFRAME_TEST_OUTPUT");
    std::error_code ec;
    fs::path folder = env && *env ? fs::path(env) : fs::path(LUMENFRAME_TEST_OUTPUT_DEFAULT);
    folder = fs::absolute(folder, ec);
    if (ec) {
        *why = "no absolute path for the output folder";
        return {};
    }
    // The corpora and the sources are never written to.
    const char* data = std::getenv("LUMENFRAME_TESTDATA");
    for (const fs::path& corpus : {fs::path(data && *data ? data : ""),
                                   fs::path(LUMENFRAME_TESTDATA_DEFAULT)}) {
        if (!corpus.empty() && Within(folder, corpus)) {
            *why = folder.string() + " is inside the test data folder " + corpus.string();
            return {};
        }
    }
    if (Within(folder, LUMENFRAME_SOURCE_DIR) && !Within(folder, LUMENFRAME_BINARY_DIR)) {
        *why = folder.string() + " is inside the source tree";
        return {};
    }
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        *why = "cannot make " + folder.string() + ": " + ec.message();
        return {};
    }
    return folder;
}

// What a failed comparison leaves behind.
class FailureFiles {
public:
    explicit FailureFiles(const std::string& label) {
        std::string why;
        m_folder = Folder(&why);
        if (m_folder.empty())
            m_notes << "\n  no pictures written: " << why;
        else
            m_stem = FileStem(label);
    }

    // Writes a width x height picture whose row y `fill` gives; noted in the message.
    void Write(const char* kind, int width, int height, const emu::PngRowSource& fill) {
        if (m_folder.empty()) return;
        const fs::path file = m_folder / (m_stem + "." + kind + ".png");
        if (emu::WritePngFile(file.string(), width, height, fill))
            m_notes << "\n  " << kind << ": " << file.string();
        else
            m_notes << "\n  " << kind << ": could not write " << file.string();
    }
    // The surface's region in straight ARGB.
    void WriteRegion(const char* kind, const Surface& s, const RECT& r) {
        Write(kind, r.right - r.left, r.bottom - r.top, [&s, &r](int y, uint32_t* row) {
            const uint32_t* in = s.Row(r.top + y) + r.left;
            for (int x = 0; x < r.right - r.left; ++x) row[x] = Straight(in[x]);
        });
    }
    void WriteWhole(const char* kind, const Surface& s) {
        if (!s.IsEmpty()) WriteRegion(kind, s, {0, 0, s.Width(), s.Height()});
    }

    std::string Notes() const { return m_notes.str(); }

private:
    fs::path m_folder;
    std::string m_stem;
    std::ostringstream m_notes;
};

bool Inside(const RECT& r, int width, int height) {
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height &&
           r.left < r.right && r.top < r.bottom;
}

// The one comparison the others are made of; `what` names the expectation.
::testing::AssertionResult Compare(const Surface& actual, const RECT& region,
                                   const Pattern& expected, const std::string& what,
                                   const std::string& label, const Options& options) {
    if (options.step < 1 || options.tolerance < 0)
        return ::testing::AssertionFailure()
               << label << ": step " << options.step << " and tolerance " << options.tolerance
               << " are not a comparison";
    if (actual.IsEmpty() || !Inside(region, actual.Width(), actual.Height())) {
        FailureFiles files(label);
        files.WriteWhole("surface", actual);
        return ::testing::AssertionFailure()
               << label << ": the region " << Describe(region) << " is not inside the "
               << actual.Width() << " x " << actual.Height() << " surface" << files.Notes();
    }
    const int w = region.right - region.left, h = region.bottom - region.top;
    size_t compared = 0, differing = 0;
    int firstX = 0, firstY = 0;
    uint32_t firstActual = 0, firstExpected = 0;
    for (int y = 0; y < h; y += options.step) {
        const uint32_t* row = actual.Row(region.top + y) + region.left;
        for (int x = 0; x < w; x += options.step) {
            ++compared;
            const uint32_t got = Straight(row[x]);
            const uint32_t want = Normal(expected(x, y));
            if (Distance(got, want) <= options.tolerance) continue;
            if (differing++ == 0) {
                firstX = x, firstY = y;
                firstActual = got, firstExpected = want;
            }
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();

    FailureFiles files(label);
    files.WriteRegion("actual", actual, region);
    files.Write("expected", w, h, [&expected, w](int y, uint32_t* out) {
        for (int x = 0; x < w; ++x) out[x] = Normal(expected(x, y));
    });
    const bool part = region.left != 0 || region.top != 0 || w != actual.Width() ||
                      h != actual.Height();
    if (part) files.WriteWhole("surface", actual);

    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << label << ": " << differing << " of " << compared << " pixels";
    if (options.step > 1) failure << " (one in " << options.step << " across and down)";
    failure << " differ from " << what << " by more than " << options.tolerance
            << " in a channel, in " << Describe(region) << " of the " << actual.Width() << " x "
            << actual.Height() << " surface; the first at (" << region.left + firstX << ", "
            << region.top + firstY << ")";
    if (part) failure << ", (" << firstX << ", " << firstY << ") of the region";
    failure << ": actual " << Hex(firstActual) << ", expected " << Hex(firstExpected);
    const uint32_t stored = actual.Pixel(region.left + firstX, region.top + firstY);
    if (stored != firstActual) failure << " (stored premultiplied as " << Hex(stored) << ")";
    return failure << files.Notes();
}

}  // namespace

std::filesystem::path OutputFolder() {
    std::string why;
    return Folder(&why);
}

::testing::AssertionResult RegionFollows(const Surface& actual, const RECT& region,
                                         const Pattern& expected, const std::string& label,
                                         Options options) {
    return Compare(actual, region, expected, "the expected pattern", label, options);
}

::testing::AssertionResult RegionMatches(const Surface& actual, const RECT& region,
                                         const Surface& expected, POINT from,
                                         const std::string& label, Options options) {
    const RECT source = {from.x, from.y, from.x + (region.right - region.left),
                         from.y + (region.bottom - region.top)};
    if (expected.IsEmpty() || !Inside(source, expected.Width(), expected.Height())) {
        FailureFiles files(label);
        files.WriteWhole("actual", actual);
        files.WriteWhole("expected", expected);
        return ::testing::AssertionFailure()
               << label << ": the expected region " << Describe(source) << " is not inside the "
               << expected.Width() << " x " << expected.Height() << " expected image"
               << files.Notes();
    }
    std::ostringstream what;
    what << "the expected image's " << Describe(source);
    return Compare(actual, region,
                   [&expected, from](int x, int y) {
                       return Straight(expected.Pixel(from.x + x, from.y + y));
                   },
                   what.str(), label, options);
}

::testing::AssertionResult ImageMatches(const Surface& actual, const Surface& expected,
                                        const std::string& label, Options options) {
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height() ||
        actual.IsEmpty()) {
        FailureFiles files(label);
        files.WriteWhole("actual", actual);
        files.WriteWhole("expected", expected);
        return ::testing::AssertionFailure()
               << label << ": the actual image is " << actual.Width() << " x " << actual.Height()
               << ", the expected one " << expected.Width() << " x " << expected.Height()
               << files.Notes();
    }
    return RegionMatches(actual, {0, 0, actual.Width(), actual.Height()}, expected, {0, 0},
                         label, options);
}

::testing::AssertionResult RegionIs(const Surface& actual, const RECT& region, uint32_t argb,
                                    const std::string& label, Options options) {
    return Compare(actual, region, [argb](int, int) { return argb; }, "the colour " + Hex(argb),
                   label, options);
}

::testing::AssertionResult PixelIs(const Surface& actual, int x, int y, uint32_t argb,
                                   const std::string& label, int tolerance) {
    return RegionIs(actual, {x, y, x + 1, y + 1}, argb, label, {tolerance, 1});
}

}  // namespace pixelcheck
