/*
 * Builds the frame of a hero's detail page around a scroll view, plus helpers that make its parts:
 * a portrait band, section headers, body labels, formatted and captioned text. The constructor
 * keeps the record and its "hinfo" object, and info() reads texts from that object. The scroll
 * view's content size starts at the view's own size.
 */
#include "encyclopedia/hero/HeroDetailPage.h"

#include "app/kit/Skin.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"

namespace varsk {

namespace {

using platform::Rect;

constexpr double kHeaderHeight = 30;
constexpr double kBodyFontSize = 14;
constexpr double kSynopsisFontSize = 15;
constexpr const char* kPortraitType = ".jpg";

}  // namespace

HeroDetailPage::HeroDetailPage(const Rect& frame, platform::Json dataDic)
    : platform::View(frame),
      dataDic_(dataDic.is_object() ? std::move(dataDic) : platform::Json::object()) {
  auto hinfo = dataDic_.find("hinfo");
  // A missing or non-object "hinfo" gives an empty object, so info() gets empty results for every
  // key.
  hinfo_ = hinfo != dataDic_.end() && hinfo->is_object() ? *hinfo : platform::Json::object();

  setClipsToBounds(true);
  scrollView_ = platform::make<platform::ScrollView>(bounds());
  scrollView_->setBackgroundColor(platform::Color::clear());
  scrollView_->setShowsVerticalScrollIndicator(true);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setClipsToBounds(true);
  scrollView_->setPagingEnabled(false);
  // The content starts as large as the view, so nothing scrolls until the content size is
  // enlarged.
  scrollView_->setContentSize(bounds().size);
  addSubview(scrollView_);
}

std::string HeroDetailPage::info(const std::string& key) const {
  return platform::jsonText(hinfo_, key);
}

void HeroDetailPage::addPortraitBand() {
  const double w = bounds().width();
  auto band = platform::make<platform::View>(Rect(0, 0, w, kPortraitHeight));
  band->setBackgroundColor(platform::Color::whiteColor());
  band->setClipsToBounds(true);
  // A hero without a portrait in the application keeps the plain white band.
  if (auto portrait = platform::Image::named(info("hName") + kPortraitType); !portrait->isEmpty())
    band->layer().setContents(portrait);
  scrollView_->addSubview(band);

  // The synopsis sits at a fixed frame beside the portrait and is cut off after four lines.
  auto synopsis = platform::make<platform::Label>(Rect(155, 45, 160, 65));
  synopsis->setTextColor(platform::Color::lightGray());
  synopsis->setFont(platform::Font::system(kSynopsisFontSize));
  synopsis->setNumberOfLines(4);
  synopsis->setTextAlignment(platform::TextAlignment::Left);
  synopsis->setText(info("hSyn"));
  band->addSubview(synopsis);
}

void HeroDetailPage::addSectionHeader(platform::View& section, const std::string& title) {
  const double w = section.bounds().width();
  auto bar = platform::make<platform::View>(Rect(0, 0, w, kHeaderHeight));
  bar->setBackgroundColor(Skin::background());
  bar->layer().setBorderColor(platform::Color::lightGray());
  bar->layer().setBorderWidth(0.5);
  section.addSubview(bar);

  // A 2-by-16 caption-coloured marker left of the title, centred in the 30-high bar.
  auto marker = platform::make<platform::View>(Rect(15, 7, 2, 16));
  marker->setBackgroundColor(Skin::caption());
  bar->addSubview(marker);

  auto label = platform::make<platform::Label>(Rect(20, 5, w - 20, 20));
  label->setTextColor(Skin::caption());
  label->setFont(platform::Font::boldSystem(15));
  label->setNumberOfLines(1);
  label->setTextAlignment(platform::TextAlignment::Left);
  label->setText(title);
  bar->addSubview(label);
}

std::string HeroDetailPage::formatted(std::string_view format,
                                      std::initializer_list<std::string> values) {
  // Each "%@" takes the next value in order; spare slots become empty and spare values are
  // dropped. For example, "%@ / %@" with {"3"} appends "", then "3", then " / ", then nothing, and
  // finally the empty tail, giving "3 / ".
  static constexpr std::string_view kSlot = "%@";
  std::string out;
  auto value = values.begin();
  std::size_t at = 0;
  for (std::size_t slot; (slot = format.find(kSlot, at)) != std::string_view::npos;
       at = slot + kSlot.size()) {
    out.append(format.substr(at, slot - at));
    if (value != values.end()) out += *value++;
  }
  out.append(format.substr(at));
  return out;
}

float HeroDetailPage::textHeight(const std::string& text) const {
  // Measured in the body font, wrapped 20 points narrower than the view, so it matches a bodyLabel
  // of that width.
  return static_cast<float>(
      platform::measureText(text, platform::Font::system(kBodyFontSize), bounds().width() - 20)
          .height);
}

std::shared_ptr<platform::Label> HeroDetailPage::bodyLabel(const Rect& frame) {
  auto label = platform::make<platform::Label>(frame);
  label->setTextColor(platform::Color::darkGray());
  label->setFont(platform::Font::system(kBodyFontSize));
  // Zero lines lets the label wrap to any height.
  label->setNumberOfLines(0);
  label->setTextAlignment(platform::TextAlignment::Left);
  return label;
}

platform::AttributedString HeroDetailPage::captioned(const std::string& text,
                                                     std::size_t captionLength,
                                                     const platform::Color& color,
                                                     const platform::Font& font) {
  platform::AttributedString out(text, {.font = font, .foregroundColor = color});
  // The first captionLength characters are recoloured in the caption colour; the rest keep the
  // given colour and font.
  out.addAttributes({.foregroundColor = Skin::caption()}, 0, captionLength);
  return out;
}

}  // namespace varsk
