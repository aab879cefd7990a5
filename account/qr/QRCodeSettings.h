#pragma once

#include "shared/Config.h"

namespace varsk {

// The maker's hosts whose QR codes may log the PC game in: host names separated by commas,
// compared without case. A scanned code is sent only when it is an http or https address on
// one of them.
inline constexpr Setting kQRCodeLoginHosts{"qr_login_hosts", "127.0.0.1"};

}  // namespace varsk
