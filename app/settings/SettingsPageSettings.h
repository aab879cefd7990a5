#pragma once

#include "shared/Config.h"

namespace varsk {

// The customer-service telephone number the settings and feedback pages show and dial.
inline constexpr Setting kCustomerServicePhone{"customer_service_phone", "400-000-0000"};

}  // namespace varsk
