#pragma once

#include <string>

#include "platform/foundation/JsonFwd.h"
#include "sim/service/CommandContext.h"
#include "sim/service/ServiceData.h"

namespace sim {

// Encyclopedia commands: heroes and items with their details, the versioned soul-item and
// material exchange, and the player's skins.
class EncyclopediaCommands {
 public:
  static void addTo(CommandTable& table);
  // Replaces a soul-item list and moves its kind's version on; false for a name that is none
  // of the lists.
  static bool publishSoulList(ServiceData& data, const std::string& list,
                              const platform::Json& rows);
};

}  // namespace sim
