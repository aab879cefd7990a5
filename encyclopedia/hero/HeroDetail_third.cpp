/*
 * Builds the third page from the spirit skill in `hinfo`. It has a bordered header with the
 * skill's picture, name and four captioned figures, a white block with the active and passive
 * effects, and a grey block with the texts of levels 1 to 4. The figures and both effects come
 * from a JSON object encoded as a string in "lskInfo1"; anything else becomes a null `Json`.
 * Heights are measured before anything is placed. The effects block ends exactly where the level
 * block starts, and the scroll content only grows past the page's own height.
 */
#include "encyclopedia/hero/HeroDetail_third.h"

#include <optional>
#include <string_view>

#include "app/kit/Skin.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/toolbox/Tools.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace varsk {

namespace {

using platform::Json;
using platform::Rect;

constexpr double kHeaderTop = 120;
constexpr double kHeaderHeight = 60;
constexpr double kEffectsTop = 180;
// Below the effects: their 10 points of margins and the 180 points above them.
constexpr double kAboveLevels = 190;
// Shown for a range or an area without a value: the skill acts on the hero itself.
constexpr const char* kSelf = "自身";

struct Figure {
  const char* key;
  const char* caption;
  std::size_t captionLength;
  bool selfWhenEmpty;
};
// Each caption length is the caption's character count including its full-width colon, so only the
// caption takes the caption colour; only range and area fall back to the self text.
constexpr Figure kFigures[] = {
    {"lengque", "冷却：", 3, false},
    {"haomo", "耗魔：", 3, false},
    {"shifang", "释放距离：", 5, true},
    {"shengxiao", "生效范围：", 5, true},
};

std::string figureText(const Json& figures, const Figure& figure) {
  std::string value = platform::jsonText(figures, figure.key);
  // The fallback applies only when the figures decoded to an object; with null figures, range and
  // area stay empty like the others.
  if (figures.is_object() && value.empty() && figure.selfWhenEmpty) value = kSelf;
  return figure.caption + value;
}

}  // namespace

HeroDetail_third::HeroDetail_third(const Rect& frame, Json dataDic)
    : HeroDetailPage(frame, std::move(dataDic)) {
  addPortraitBand();
  // Figures that are missing or no JSON object show their captions without values.
  const auto text = platform::jsonString(hinfo(), "lskInfo1");
  // A missing "lskInfo1" string is passed on as no text at all.
  std::optional<Json> figures =
      ToolForCoding::jsonStrToObject(text ? std::optional<std::string_view>(*text) : std::nullopt);
  // Anything decoded that is not an object is replaced by null, which both builders take as having
  // no figures.
  const Json decoded = figures && figures->is_object() ? *figures : Json();
  addSpiritSkillHeader(decoded);
  createBottomViewWithDic(decoded);
}

void HeroDetail_third::addSpiritSkillHeader(const Json& figures) {
  const double w = bounds().width();
  auto header = platform::make<platform::View>(Rect(0, kHeaderTop, w, kHeaderHeight));
  header->setBackgroundColor(Skin::background());
  header->layer().setBorderColor(platform::Color::lightGray());
  header->layer().setBorderWidth(0.5);
  header->setClipsToBounds(true);
  scrollView()->addSubview(header);

  auto picture = platform::make<platform::ImageView>(Rect(10, 5, 50, 50));
  picture->setBackgroundColor(platform::Color::whiteColor());
  picture->setImageWithURL(Tools::UTF8EncodedString(info("lskImage1")));
  header->addSubview(picture);

  auto name = platform::make<platform::Label>(Rect(70, 2, w - 80, 25));
  name->setTextColor(platform::Color::black());
  name->setFont(platform::Font::system(15));
  name->setNumberOfLines(1);
  name->setTextAlignment(platform::TextAlignment::Left);
  name->setText(info("lskName1"));
  header->addSubview(name);

  const double half = (w - 80) / 2;
  const auto font = platform::Font::system(11);
  // The four figures form a 2-by-2 grid to the right of the picture: index i goes to column i % 2
  // and row i / 2, so the area figure sits at x = 70 + half, y = 41.
  for (int i = 0; i < 4; ++i) {
    const Figure& figure = kFigures[i];
    auto label =
        platform::make<platform::Label>(Rect(70 + half * (i % 2), 25 + 16 * (i / 2), half, 14));
    label->setTextColor(platform::Color::darkGray());
    label->setFont(font);
    label->setNumberOfLines(1);
    label->setTextAlignment(platform::TextAlignment::Left);
    label->setAttributedText(captioned(figureText(figures, figure), figure.captionLength,
                                       platform::Color::darkGray(), font));
    header->addSubview(label);
  }
}

void HeroDetail_third::createBottomViewWithDic(const Json& figures) {
  const double w = bounds().width();
  const auto font = platform::Font::system(14);
  // Each effect is a caption, a line break and the effect's text; the first 3 characters take the
  // caption colour.
  const std::string active = formatted("主动：\n%@", {platform::jsonText(figures, "zhudong")});
  const std::string passive = formatted("被动：\n%@", {platform::jsonText(figures, "beidong")});
  const float c = calculationViewHeightWithStr(active);
  const float g = calculationViewHeightWithStr(passive);

  // h is where the level block starts: 180 down to the effects plus their height of c + 10 + g, so
  // c = 40 and g = 60 give 290.
  const double h = c + kAboveLevels + g;
  // The content first grows to cover the effects, before the level block is measured and placed.
  growContentTo(h);
  auto effects = platform::make<platform::View>(Rect(0, kEffectsTop, w, c + 10 + g));
  effects->setBackgroundColor(platform::Color::whiteColor());
  effects->setClipsToBounds(true);
  scrollView()->addSubview(effects);
  auto activeLabel = bodyLabel(Rect(10, 5, w - 20, c));
  activeLabel->setAttributedText(captioned(active, 3, platform::Color::darkGray(), font));
  effects->addSubview(activeLabel);
  // The passive text starts at c + 5, directly under the active one, because this page's height
  // measure adds no padding.
  auto passiveLabel = bodyLabel(Rect(10, c + 5, w - 20, g));
  passiveLabel->setAttributedText(captioned(passive, 3, platform::Color::darkGray(), font));
  effects->addSubview(passiveLabel);

  const std::string levels =
      formatted("1级：%@\n2级：%@\n3级：%@\n4级：%@",
                {info("lsk1L1"), info("lsk1L2"), info("lsk1L3"), info("lsk1L4")});
  const float m = calculationViewHeightWithStr(levels);
  // With m = 80 the level block spans 290 to 380, and the content then grows to 380 if the page is
  // shorter.
  auto levelView = platform::make<platform::View>(Rect(0, h, w, m + 10));
  levelView->setBackgroundColor(Skin::background());
  scrollView()->addSubview(levelView);
  auto levelLabel = bodyLabel(Rect(10, 5, w - 20, m));
  levelLabel->setText(levels);
  levelView->addSubview(levelLabel);
  growContentTo(h + m + 10);
}

float HeroDetail_third::calculationViewHeightWithStr(const std::string& text) const {
  return textHeight(text);
}

// The page's own height stays the least: the content only ever grows beyond it.
void HeroDetail_third::growContentTo(double height) {
  // The content keeps the page's width, and any height at or below the page's own leaves the
  // content size as it was.
  if (bounds().height() < height) scrollView()->setContentSize({bounds().width(), height});
}

}  // namespace varsk
