#pragma once

#include "app/Config.h"

namespace varsk {

// The account the platform's app review logs in with: its recharge entry page carries the note
// that the rewards have nothing to do with the platform's maker.
inline constexpr Setting kRechargeReviewAccount{"recharge_review_account", "lanternfox58"};

}  // namespace varsk
