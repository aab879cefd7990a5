#pragma once

#include <string>

#include "encyclopedia/hero/HeroDetailPage.h"

namespace varsk {

// Page "灵技能" of the hero detail: portrait, the spirit skill with its figures (cooldown,
// mana, range, area), its active and passive effects and its texts of levels 1 to 4.
class HeroDetail_third : public HeroDetailPage {
 public:
  HeroDetail_third(const platform::Rect& frame, platform::Json dataDic);

  // The text's height.
  float calculationViewHeightWithStr(const std::string& text) const;
  // The effects and the level texts, from the figures `lskInfo1` holds (null when it holds no
  // JSON object).
  void createBottomViewWithDic(const platform::Json& figures);

 private:
  void addSpiritSkillHeader(const platform::Json& figures);
  void growContentTo(double height);
};

}  // namespace varsk
