#pragma once

#include <optional>
#include <string>

#include "platform/foundation/JsonFwd.h"

namespace varsk {

// One friend of the logged-in IM account. Every property starts absent.
class Person {
 public:
  std::optional<std::string> myID;
  std::optional<std::string> groupName;
  std::optional<std::string> checkSum;  // the group's check value, signed decimal
  std::optional<std::string> userID;
  std::optional<std::string> userName;
  std::optional<std::string> userStatus;  // "1" online, "0" offline
  std::optional<std::string> userIP;      // the u32 address as a signed decimal
  std::optional<std::string> attribute;   // one character

  // Keyed coding: each property under its own name; an absent property is not written, and a
  // missing key decodes as absent.
  void encodeWithCoder(platform::Json& coder) const;
  static Person initWithCoder(const platform::Json& coder);

  std::string description() const;
  bool operator==(const Person&) const = default;
};

}  // namespace varsk
