#pragma once

#include <string>

namespace varsk {

// A tracked action: the event id with its label to the first analytics service, the label as
// the event's name to the second.
void trackEvent(const std::string& eventId, const std::string& label);

}  // namespace varsk
