/*
 * Checks the three body-limit settings at start-up and hands their values to the shared HTTP
 * client, one limit per kind of fetch. isByteCount accepts one to fifteen decimal digits with no
 * leading zero, so any accepted value is at least 1 and below 10^15.
 */
#include "app/service/BodyLimits.h"

#include <algorithm>
#include <string>

#include "platform/net/HttpClient.h"

namespace varsk {

namespace {
// A limit of another shape stops start-up rather than leaving a request without one.
[[maybe_unused]] const bool kLimitsChecked = Config::checkAtStartUp(kServiceReplyLimit) &&
                                             Config::checkAtStartUp(kPictureLimit) &&
                                             Config::checkAtStartUp(kPageLimit);
}  // namespace

bool isByteCount(std::string_view value) {
  // Example: "8388608" passes; "", "0", "08" and any sixteen-digit string fail, and a sign or a
  // space fails the digit test.
  return !value.empty() && value.size() <= 15 && value.front() != '0' &&
         std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void applyBodyLimits() {
  auto& config = Config::shared();
  auto& client = platform::HttpClient::shared();
  client.setBodyLimit(platform::HttpPurpose::ServiceReply,
                      config.unsignedInteger(kServiceReplyLimit));
  client.setBodyLimit(platform::HttpPurpose::Picture, config.unsignedInteger(kPictureLimit));
  client.setBodyLimit(platform::HttpPurpose::Page, config.unsignedInteger(kPageLimit));
}

}  // namespace varsk
