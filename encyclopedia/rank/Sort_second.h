/*
 * Opens the ranking 武勋神将榜 from its own path, with its own analytics event.
 */
#pragma once

#include "encyclopedia/rank/SortPageVC.h"

namespace varsk {

// The ranking "武勋神将榜".
class Sort_second : public SortPageVC {
 public:
  Sort_second()
      : SortPageVC(
            {"武勋神将榜", "/DaDizOza/apprank/jssj", "event_WuXunShenjiangBang", "武勋神将榜"}) {}
};

}  // namespace varsk
