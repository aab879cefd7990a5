/*
 * Checks that the launch hands the configured service reply, picture and page body limits to the
 * shared HTTP client, and that the setting refuses values that are not a plain positive decimal
 * number. TearDown resets the configuration and reapplies the limits, so later tests in the same
 * process see the default limits again.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/service/BodyLimits.h"
#include "platform/net/HttpClient.h"
#include "tests/support/ShellTest.h"

namespace {

using platform::HttpClient;
using platform::HttpPurpose;

class BodyLimitsTest : public shelltest::ShellTest {
 protected:
  void TearDown() override {
    // The shared client outlives the test: it goes back to the limits of the defaults.
    varsk::Config::reset();
    varsk::applyBodyLimits();
    ShellTest::TearDown();
  }
};

TEST_F(BodyLimitsTest, TheLaunchGivesTheHttpClientTheLimitsOfTheSettings) {
  auto& config = varsk::Config::shared();
  config.set(varsk::kServiceReplyLimit, "1000");
  config.set(varsk::kPictureLimit, "2000");
  config.set(varsk::kPageLimit, "3000");
  launch();
  auto& client = HttpClient::shared();
  EXPECT_EQ(client.bodyLimit(HttpPurpose::ServiceReply), 1000u);
  EXPECT_EQ(client.bodyLimit(HttpPurpose::Picture), 2000u);
  EXPECT_EQ(client.bodyLimit(HttpPurpose::Page), 3000u);
}

TEST_F(BodyLimitsTest, ALimitOfAnotherShapeIsRefused) {
  // Refused: empty, zero, a leading zero, a sign, a unit, exponent notation and a 16-digit number.
  for (const char* value : {"", "0", "010", "-5", "5MB", "1e6", "1000000000000000"}) {
    SCOPED_TRACE(value);
    EXPECT_THROW(varsk::Config::shared().set(varsk::kPageLimit, value), varsk::InvalidSetting);
  }
  EXPECT_NO_THROW(varsk::Config::shared().set(varsk::kPageLimit, "1"));
}

}  // namespace
