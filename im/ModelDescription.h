#pragma once

#include <optional>
#include <string>

#include "shared/im/IMWire.h"

namespace varsk {

// How the models' debug descriptions show their values: an absent value as "(null)", bytes as
// hex in groups of four bytes between angle brackets.
std::string describeText(const std::optional<std::string>& text);
std::string describeBytes(const std::optional<Bytes>& bytes);

}  // namespace varsk
