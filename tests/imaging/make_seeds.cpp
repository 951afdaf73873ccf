// Writes the seed corpora of the imaging fuzz targets (fuzz/imaging/corpus): small files
// of every format and variant, made by the tests' own writers.
// Usage: imaging_make_seeds CORPUS_DIR
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/imaging/test_images.h"

using testimg::Bytes;

namespace {

// Two of the three colours are opaque and one has alpha 0x80, so the writers get partial
// transparency too. A pixel in row 0 or column 0 has the product 0, so (1, 0) is half-transparent,
// while (1, 1), with sum 2 and product 1, is 0xFF10C010.
uint32_t Pattern(int x, int y) {
    return (x + y) % 3 == 0 ? 0xFFE04020u : (x * y) % 5 == 0 ? 0x8020A0F0u : 0xFF10C010u;
}

// Overwrites four bytes in place, highest first, the order PNG uses. The buffer is never grown, so
// at + 3 must already be inside it.
void Be32(Bytes& b, size_t at, uint32_t v) {
    b[at] = v >> 24, b[at + 1] = v >> 16, b[at + 2] = v >> 8, b[at + 3] = v;
}

// A frame of 4096 x 65535 in a 1 x 1 screen whose data holds only its first row: only the
// visible row may be walked.
Bytes TallGifFrame() {
    Bytes gif = testimg::MakeGif(4096, 1, [](int, int) { return 0xFF00FF00u; });
    // The screen's width and height are little-endian 16-bit values at bytes 6 and 8. The frame
    // keeps its own width of 4096.
    gif[6] = 1, gif[7] = 0, gif[8] = 1, gif[9] = 0;
    // The first block follows the 6-byte signature and the 7-byte screen descriptor.
    size_t at = 13;
    // A set top bit means a global colour table of 3-byte entries comes next; size bits of 7 give
    // 2 << 7 = 256 entries, 768 bytes.
    if (gif[10] & 0x80) at += 3u * (2u << (gif[10] & 7));
    while (gif[at] == 0x21) {
        at += 2;
        while (gif[at]) at += gif[at] + 1u;
        ++at;
    }
    // Now at is on the image descriptor: its height is the 16-bit value 7 bytes in.
    gif[at + 7] = 0xFF, gif[at + 8] = 0xFF;
    return gif;
}

// An interlaced PNG header of 8192 x 8192 (256 MiB held whole) over 8 x 8 pixels of data.
Bytes InterlacedPngBomb() {
    Bytes png = testimg::MakePng(8, 8, Pattern);
    Be32(png, 16, 8192);
    Be32(png, 20, 8192);
    // Byte 28 is the last of the 13 header data bytes, the interlace method; 1 is Adam7.
    png[28] = 1;
    // The checksum covers the chunk's type and data, 4 + 13 bytes from offset 12, so it has to be
    // computed after the edits above.
    Be32(png, 29, testimg::Crc32(png.data() + 12, 17));
    return png;
}

// A GIF whose screen is 8192 x 8192.
Bytes GifScreenBomb() {
    Bytes gif = testimg::MakeGif(8, 8, Pattern);
    // Little-endian 0x2000 is 8192.
    gif[7] = 0x20, gif[9] = 0x20, gif[6] = gif[8] = 0;
    return gif;
}

void Put(const std::filesystem::path& dir, const std::string& name, const Bytes& b) {
    std::filesystem::create_directories(dir);
    testimg::WriteFile(dir / name, b);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const Bytes thumb = testimg::MakeJpeg(8, 8, Pattern, {});
    // Runs for 1 and 6 only; just the second block carries a thumbnail.
    for (int o = 1; o <= 8; o += 5) {
        Bytes exif = testimg::MakeExifBlock(o, o == 6 ? thumb : Bytes{});
        Put(root / "exif", "orientation" + std::to_string(o), Bytes(exif.begin() + 6, exif.end()));
    }

    struct Image {
        std::string name;
        Bytes bytes;
    };
    testimg::JpegOptions progressive, arithmetic, grey, cmyk, rotated;
    progressive.progressive = true;
    arithmetic.arithmetic = true;
    grey.grey = true;
    cmyk.cmyk = true;
    rotated.orientation = 6;
    rotated.thumbnail = thumb;
    // A width of 9 leaves BMP rows that need padding: 27 bytes of 24-bit pixels are padded to 28.
    const Image images[] = {
        {"baseline.jpg", testimg::MakeJpeg(16, 12, Pattern, {})},
        {"progressive.jpg", testimg::MakeJpeg(16, 12, Pattern, progressive)},
        {"arithmetic.jpg", testimg::MakeJpeg(16, 12, Pattern, arithmetic)},
        {"grey.jpg", testimg::MakeJpeg(16, 12, Pattern, grey)},
        {"cmyk.jpg", testimg::MakeJpeg(16, 12, Pattern, cmyk)},
        {"rotated-thumb.jpg", testimg::MakeJpeg(16, 12, Pattern, rotated)},
        {"rgba.png", testimg::MakePng(9, 7, Pattern)},
        {"transparent.gif", testimg::MakeGif(9, 7, Pattern, 1)},
        {"lossless.webp", testimg::MakeWebP(9, 7, Pattern, true)},
        {"lossy.webp", testimg::MakeWebP(9, 7, Pattern, false)},
        {"1bit.bmp", testimg::MakeBmp(9, 7, Pattern, 1)},
        {"4bit.bmp", testimg::MakeBmp(9, 7, Pattern, 4)},
        {"8bit.bmp", testimg::MakeBmp(9, 7, Pattern, 8)},
        {"24bit.bmp", testimg::MakeBmp(9, 7, Pattern, 24)},
        {"32bit.bmp", testimg::MakeBmp(9, 7, Pattern, 32)},
        {"rle8.bmp", testimg::MakeBmp(9, 7, Pattern, 8, true)},
        {"rle4.bmp", testimg::MakeBmp(9, 7, Pattern, 4, true)},
        {"tall-frame.gif", TallGifFrame()},
        {"interlaced-bomb.png", InterlacedPngBomb()},
        {"screen-bomb.gif", GifScreenBomb()},
    };
    for (const Image& i : images) {
        Put(root / "decode", i.name, i.bytes);
        // One image may seed several targets: 24bit.bmp goes to decode, bmp and probe, lossy.webp
        // to decode alone.
        if (i.name.find(".bmp") != std::string::npos) Put(root / "bmp", i.name, i.bytes);
        if (i.name.find(".webp") == std::string::npos) Put(root / "probe", i.name, i.bytes);
    }
    return 0;
}
