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

// The lines that differ between two texts, each with up to `context` unchanged lines around it:
// "- " marks a line only the expected text has, "+ " one only the actual text has, and every
// run of changes starts with "@@ line N @@", N its first line in the expected text. Empty when
// the texts are the same.
std::string lineDiff(const std::string& expected, const std::string& actual, int context = 2);

}  // namespace testsupport

// The screen as describeScreen() gives it, against its snapshot file beside this test.
#define EXPECT_SCREEN_SNAPSHOT(name) \
  EXPECT_TRUE(::testsupport::matchesSnapshot(__FILE__, (name), ::platform::describeScreen()))
#define EXPECT_TEXT_SNAPSHOT(name, text) \
  EXPECT_TRUE(::testsupport::matchesSnapshot(__FILE__, (name), (text)))
