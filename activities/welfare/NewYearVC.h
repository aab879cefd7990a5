#pragma once

#include "activities/welfare/YearRedPacketVC.h"

namespace varsk {

// "新年红包": the New Year packet of time coins and tiger tallies (red-packet type 1).
class NewYearVC : public YearRedPacketVC {
 public:
  static constexpr const char* kTimeCoinsFormat = "时间金币*%s";
  static constexpr const char* kTalliesFormat = "达人虎符*%s";

 protected:
  const Look& look() const override;
  // Both amounts, only when the message holds exactly two.
  void writeAmounts(ScratchView& card, const std::string& message) const override;
};

}  // namespace varsk
