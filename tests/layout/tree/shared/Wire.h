#pragma once
// Shared speaks for the app and the sim: itself and the platform only.
#include "shared/Base64.h"
#include "platform/foundation/Json.h"
#include "sim/Host.h"  // refused
#include "app/kit/Skin.h"  // refused
#include "im/ChatVC.h"  // refused
