/*
 * Builds the parts that both soul detail pages share. setUpSoulDetailPage titles the page and
 * returns an empty scroll view. The page then adds the header from addSoulHeader and, below it,
 * blocks under caption bands from addCaptionBand. Labels throughout come from makeDetailLabel, and
 * the quality tag takes its colour from qualityColor.
 */
#include "encyclopedia/soul/SoulDetailParts.h"

#include "app/kit/Skin.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "platform/ui/ImageView.h"

namespace varsk {

namespace {

constexpr const char* kBackdrop = "hunqi.png";
constexpr double kBandAlpha = 0.6;
constexpr double kTagFontSize = 12;
// Colour of the name in the dark band.
const platform::Color kNameColor = platform::Color::rgb(250, 248, 109);
// Frames here are in the band's coordinates: the name fills the band's top 20 points from x 20.
const platform::Rect kNameFrame(20, 0, 150, 20);
const platform::Size kTagSize{60, 16};
constexpr double kTagGap = 2;

std::shared_ptr<platform::Label> qualityLabel(const platform::Rect& frame,
                                              const std::string& qualname) {
  // One colour serves for both the text and the border of the tag.
  const platform::Color color = qualityColor(qualname);
  auto label = makeDetailLabel(frame, color, kTagFontSize, 1, platform::TextAlignment::Center,
                               qualname + "品质");
  label->layer().setBorderWidth(1);
  label->layer().setBorderColor(color);
  return label;
}

}  // namespace

std::shared_ptr<platform::ScrollView> setUpSoulDetailPage(BaseNavigationViewController& page,
                                                          const platform::Json& record) {
  page.view()->setBackgroundColor(platform::Color::whiteColor());
  page.setTitle(platform::jsonText(record, "name"));
  page.setLeftBtnWithImgName("back.png");
  page.setRightBtnWithImgName("backToRoot2.png");

  const double width = platform::Device::screenWidth();
  const double visible = platform::Device::screenHeight() - 64;
  auto scrollView = platform::make<platform::ScrollView>(platform::Rect(0, 0, width, visible));
  scrollView->setBackgroundColor(platform::Color::clear());
  scrollView->setShowsHorizontalScrollIndicator(false);
  scrollView->setShowsVerticalScrollIndicator(true);
  scrollView->setClipsToBounds(true);
  scrollView->setScrollEnabled(true);
  scrollView->setPagingEnabled(false);
  // The content is only as large as the visible page, so nothing scrolls until the page enlarges
  // it.
  scrollView->setContentSize({width, visible});
  page.view()->addSubview(scrollView);
  return scrollView;
}

platform::Color qualityColor(const std::string& qualname) {
  // Matches are by containment and checked in this order, so a name holding both "普通" and "精良"
  // gets white.
  auto has = [&](const char* word) { return platform::contains(qualname, word); };
  if (has("普通")) return platform::Color::whiteColor();
  if (has("精良")) return platform::Color::rgb(44, 172, 64);
  if (has("珍稀") || has("优秀")) return platform::Color::rgb(31, 185, 237);
  if (has("传世") || has("传说")) return platform::Color::rgb(171, 95, 162);
  return platform::Color::whiteColor();
}

void addSoulHeader(platform::View& into, const platform::Json& record, bool withType) {
  auto header = platform::make<platform::View>(
      platform::Rect(0, 0, platform::Device::screenWidth(), kSoulHeaderHeight));
  header->setBackgroundColor(platform::Color::whiteColor());
  header->setClipsToBounds(true);
  // The backdrop picture is the header layer's contents, and clipping keeps every child within the
  // header's bounds.
  header->layer().setContents(platform::Image::named(kBackdrop));
  into.addSubview(header);

  // The address is used as it comes, and nothing shows until the picture has loaded.
  auto picture = platform::make<platform::ImageView>(platform::Rect(137, 10, 46, 46));
  // The 46-point picture's centre is at x 137 + 23 = 160, the middle of a 320-point width.
  picture->setBackgroundColor(platform::Color::whiteColor());
  picture->setImageWithURL(platform::jsonText(record, "icon"));
  header->addSubview(picture);

  // The band runs from y 66 to 106, the header's bottom edge. It is 320 points wide whatever the
  // screen.
  auto band = platform::make<platform::View>(platform::Rect(0, 66, 320, 40));
  band->setBackgroundColor(platform::Color::black().withAlpha(kBandAlpha));
  header->addSubview(band);

  auto name = makeDetailLabel(kNameFrame, kNameColor, 15, 1, platform::TextAlignment::Left,
                              platform::jsonText(record, "name"));
  name->setFont(platform::Font::boldSystem(15));
  band->addSubview(name);

  // The first tag sits 2 points under the name: x 20, y 22, 60 by 16.
  const platform::Rect firstTag(kNameFrame.x(), kNameFrame.maxY() + kTagGap, kTagSize.width,
                                kTagSize.height);
  platform::Rect qualityFrame = firstTag;
  if (withType) {
    auto type =
        makeDetailLabel(firstTag, platform::Color::whiteColor(), kTagFontSize, 1,
                        platform::TextAlignment::Center, platform::jsonText(record, "typename"));
    type->setBackgroundColor(Skin::caption());
    band->addSubview(type);
    // With a type, the quality moves right by the tag width plus a 10-point gap: x 90, y 22.
    qualityFrame =
        platform::Rect(firstTag.maxX() + 10, firstTag.y(), kTagSize.width, kTagSize.height);
  }
  const std::string qualname = platform::jsonText(record, "qualname");
  // The type label is added even for an empty type name; only the quality label is left out.
  if (!qualname.empty()) band->addSubview(qualityLabel(qualityFrame, qualname));
}

std::shared_ptr<platform::View> addCaptionBand(platform::View& into, const platform::Rect& frame,
                                               const platform::Rect& bar,
                                               const platform::Rect& title,
                                               const std::string& text) {
  // The bar and title frames are placed inside the band, in its coordinates.
  auto band = platform::make<platform::View>(frame);
  band->setBackgroundColor(Skin::background());
  band->layer().setBorderWidth(0.5);
  band->layer().setBorderColor(platform::Color::lightGray());
  into.addSubview(band);

  auto mark = platform::make<platform::View>(bar);
  mark->setBackgroundColor(Skin::caption());
  band->addSubview(mark);

  auto label = makeDetailLabel(title, Skin::caption(), 15, 1, platform::TextAlignment::Left, text);
  label->setFont(platform::Font::boldSystem(15));
  band->addSubview(label);
  // The band is returned so the caller can add views to it.
  return band;
}

std::shared_ptr<platform::Label> makeDetailLabel(const platform::Rect& frame,
                                                 const platform::Color& color, double fontSize,
                                                 int lines, platform::TextAlignment alignment,
                                                 const std::string& text) {
  auto label = platform::make<platform::Label>(frame);
  ToolForCoding::initWihtLabel(*label, color, fontSize, lines, alignment);
  // Colour, font size, lines and alignment come from the toolbox; only the frame and the text are
  // set here.
  label->setText(text);
  return label;
}

}  // namespace varsk
