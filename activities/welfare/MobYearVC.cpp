/*
 * Fills the two hooks YearRedPacketVC declares for the mobile packet: a fixed look built once on
 * first use, and the prize message written whole onto the card's third small label.
 */
#include "activities/welfare/MobYearVC.h"

#include "platform/foundation/Text.h"

namespace varsk {

const YearRedPacketVC::Look& MobYearVC::look() const {
  static const Look kLook{
      "手机红包",
      2,
      "hongbao2.png",
      "开启即可获得大量达人虎符",
      10,
      "1. 活动时间：即日起至2016年2月29日\n\n2. "
      "兑换条件：每日登录Tolven平台或者APP，且账号游戏局数≥10，"
      "\n\n    且账号绑定手机号\n\n3. 本活动为<喜迎新年 欢庆Varsk>活动第一重好礼，更多精彩好礼"
      "\n\n    请登录平台参与！",
      "hongbao6.png"};
  return kLook;
}

void MobYearVC::writeAmounts(ScratchView& card, const std::string& message) const {
  // The message goes in unsplit, so "50" shows as 达人虎符*50, and an empty message leaves just the
  // prefix.
  card.lab_mesg3()->setText(platform::formatString(kTalliesFormat, message.c_str()));
}

}  // namespace varsk
