#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"
#include "platform/graphics/Color.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace varsk {

// What the three pages of the hero detail share: the reply they show, the vertical scroll view
// over the page, the portrait band with the synopsis, the section headers and the text heights.
class HeroDetailPage : public platform::View {
 public:
  // Height of the portrait band at the top of every page.
  static constexpr double kPortraitHeight = 120;

  const platform::Json& dataDic() const { return dataDic_; }
  const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }

 protected:
  // The page base: clipped, with the scroll view over it and the page's size as content.
  HeroDetailPage(const platform::Rect& frame, platform::Json dataDic);

  // The reply's `hinfo` dictionary (an empty one when there is none).
  const platform::Json& hinfo() const { return hinfo_; }
  // A text member of `hinfo` in its text form.
  std::string info(const std::string& key) const;

  // The white band with the hero's portrait (a picture of the application named by `hName`,
  // type "jpg") and the synopsis.
  void addPortraitBand();
  // The grey header bar with its marker and title across the top of a section.
  static void addSectionHeader(platform::View& section, const std::string& title);
  // `format` with each "%@" replaced by the next of `values`, in order.
  static std::string formatted(std::string_view format, std::initializer_list<std::string> values);
  // Height of a text set in the 14-point system font within the page's width less 20.
  float textHeight(const std::string& text) const;
  // A label for the pages' body texts: dark grey, 14 points, as many lines as it needs.
  static std::shared_ptr<platform::Label> bodyLabel(const platform::Rect& frame);
  // `text` whose first `captionLength` characters are in the caption colour.
  static platform::AttributedString captioned(const std::string& text, std::size_t captionLength,
                                              const platform::Color& color,
                                              const platform::Font& font);

 private:
  platform::Json dataDic_;
  platform::Json hinfo_;
  std::shared_ptr<platform::ScrollView> scrollView_;
};

}  // namespace varsk
