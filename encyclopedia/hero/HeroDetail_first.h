#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "encyclopedia/hero/HeroDetailPage.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace varsk {

// Page "英雄简介" of the hero detail: portrait, initial abilities and growth, and the four
// skills, of which the chosen one (framed) shows its text below.
class HeroDetail_first : public HeroDetailPage {
 public:
  // Tags of the skill pictures: 6500 plus the skill's index.
  static constexpr int kSkillTagBase = 6500;

  HeroDetail_first(const platform::Rect& frame, platform::Json dataDic);

  // The text's height plus 10.
  float calculationViewHeightWithStr(const std::string& text) const;
  void topImgClickTap(platform::TapGestureRecognizer& recognizer);
  // Shows a skill's text under the skills and fits the scroll height to it.
  void reloadLabSkillWithString(const std::string& text);

  const std::shared_ptr<platform::Label>& lab_skill() const { return lab_skill_; }
  std::int64_t skill_selected() const { return skill_selected_; }
  const std::shared_ptr<platform::ImageView>& selectedImg() const { return selectedImg_; }

 private:
  void addAbilities();
  void addSkills();

  std::shared_ptr<platform::Label> lab_skill_;
  std::int64_t skill_selected_ = 0;
  std::shared_ptr<platform::ImageView> selectedImg_;
};

}  // namespace varsk
