// A progressive JPEG drawn at 1/8 skips its luma AC scans, and its pixels are those of a
// full decode at 1/8 by libjpeg-turbo's own djpeg, for several scan scripts and samplings.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "emulator/gfx/byte_source.h"
#include "emulator/gfx/decoders.h"
#include "emulator/gfx/jpeg_scan_filter.h"
#include "platform/toolkit/surface.h"
#include "tests/common/pixel_check.h"
#include "tests/imaging/imaging_fixture.h"

namespace {

bool Have(const char* tool) {
    // The shell's command -v exits with 0 when it finds the tool; its output is discarded.
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

bool RunCommand(const std::string& command) {
    int rc = std::system(command.c_str());
    // The result of system is a wait status, not an exit code. A command ended by a signal counts
    // as failed.
    return WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

// Gradients with noise on top, so that the blocks have AC detail for the scans to carry.
void WritePpm(const std::filesystem::path& p, int w, int h) {
    std::ofstream out(p, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps, so the noise depends on the position alone and the
            // picture is the same on every run.
            uint32_t n = static_cast<uint32_t>(x * 2654435761u ^ y * 2246822519u);
            n ^= n >> 13;
            // The sum may pass 255 and wraps: at x = 202 the gradient is 253, and with noise 31
            // the byte is 284 - 256 = 28.
            const char px[3] = {static_cast<char>((x * 255 / w + (n & 31)) & 0xFF),
                                static_cast<char>((y * 255 / h + (n >> 8 & 31)) & 0xFF),
                                static_cast<char>(((x + y) & 255) ^ (n >> 16 & 15))};
            out.write(px, 3);
        }
}

// A binary PPM's (or, for grey, PGM's) pixels as 0xFFRRGGBB; empty when it cannot be read.
std::vector<uint32_t> ReadPpm(const std::filesystem::path& p, int* w, int* h) {
    std::ifstream in(p, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> *w >> *h >> max;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more could
    // swallow pixel bytes that look like whitespace.
    in.get();
    std::vector<uint32_t> px;
    // A file that could not be opened also ends here, since its magic is still empty.
    if ((magic != "P6" && magic != "P5") || max != 255) return px;
    const int channels = magic == "P6" ? 3 : 1;
    for (int i = 0; i < *w * *h; ++i) {
        unsigned char c[3];
        // A file cut short gives an empty result, not part of a picture.
        if (!in.read(reinterpret_cast<char*>(c), channels)) return {};
        if (channels == 1) c[1] = c[2] = c[0];
        px.push_back(0xFF000000u | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2]);
    }
    return px;
}

}  // namespace

TEST_F(ImagingTest, ProgressiveAtOneEighthEqualsAFullDecode) {
    if (!Have("cjpeg") || !Have("djpeg"))
        GTEST_SKIP() << "cjpeg/djpeg not found (libjpeg-turbo-progs)";
    // In a script, "0: 1 5 0 2" sends coefficients 1 to 5 of component 0, the luma, and holds back
    // their low 2 bits for later scans.
    const struct {
        const char* name;
        const char* sample;  // cjpeg -sample
        const char* scans;   // a cjpeg scan script; empty: cjpeg -progressive's own
        bool grey;
    } cases[] = {
        {"default-420", "2x2", "", false},
        {"default-444", "1x1", "", false},
        {"default-422", "2x1", "", false},
        {"grey", "1x1", "", true},
        // Spectral selection only, the DC scan not interleaved.
        {"spectral-420", "2x2",
         "0: 0 0 0 0; 1: 0 0 0 0; 2: 0 0 0 0;"
         "0: 1 9 0 0; 0: 10 63 0 0; 1: 1 63 0 0; 2: 1 63 0 0;", false},
        // Successive approximation of everything, luma AC in three bands.
        {"approximation-420", "2x2",
         "0,1,2: 0 0 0 2; 0: 1 5 0 2; 0: 6 20 0 2; 0: 21 63 0 2; 1: 1 63 0 1; 2: 1 63 0 1;"
         "0,1,2: 0 0 2 1; 0,1,2: 0 0 1 0; 0: 1 63 2 1; 0: 1 63 1 0; 1: 1 63 1 0; 2: 1 63 1 0;",
         false},
    };
    const std::filesystem::path ppm = m_dir / "src.ppm";
    // 203 = 25 x 8 + 3 and 157 = 19 x 8 + 5, so the last blocks are partial and the size at 1/8
    // rounds up to 26 x 20.
    const int w = 203, h = 157;  // not multiples of the block size
    WritePpm(ppm, w, h);
    for (const auto& c : cases) {
        const std::filesystem::path jpg = m_dir / (std::string(c.name) + ".jpg");
        const std::filesystem::path ref = m_dir / (std::string(c.name) + ".ppm");
        std::string cmd = "cjpeg -quality 90 -sample " + std::string(c.sample);
        if (c.grey) cmd += " -grayscale";
        if (*c.scans) {
            const std::filesystem::path script = m_dir / (std::string(c.name) + ".scans");
            // The temporary stream is closed at the end of this statement, so the script is
            // complete on disk before cjpeg reads it.
            std::ofstream(script) << c.scans;
            cmd += " -scans " + script.string();
        } else {
            cmd += " -progressive";
        }
        ASSERT_TRUE(RunCommand(cmd + " -outfile " + jpg.string() + " " + ppm.string())) << c.name;
        // The reference is made from the same JPEG, so the encoder's losses are in both pictures
        // and only the decoding can differ.
        ASSERT_TRUE(RunCommand("djpeg -scale 1/8 -ppm -outfile " + ref.string() + " " + jpg.string()))
            << c.name;
        int rw = 0, rh = 0;
        const std::vector<uint32_t> expected = ReadPpm(ref, &rw, &rh);
        ASSERT_FALSE(expected.empty()) << c.name;

        const testimg::Bytes bytes = testimg::ReadFile(jpg);
        emu::MemorySource source(bytes.data(), bytes.size());
        std::vector<std::pair<uint64_t, uint64_t>> keep;
        // At 1/8 a luma block becomes one pixel, which its DC value alone decides. In 4:2:0 a
        // chroma block spans 2 x 2 of those pixels, so chroma AC still matters. Without this check
        // a full decode would pass the comparison too.
        ASSERT_TRUE(emu::WithoutLumaAcScans(source, &keep)) << c.name << ": shortcut not taken";
        uint64_t kept = 0;
        // Each range excludes its end; a sum below the file size proves that something was left
        // out.
        for (const auto& [from, to] : keep) kept += to - from;
        EXPECT_LT(kept, bytes.size()) << c.name;

        Surface out;
        std::string error;
        // The decoder gets the whole source, not the kept ranges, and the size that djpeg
        // produced.
        ASSERT_TRUE(emu::DecodeJpeg(source, rw, rh, &out, &error)) << c.name << ": " << error;
        ASSERT_EQ(out.Width(), rw) << c.name;
        ASSERT_EQ(out.Height(), rh) << c.name;
        // No tolerance is given: the pixels must be equal.
        EXPECT_TRUE(pixelcheck::RegionFollows(
            out, {0, 0, rw, rh},
            [&expected, rw](int x, int y) { return expected[static_cast<size_t>(y) * rw + x]; },
            c.name));
    }
}
