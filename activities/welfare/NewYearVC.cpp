/*
 * Gives YearRedPacketVC the New Year packet's fixed look, and splits the prize message at a comma
 * into time coins and tallies on the card's first two small labels.
 */
#include "activities/welfare/NewYearVC.h"

#include "platform/foundation/Text.h"

namespace varsk {

const YearRedPacketVC::Look& NewYearVC::look() const {
  static const Look kLook{
      "新年红包",
      1,
      "hongbao1.png",
      "开启即可获得时间金币和达人虎符",
      14,
      "1. 活动时间：即日起至2016年2月29日\n\n2. "
      "兑换条件：每日登录Tolven平台或者APP，且账号游戏局数≥10，"
      "\n\n    即可领取Varsk新年红包\n\n3. 本活动为<喜迎新年 欢庆Varsk>活动第一重好礼，更多精彩好礼"
      "\n\n    请登录平台参与！",
      "hongbao5.png"};
  return kLook;
}

void NewYearVC::writeAmounts(ScratchView& card, const std::string& message) const {
  const auto parts = platform::split(message, ",");
  // For example, "100,5" gives 时间金币*100 and 达人虎符*5, while "1,2,3" writes nothing and leaves both
  // labels as they were.
  if (parts.size() != 2) return;
  card.lab_mesg1()->setText(platform::formatString(kTimeCoinsFormat, parts[0].c_str()));
  card.lab_mesg2()->setText(platform::formatString(kTalliesFormat, parts[1].c_str()));
}

}  // namespace varsk
