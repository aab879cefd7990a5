#pragma once

#include <string>

#include <gtest/gtest.h>

namespace testsupport {

// What body writes to standard error, where the app logs.
template <typename Body>
std::string logOf(Body body) {
  testing::internal::CaptureStderr();
  body();
  return testing::internal::GetCapturedStderr();
}

}  // namespace testsupport
