/*
 * Opens the ranking 绝世名将榜 from its own path, with its own analytics event.
 */
#pragma once

#include "encyclopedia/rank/SortPageVC.h"

namespace varsk {

// The ranking "绝世名将榜".
class Sort_first : public SortPageVC {
 public:
  Sort_first()
      : SortPageVC({"绝世名将榜", "/DaDizOza/apprank/fourseason", "event_JueShiMingJiangBang",
                    "绝世名将榜"}) {}
};

}  // namespace varsk
