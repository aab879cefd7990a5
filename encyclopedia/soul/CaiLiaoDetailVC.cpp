/*
 * Builds the detail page of one material. viewDidLoad sets up the scroll page from the record in
 * tmpDic_ and parses the record's "explain" text as JSON. It takes the description lines and the
 * source lines from that object. The header comes first, then the description block, and the
 * source block is added below it only when there are source lines. Each block is a caption band
 * over a label whose height comes from measuring the joined text. The scroll content size is set
 * only when a block ends lower than the screen height minus 64.
 */
#include "encyclopedia/soul/CaiLiaoDetailVC.h"

#include "app/toolbox/ToolForCoding.h"
#include "encyclopedia/soul/SoulDetailParts.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/TextLayout.h"

namespace varsk {

namespace {

using platform::Json;

constexpr double kBandHeight = 30;
// The text of a block starts this far below the block's top, under the header and one caption
// band.
constexpr double kTextTop = kSoulHeaderHeight + kBandHeight;
constexpr double kTextFontSize = 14;

// Returns an empty list when there is no parsed object, when it is not a JSON object, or when the
// key is absent or its value is not an array. Each array element is turned into text through
// jsonText.
std::vector<std::string> linesUnder(const std::optional<Json>& explain, const char* key) {
  std::vector<std::string> lines;
  if (!explain || !explain->is_object()) return lines;
  auto found = explain->find(key);
  if (found == explain->end() || !found->is_array()) return lines;
  for (const Json& line : *found) lines.push_back(platform::jsonText(line));
  return lines;
}

// The lines one under the other, without a break after the last.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\n";
    text += lines[i];
  }
  return text;
}

// The band runs from x -5 with width w + 10, so it hangs 5 points past each screen edge. The label
// sits 15 points in on each side, which matches the width measured in
// calculationViewHeightWithStr.
void addBlock(platform::View& into, double top, const std::string& title, const std::string& text,
              double textHeight) {
  const double w = platform::Device::screenWidth();
  addCaptionBand(into, platform::Rect(-5, top, w + 10, kBandHeight), platform::Rect(15, 7, 2, 16),
                 platform::Rect(20, 5, w - 20, 20), title);
  into.addSubview(makeDetailLabel(platform::Rect(15, top + kBandHeight, w - 30, textHeight),
                                  platform::Color::darkGray(), kTextFontSize, 0,
                                  platform::TextAlignment::Left, text));
}

}  // namespace

void CaiLiaoDetailVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  scrollView_ = setUpSoulDetailPage(*this, tmpDic_);

  // The parse result is optional. A missing or unparsable "explain" simply gives empty line lists.
  auto explain = ToolForCoding::jsonStrToObject(platform::jsonText(tmpDic_, "explain"));
  showAry1_ = linesUnder(explain, kDescriptionKey);
  showAry2_ = linesUnder(explain, kSourceKey);
  createTopView();
  createMiddleView();
}

void CaiLiaoDetailVC::createTopView() { addSoulHeader(*scrollView_, tmpDic_, false); }

void CaiLiaoDetailVC::createMiddleView() {
  const double w = platform::Device::screenWidth();
  const std::string text = joined(showAry1_);
  const float height = calculationViewHeightWithStr(text);
  addBlock(*scrollView_, kSoulHeaderHeight, "描述", text, height);
  // For example, a measured height of 40 puts the end at kSoulHeaderHeight + 70. The source block
  // then starts there.
  const float end = static_cast<float>(height + kTextTop);
  // The content size only grows past the visible area. A short page keeps the scroll view's own
  // size.
  if (end > platform::Device::screenHeight() - 64) scrollView_->setContentSize({w, end});
  if (!showAry2_.empty()) createBottomViewWithHeight(end);
}

void CaiLiaoDetailVC::createBottomViewWithHeight(float top) {
  const double w = platform::Device::screenWidth();
  const std::string text = joined(showAry2_);
  const float height = calculationViewHeightWithStr(text);
  addBlock(*scrollView_, top, "来源", text, height);
  const double end = top + kBandHeight + height;
  if (end > platform::Device::screenHeight() - 64) scrollView_->setContentSize({w, end});
}

float CaiLiaoDetailVC::calculationViewHeightWithStr(const std::string& text) {
  const double height = platform::measureText(text, platform::Font::system(kTextFontSize),
                                              view()->frame().width() - 30)
                            .height;
  // Text measured under 30 points gets a fixed 40, and anything taller gets 20 points of padding.
  // For example, 18 becomes 40 and 50 becomes 70. The measuring width comes from the view's frame,
  // while the label width comes from the screen width.
  return static_cast<float>(height < 30 ? 40 : height + 20);
}

void CaiLiaoDetailVC::rightBtnAction(platform::BarButtonItem&) { changeNav(); }

}  // namespace varsk
