// A test screen per test, and a check that no scripted modal loop was left waiting.
#pragma once

#include <gtest/gtest.h>

#include "emulator/toolkit/test_screen.h"

class ToolkitTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_TRUE(screen.Errors().empty()) << screen.Errors().front();
        EXPECT_EQ(screen.PendingActions(), 0u) << "scripted actions never ran";
    }
    emu::test::TestScreen screen;
};
