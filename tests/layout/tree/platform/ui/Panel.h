#pragma once
// The platform knows nothing above it.
#include <vector>
#include "Panel_part.h"
#include "platform/foundation/Log.h"
#include "shared/Config.h"  // refused
#include "app/kit/Skin.h"  // refused
