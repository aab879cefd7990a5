#pragma once

#include "activities/welfare/YearRedPacketVC.h"

namespace varsk {

// "手机红包": the packet of tiger tallies for accounts with a bound mobile (red-packet type 2).
class MobYearVC : public YearRedPacketVC {
 public:
  static constexpr const char* kTalliesFormat = "达人虎符*%s";

 protected:
  const Look& look() const override;
  // The whole message as the amount.
  void writeAmounts(ScratchView& card, const std::string& message) const override;
};

}  // namespace varsk
