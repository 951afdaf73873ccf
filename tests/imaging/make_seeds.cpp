// Writes the seed corpora of the imaging fuzz targets (fuzz/imaging/corpus): small files
// of every format and variant, made by the tests' own writers.
// Usage: imaging_make_seeds CORPUS_DIR
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/imaging/test_images.h"

using testimg::Bytes;

namespace {

uint32_t Pattern(int x, int y) {
    return (x + y) % 3 == 0 ? 0xFFE04020u : (x * y) % 5 == 0 ? 0x8020A0F0u : 0xFF10C010u;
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
    };
    for (const Image& i : images) {
        Put(root / "decode", i.name, i.bytes);
        if (i.name.find(".bmp") != std::string::npos) Put(root / "bmp", i.name, i.bytes);
        if (i.name.find(".webp") == std::string::npos) Put(root / "probe", i.name, i.bytes);
    }
    return 0;
}
