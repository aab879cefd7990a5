/*
 * Checks telephone URLs and records each call in a process-wide list in place of dialling; the
 * confirms setting gives the player's answer when the system asks first.
 */
#include "platform/services/sound/PhoneDialer.h"

#include "platform/foundation/Text.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"

namespace platform {

namespace {
std::vector<PhoneDialer::Call>& callList() {
  static std::vector<PhoneDialer::Call> calls;
  return calls;
}

std::string numberOf(const std::string& url) {
  if (startsWith(url, "tel://")) return url.substr(6);
  if (startsWith(url, "tel:")) return url.substr(4);
  return {};
}
}  // namespace

bool PhoneDialer::isTelephoneURL(const std::string& url) {
  return startsWith(url, "tel:") && !numberOf(url).empty();
}

bool PhoneDialer::openURL(const std::string& url, bool askFirst) {
  if (!isTelephoneURL(url)) return false;
  auto number = percentDecode(numberOf(url));
  // The number is percent-decoded first, so "tel:%2B44" gives "+44"; a failed decode, an empty
  // number or any character outside digits, + * # , ; - ( ) and space refuses the URL.
  if (!number || number->empty() ||
      number->find_first_not_of("0123456789+*#,;-() ") != std::string::npos)
    return false;
  // Without askFirst the number is always dialled; with it, the setting decides, defaulting to
  // yes, and a declined call is still listed.
  bool dialled = !askFirst || ServiceSettings::shared().flag(kConfirmsSetting, true);
  callList().push_back({*number, askFirst, dialled});
  ServiceRecorder::shared().record(
      kService, "call", {{"number", *number}, {"asked", askFirst}, {"dialled", dialled}});
  return true;
}

const std::vector<PhoneDialer::Call>& PhoneDialer::calls() { return callList(); }

void PhoneDialer::reset() { callList().clear(); }

}  // namespace platform
