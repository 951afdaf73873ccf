// A temporary folder for image files and a helper loaded from it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/toolkit/imaging_helper.h"
#include "platform/toolkit/surface.h"
#include "tests/imaging/test_images.h"

class ImagingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "lfimg-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::filesystem::path Write(const std::string& name, const testimg::Bytes& bytes) {
        std::filesystem::path p = m_dir / name;
        testimg::WriteFile(p, bytes);
        return p;
    }
    int Load(ImagingHelper& helper, const std::filesystem::path& path, bool orient = true,
             bool deferred = true, bool thumbnails = true) {
        std::u16string text = testimg::PathText(path);
        return helper.LoadImageW(text.c_str(), orient, deferred, thumbnails);
    }
    // Loads bytes written to a file of the given name; the load's result.
    int LoadBytes(ImagingHelper& helper, const testimg::Bytes& bytes,
                  const std::string& name = "image") {
        return Load(helper, Write(name, bytes));
    }

    std::filesystem::path m_dir;
};
