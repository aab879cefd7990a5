/*
 * Builds the first page from the reply. Under the portrait band come a section with the three
 * initial abilities and their growth, then a row of four tappable skill pictures with their names,
 * and below them the text of the chosen skill. The constructor lays these out in order, then shows
 * skill 1's text. A tap on a skill picture moves the selection frame over it and swaps the text
 * through `reloadLabSkillWithString`, which also refits the scroll height. `skill_selected_` and
 * the frame's position must stay in step; both start at skill 0.
 */
#include "encyclopedia/hero/HeroDetail_first.h"

#include "app/kit/Skin.h"
#include "app/toolbox/Tools.h"
#include "encyclopedia/hero/TapOwner.h"

namespace varsk {

namespace {

using platform::Rect;

constexpr int kSkillCount = 4;
constexpr double kAbilitiesTop = 120;
constexpr double kSkillsTop = 180;
constexpr double kSkillsHeight = 95;
// Where the chosen skill's text starts on the page.
constexpr double kSkillTextTop = 275;
constexpr double kSkillSide = 35;
// Skill i's picture sits at x = 45 + 65 * i, so the four pictures start at 45, 110, 175 and 240.
constexpr double kSkillX = 45, kSkillY = 42, kSkillStep = 65;
constexpr const char* kSelectedFrame = "hero_selected.png";

// Builds keys such as "skImage3" from a prefix and a 1-based number.
std::string numbered(const char* key, int n) { return key + std::to_string(n); }

}  // namespace

HeroDetail_first::HeroDetail_first(const Rect& frame, platform::Json dataDic)
    : HeroDetailPage(frame, std::move(dataDic)) {
  skill_selected_ = 0;
  addPortraitBand();
  addAbilities();
  addSkills();

  const double w = bounds().width();
  // A 600-point panel fills the area behind and below the skill text with the background colour.
  auto below = platform::make<platform::View>(Rect(0, kSkillTextTop, w, 600));
  below->setBackgroundColor(Skin::background());
  scrollView()->addSubview(below);
  // Created with zero height; `reloadLabSkillWithString` then gives it its real frame.
  lab_skill_ = bodyLabel(Rect(10, kSkillTextTop, w - 20, 0));
  lab_skill_->setBackgroundColor(Skin::background());
  scrollView()->addSubview(lab_skill_);
  reloadLabSkillWithString(info("skInfo1"));
}

void HeroDetail_first::addAbilities() {
  const double w = bounds().width();
  auto section = platform::make<platform::View>(Rect(0, kAbilitiesTop, w, 60));
  section->setBackgroundColor(platform::Color::whiteColor());
  scrollView()->addSubview(section);
  addSectionHeader(*section, "初始能力与成长");

  // The three labels share the width less 20 on each side. At 375 points each is 111.67 wide and
  // they start at 20, 131.67 and 243.33, so they touch and the last ends 20 in from the right.
  const double third = (w - 40) / 3;
  struct Ability {
    const char* format;
    const char* base;
    const char* growth;
    double x;
    platform::TextAlignment alignment;
  };
  const Ability abilities[] = {
      {"力量%@(＋%@)", "hStrong", "strongAdd", 20, platform::TextAlignment::Left},
      {"敏捷%@(＋%@)", "hAgility", "agilityAdd", 20 + third, platform::TextAlignment::Center},
      {"智力%@(＋%@)", "hIntellectual", "intellectualAdd", w - 20 - third,
       platform::TextAlignment::Right},
  };
  for (const auto& ability : abilities) {
    auto label = platform::make<platform::Label>(Rect(ability.x, 30, third, 30));
    label->setTextColor(platform::Color::darkGray());
    label->setFont(platform::Font::system(14));
    label->setNumberOfLines(1);
    label->setTextAlignment(ability.alignment);
    // The base value and the growth value read from `hinfo` fill the two "%@" places in order.
    label->setText(formatted(ability.format, {info(ability.base), info(ability.growth)}));
    section->addSubview(label);
  }
}

void HeroDetail_first::addSkills() {
  const double w = bounds().width();
  auto section = platform::make<platform::View>(Rect(0, kSkillsTop, w, kSkillsHeight));
  section->setBackgroundColor(platform::Color::whiteColor());
  scrollView()->addSubview(section);
  addSectionHeader(*section, "技能介绍");

  for (int i = 0; i < kSkillCount; ++i) {
    const double x = kSkillX + kSkillStep * i;
    auto picture = platform::make<platform::ImageView>(Rect(x, kSkillY, kSkillSide, kSkillSide));
    picture->setBackgroundColor(platform::Color::whiteColor());
    picture->setClipsToBounds(true);
    picture->setImageWithURL(Tools::UTF8EncodedString(info(numbered("skImage", i + 1))));
    picture->setUserInteractionEnabled(true);
    // The tag carries the skill's 0-based index, which `topImgClickTap` recovers by subtracting
    // 6500.
    picture->setTag(kSkillTagBase + i);
    picture->setAccessibilityIdentifier(numbered("skill", i + 1));
    picture->addGestureRecognizer(
        std::make_shared<platform::TapGestureRecognizer>([](platform::TapGestureRecognizer& tap) {
          // `tappedOwner` yields the page for this tap, or null, in which case the tap does
          // nothing.
          if (auto* page = tappedOwner<HeroDetail_first>(tap)) page->topImgClickTap(tap);
        }));
    section->addSubview(picture);

    auto name = platform::make<platform::Label>(Rect(x - 10, kSkillY + kSkillSide, 55, 20));
    name->setTextColor(Skin::caption());
    name->setFont(platform::Font::system(12));
    name->setNumberOfLines(1);
    name->setTextAlignment(platform::TextAlignment::Center);
    name->setText(info(numbered("skName", i + 1)));
    section->addSubview(name);
  }

  // The frame is 4 points wider and 7 taller than a picture and starts 2 up and 2 left of skill
  // 0's picture, matching the initial `skill_selected_` of 0.
  selectedImg_ = platform::make<platform::ImageView>(Rect(kSkillX - 2, kSkillY - 2, 39, 42));
  selectedImg_->setBackgroundColor(platform::Color::clear());
  selectedImg_->setImage(platform::Image::named(kSelectedFrame));
  section->addSubview(selectedImg_);
}

float HeroDetail_first::calculationViewHeightWithStr(const std::string& text) const {
  return textHeight(text) + 10;
}

void HeroDetail_first::reloadLabSkillWithString(const std::string& text) {
  const double w = bounds().width();
  // The height is the text's height plus 10, and the content then reaches 275 plus that: a text
  // measuring 130 gives 140 and a content height of 415.
  const float h = calculationViewHeightWithStr(text);
  lab_skill_->setFrame(Rect(10, kSkillTextTop, w - 20, h));
  lab_skill_->setText(text);
  scrollView()->setContentSize({w, h + kSkillTextTop});
}

void HeroDetail_first::topImgClickTap(platform::TapGestureRecognizer& recognizer) {
  const auto* picture = recognizer.view();
  if (!picture) return;
  const std::int64_t n = picture->tag() - kSkillTagBase;
  // Tapping the skill already shown does nothing, and any index outside 0 to 3 is ignored.
  if (n == skill_selected_ || n < 0 || n >= kSkillCount) return;
  skill_selected_ = n;
  Rect frame = selectedImg_->frame();
  // Only x moves: skill 2 puts the frame at 43 + 130 = 173, which is 2 left of its picture at 175.
  frame.origin.x = kSkillX - 2 + kSkillStep * static_cast<double>(n);
  selectedImg_->setFrame(frame);
  // Text keys are 1-based, so index 2 reads "skInfo3".
  reloadLabSkillWithString(info(numbered("skInfo", static_cast<int>(n) + 1)));
}

}  // namespace varsk
