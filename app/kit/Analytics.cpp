/*
 * Sends one tracked action to both analytics services: the id and label go to the first service,
 * and only the label goes to the second.
 */
#include "app/kit/Analytics.h"

#include "platform/services/analytics/FirstAnalytics.h"
#include "platform/services/analytics/SecondAnalytics.h"

namespace varsk {

void trackEvent(const std::string& eventId, const std::string& label) {
  platform::FirstAnalytics::shared().event(eventId, label);
  platform::SecondAnalytics::shared().trackEvent(label);
}

}  // namespace varsk
