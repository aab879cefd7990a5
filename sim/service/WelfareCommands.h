#pragma once

#include "sim/service/CommandContext.h"

namespace sim {

// Welfare gifts: the award types, the daily tiger tally (`rst`/`num` replies), the app gift
// and the festival red packets (`code`/`data`/`message` replies), the one-yuan gift (bare
// envelope codes 2612 and 2613 or an order string; bought once the order is paid), the ten-year
// gift (activity family) and the recharge lottery check. Every gift is claimed once a day per
// account.
class WelfareCommands {
 public:
  static void addTo(CommandTable& table);
};

}  // namespace sim
