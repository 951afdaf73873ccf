// A temporary device root with a folder for image files, and helpers loading from it by
// their device paths.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/toolkit/imaging_helper.h"
#include "platform/toolkit/surface.h"
#include "tests/common/test_env.h"
#include "tests/imaging/test_images.h"

class ImagingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = m_root.Path() / "img";
        std::filesystem::create_directories(m_dir);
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

    testenv::TempDeviceRoot m_root;
    std::filesystem::path m_dir;  // the host folder of the device folder \img
};
