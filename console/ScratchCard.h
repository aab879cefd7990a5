#pragma once

#include "platform/testing/ActionResult.h"

namespace console {

// The player's finger across the middle of the first closed scratch card on screen, from its
// left edge to its right with a little wobble: enough to open it.
platform::ActionResult scratchCard();

}  // namespace console
