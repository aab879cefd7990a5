#include "im/Person.h"

#include "im/ModelDescription.h"
#include "platform/foundation/Json.h"

namespace varsk {

namespace {
void encodeText(platform::Json& coder, const char* key, const std::optional<std::string>& value) {
  if (value) coder[key] = *value;
}

std::optional<std::string> decodeText(const platform::Json& coder, const char* key) {
  if (!coder.is_object()) return std::nullopt;
  auto it = coder.find(key);
  if (it == coder.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}
}  // namespace

void Person::encodeWithCoder(platform::Json& coder) const {
  if (!coder.is_object()) coder = platform::Json::object();
  encodeText(coder, "myID", myID);
  encodeText(coder, "groupName", groupName);
  encodeText(coder, "checkSum", checkSum);
  encodeText(coder, "userID", userID);
  encodeText(coder, "userName", userName);
  encodeText(coder, "userStatus", userStatus);
  encodeText(coder, "userIP", userIP);
  encodeText(coder, "attribute", attribute);
}

Person Person::initWithCoder(const platform::Json& coder) {
  Person person;
  person.myID = decodeText(coder, "myID");
  person.groupName = decodeText(coder, "groupName");
  person.checkSum = decodeText(coder, "checkSum");
  person.userID = decodeText(coder, "userID");
  person.userName = decodeText(coder, "userName");
  person.userStatus = decodeText(coder, "userStatus");
  person.userIP = decodeText(coder, "userIP");
  person.attribute = decodeText(coder, "attribute");
  return person;
}

std::string Person::description() const {
  return "person-->:groupName:" + describeText(groupName) + ",userName:" + describeText(userName) +
         ",userId:" + describeText(userID) + ",userStatus:" + describeText(userStatus) +
         ",userIP:" + describeText(userIP);
}

}  // namespace varsk
