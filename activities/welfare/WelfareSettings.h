#pragma once

#include "shared/Config.h"

namespace varsk {

// The maker's hosts whose web gift pages may receive the session ticket: host names separated
// by commas, compared without case. A gift address elsewhere is opened without the ticket.
inline constexpr Setting kWelfareGiftHosts{"welfare_gift_hosts", "127.0.0.1"};

// The page of the New Year event on the page-view site that the red-packet pages share.
inline constexpr Setting kRedPacketSharePage{"red_packet_share_page", "newyear2016"};

}  // namespace varsk
