#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/testing/DescribeScreen.h"

namespace testsupport {

// Compares `text` with the snapshot file `name`.txt in the snapshots folder beside the test
// source `testFile` (tests/home/x_test.cpp keeps tests/home/snapshots/NAME.txt). With
// VARSK_UPDATE_SNAPSHOTS=1 in the environment the file is written instead, so a change of
// screen shows in review as a diff of the file.
::testing::AssertionResult matchesSnapshot(const char* testFile, const std::string& name,
                                           const std::string& text);

}  // namespace testsupport

// The screen as describeScreen() gives it, against its snapshot file beside this test.
#define EXPECT_SCREEN_SNAPSHOT(name) \
  EXPECT_TRUE(::testsupport::matchesSnapshot(__FILE__, (name), ::platform::describeScreen()))
#define EXPECT_TEXT_SNAPSHOT(name, text) \
  EXPECT_TRUE(::testsupport::matchesSnapshot(__FILE__, (name), (text)))
