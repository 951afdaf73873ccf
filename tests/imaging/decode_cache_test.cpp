// Decoded pictures are kept by their file's stamp: unchanged files are not decoded again,
// changed ones are, and GetDC's surface is the caller's own copy.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include "emulator/gfx/decode_cache.h"
#include "tests/common/pixel_check.h"
#include "tests/imaging/imaging_fixture.h"

namespace {

uint32_t CentreOf(ImagingHelper& image) {
    Surface* s = image.GetDC();
    return s ? s->Pixel(s->Width() / 2, s->Height() / 2) : 0;
}

}  // namespace

TEST_F(ImagingTest, KeptPixelsFollowTheFileStampAndGetDcIsACopy) {
    emu::DecodeCache::Instance().Clear();
    const testimg::Bytes red = testimg::MakePng(40, 40, [](int, int) { return 0xFFFF0000u; });
    const testimg::Bytes green = testimg::MakePng(40, 40, [](int, int) { return 0xFF00FF00u; });
    ASSERT_EQ(red.size(), green.size());
    const std::filesystem::path p = Write("bg.png", red);
    {
        ImagingHelper first;
        ASSERT_EQ(Load(first, p), 1);
        ASSERT_EQ(CentreOf(first), 0xFFFF0000u);
        first.GetDC()->FillRect({0, 0, 40, 40}, 0xFF0000FFu);  // the caller draws on it
    }
    ImagingHelper again;
    ASSERT_EQ(Load(again, p), 1);
    EXPECT_EQ(CentreOf(again), 0xFFFF0000u) << "the next load starts from the clean picture";

    // Rewritten in place with its size, inode and time kept: the stamp is unchanged, so the
    // kept pixels serve (proof that nothing was decoded).
    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    {
        FILE* f = std::fopen(p.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(green.data(), 1, green.size(), f), green.size());
        std::fclose(f);
    }
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    ImagingHelper same;
    ASSERT_EQ(Load(same, p), 1);
    EXPECT_EQ(CentreOf(same), 0xFFFF0000u);

    // A new modification time is a new file: decoded as it now is, by load and by Draw.
    const timespec later[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), later, 0), 0);
    ImagingHelper changed;
    ASSERT_EQ(Load(changed, p), 1);
    EXPECT_EQ(CentreOf(changed), 0xFF00FF00u);
    Surface s(10, 10);
    RECT r = {0, 0, 10, 10};
    ASSERT_EQ(changed.Draw(&s, &r, false, false), 1);
    EXPECT_TRUE(pixelcheck::RegionIs(s, r, 0xFF00FF00u, "drawn as it now is"));
}

TEST_F(ImagingTest, KeptPixelsStayWithinTheBoundLeastRecentGoingFirst) {
    emu::DecodeCache& cache = emu::DecodeCache::Instance();
    cache.Clear();
    const testimg::Bytes png = testimg::MakePng(512, 512, [](int, int) { return 0xFF102030u; });
    const std::filesystem::path used = Write("used.png", png);
    for (int i = 0; i < 40; ++i) {
        ImagingHelper image;
        ASSERT_EQ(Load(image, Write("p" + std::to_string(i) + ".png", png)), 1);
        ASSERT_NE(image.GetDC(), nullptr);
        ImagingHelper usedAgain;  // before every new one
        ASSERT_EQ(Load(usedAgain, used), 1);
        ASSERT_NE(usedAgain.GetDC(), nullptr);
        EXPECT_LE(cache.KeptBytes(), emu::DecodeCache::kBoundBytes);
    }
    EXPECT_GT(cache.KeptBytes(), emu::DecodeCache::kBoundBytes / 2);
    // The recently used picture is still kept: rewritten behind the stamp, it shows as before.
    struct stat st;
    ASSERT_EQ(stat(used.c_str(), &st), 0);
    const testimg::Bytes other = testimg::MakePng(512, 512, [](int, int) { return 0xFF302010u; });
    ASSERT_EQ(other.size(), png.size());
    testimg::WriteFile(used, other);
    struct stat now;
    ASSERT_EQ(stat(used.c_str(), &now), 0);
    ASSERT_EQ(now.st_ino, st.st_ino) << "rewritten in place";
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, used.c_str(), times, 0), 0);
    ImagingHelper again;
    ASSERT_EQ(Load(again, used), 1);
    ASSERT_NE(again.GetDC(), nullptr);
    EXPECT_EQ(again.GetDC()->Pixel(3, 0), 0xFF102030u);
}
