#pragma once

#include "shared/Config.h"

namespace varsk {

// The account the store reviewers log in with. The recharge entry page shows them its note and
// the welfare pages leave out the paid gift.
inline constexpr Setting kReviewAccount{"review_account", "lanternfox58"};

}  // namespace varsk
