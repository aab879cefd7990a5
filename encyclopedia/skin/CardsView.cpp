/*
 * Shows a paged strip of cards from a data source over a blurred background picture, with a name
 * box and page dots below, and keeps all of them in step with the strip. loadAllCards needs the
 * data source, names, picture addresses and records set first; it rebuilds the cards and shows
 * entry 0. On each scroll the card delegate gets the progress, and the current index moves by one
 * at 0.8 of a pitch. scrollToIndex jumps straight to a card and holds off those steps while its
 * animation runs.
 */
#include "encyclopedia/skin/CardsView.h"

#include <cmath>
#include <cstdlib>

#include "app/toolbox/ImageEffects.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"

namespace varsk {

namespace {

using platform::Json;
using platform::LayoutAttribute;

// On a 320-point screen the pitch is 217.6 points and a card 261.12 by about 357.2.
constexpr double kPitchRatio = 0.68;
constexpr double kCardAspect = 0.731;
constexpr double kCardScale = 1.2;
constexpr double kStripTop = 30;
constexpr double kNameBoxGap = 20;
constexpr double kNameBoxRatio = 0.205;
// Share of the pitch the strip must travel before the next card becomes the current one.
constexpr float kStepShare = 0.8f;
constexpr double kBlurRadius = 5;
constexpr double kBlurSaturation = 1.8;
const platform::Color kBlurTint = platform::Color::white(1.0, 0.2);
const platform::Color kCurrentDot = platform::Color::rgb(177, 61, 4);
const platform::Color kOtherDot = platform::Color::rgb(53, 58, 64);
const platform::Color kNameColor = platform::Color::rgb(218, 187, 117);

}  // namespace

// A drag by the player or the end of an animated scroll clears jumping_, so the 0.8-pitch stepping
// starts again.
class CardsView::StripWatcher : public platform::ScrollViewDelegate {
 public:
  explicit StripWatcher(CardsView& deck) : deck_(deck) {}
  void scrollViewDidScroll(platform::ScrollView& strip) override {
    deck_.scrollViewDidScroll(strip);
  }
  void scrollViewWillBeginDragging(platform::ScrollView&) override { deck_.jumping_ = false; }
  void scrollViewDidEndScrollingAnimation(platform::ScrollView&) override {
    deck_.jumping_ = false;
  }

 private:
  // The deck owns the watcher and outlives every call its strip makes on it.
  CardsView& deck_;
};

CardsView::CardsView(const platform::Rect& frame) : platform::View(frame) {
  setBackgroundColor(platform::Color::clear());
  startInitBgView();
}

CardsView::~CardsView() = default;

double CardsView::pitch() const { return kPitchRatio * platform::Device::screenWidth(); }

platform::Size CardsView::cardSize() const {
  const double w = kCardScale * pitch();
  return {w, w / kCardAspect};
}

// The background is sized from the screen width rather than the pitch: on a 320-point screen it is
// 384 by about 525.3.
platform::Size CardsView::backgroundSize() {
  const double w = kCardScale * platform::Device::screenWidth();
  return {w, w / kCardAspect};
}

void CardsView::startInitBgView() {
  const double screenW = platform::Device::screenWidth();
  const double p = pitch();
  const double deckHeight = frame().height();

  bgImgView_ = platform::make<platform::ImageView>();
  bgImgView_->setBackgroundColor(platform::Color::clear());
  addSubview(bgImgView_);
  // It is added before the strip, so it is drawn behind it.
  bgImgView_->makeConstraints([&](platform::ConstraintMaker& make) {
    make.bottom().equalToSuperview(LayoutAttribute::Bottom);
    make.centerX().equalToSuperview(LayoutAttribute::CenterX);
    make.size().equalTo(backgroundSize());
  });

  // The strip is one pitch wide and centred, so paging moves exactly one card; on a 320-point
  // screen it starts at x 51.2.
  scrollView_ = platform::make<platform::ScrollView>(
      platform::Rect((screenW - p) / 2, kStripTop, p, p / kCardAspect));
  scrollView_->setPagingEnabled(true);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setClipsToBounds(false);
  scrollView_->setBackgroundColor(platform::Color::clear());
  watcher_ = std::make_shared<StripWatcher>(*this);
  scrollView_->setDelegate(watcher_);
  addSubview(scrollView_);
  cardsAry_.clear();
  currentCardIndex_ = 0;

  pageControl_ = platform::make<platform::PageControl>(platform::Rect(0, deckHeight - 30, p, 30));
  pageControl_->setCenter({frame().width() / 2, deckHeight - 20});
  pageControl_->setNumberOfPages(1);
  pageControl_->setCurrentPage(0);
  pageControl_->setCurrentPageIndicatorTintColor(kCurrentDot);
  pageControl_->setPageIndicatorTintColor(kOtherDot);
  pageControl_->layer().setMasksToBounds(false);
  pageControl_->setClipsToBounds(false);
  pageControl_->layer().setCornerRadius(5);
  pageControl_->layer().setBackgroundColor(platform::Color::clear());
  addSubview(pageControl_);

  const platform::Size card = cardSize();
  // The box sits 20 points below the bottom of a card as measured from the strip's top, with a
  // height of 0.205 of a card's width: on a 320-point screen that is y about 407.2 and a height of
  // about 53.5.
  auto box = platform::make<platform::ImageView>(
      platform::Rect((screenW - card.width) / 2, card.height + kStripTop + kNameBoxGap, card.width,
                     card.width * kNameBoxRatio));
  box->setImage(platform::Image::named(kNameBox));
  addSubview(box);
  nameLab_ = platform::make<platform::Label>(box->bounds());
  nameLab_->setTextColor(kNameColor);
  nameLab_->setFont(platform::Font::boldSystem(16));
  nameLab_->setNumberOfLines(1);
  nameLab_->setTextAlignment(platform::TextAlignment::Center);
  box->addSubview(nameLab_);
}

platform::Point CardsView::centerForCardWithIndex(std::int32_t index) const {
  // Each card is centred in its own page of one pitch; for example, card 2 on a 320-point screen
  // is at x 544.
  return {(index + 0.5) * pitch(), 0.5 * scrollView_->frame().height() + kStripTop};
}

platform::Point CardsView::contentOffsetWithIndex(std::int32_t index) const {
  return {index * pitch(), 0};
}

// Negative indexes and indexes past the names give an empty name.
std::string CardsView::nameAt(std::int32_t index) const {
  return index >= 0 && static_cast<std::size_t>(index) < skinNameAry_.size()
             ? skinNameAry_[static_cast<std::size_t>(index)]
             : std::string();
}

// A record counts as owned when disabletime is non-zero. Indexes outside the records, or records
// that are not an array, count as owned and are never greyed.
bool CardsView::ownedAt(std::int32_t index) const {
  if (index < 0 || !dataAry_.is_array() || static_cast<std::size_t>(index) >= dataAry_.size())
    return true;
  return platform::jsonInteger(dataAry_[static_cast<std::size_t>(index)], "disabletime")
             .value_or(0) != 0;
}

void CardsView::showBackground(std::int32_t index, bool greyWhenNotOwned) {
  if (index < 0 || static_cast<std::size_t>(index) >= skinImgAry_.size()) return;
  const std::string& url = skinImgAry_[static_cast<std::size_t>(index)];
  const bool grey = greyWhenNotOwned && !ownedAt(index);
  const std::pair<std::string, bool> wanted{url, grey};
  if (shownBackground_ == wanted) return;
  // The marker is set before the download ends, so repeated scroll callbacks for the same card
  // start no further request.
  shownBackground_ = wanted;
  std::weak_ptr<platform::ImageView> weakBackground = bgImgView_;
  bgImgView_->setImageWithURL(
      url, nullptr,
      [weakBackground, grey](platform::ImagePtr image, const std::string&, platform::ImageCacheType,
                             const std::string&) {
        auto background = weakBackground.lock();
        if (!background) return;
        // The effects work on every pixel they are given: a picture larger than the background
        // is first brought to its size.
        const platform::Size shown = backgroundSize();
        // Only a picture larger in either dimension is scaled; a smaller one is blurred at its own
        // size.
        if (image && (image->size().width > shown.width || image->size().height > shown.height))
          image = image->scaledTo(shown, platform::Device::screenScale());
        platform::ImagePtr blurred =
            image ? ImageEffects::applyBlurWithRadius(*image, kBlurRadius, kBlurTint,
                                                      kBlurSaturation, nullptr)
                  : nullptr;
        // The grey is applied after the blur; a failed download or blur sets an empty image.
        if (blurred && grey) blurred = ToolForCoding::getGrayImage(*blurred);
        background->setImage(blurred);
      });
}

void CardsView::loadAllCards() {
  // Cards from an earlier load are removed first, so calling this again rebuilds the cards instead
  // of adding to them.
  for (const auto& card : cardsAry_) card->removeFromSuperview();
  cardsAry_.clear();
  // A deck without skins shows no name and no background.
  nameLab_->setText(nameAt(0));
  showBackground(0, false);

  auto source = cardDataSource_.lock();
  totalNumberOfCards_ = source ? source->numberOfCards() : 0;
  // With no data source or a count of zero or less, the strip keeps its earlier content size and
  // dots.
  if (totalNumberOfCards_ <= 0) return;

  const double p = pitch();
  pageControl_->setNumberOfPages(totalNumberOfCards_);
  pageControl_->setCurrentPage(currentCardIndex_);
  scrollView_->setContentSize({p * totalNumberOfCards_, p / kCardAspect});
  scrollView_->setContentOffset(contentOffsetWithIndex(0));

  for (std::int32_t i = 0; i < totalNumberOfCards_; ++i) {
    // No reusable view is offered. A missing card is skipped, which leaves its page empty and
    // cardsAry_ shorter than the count.
    auto card = source->cardView(nullptr, i);
    if (!card) continue;
    card->setCenter(centerForCardWithIndex(i));
    card->setTag(kCardTagBase + i);
    scrollView_->addSubview(card);
    cardsAry_.push_back(card);
    // Each card starts at progress 1 with direction 0.
    if (auto delegate = cardDelegate_.lock()) delegate->updateCard(*card, 1.0f, 0);
  }
}

void CardsView::scrollViewDidScroll(platform::ScrollView& strip) {
  const float p = static_cast<float>(pitch());
  // delta is the strip's distance from the current card's page: with a pitch of 217.6, current
  // card 1 and offset 400, delta is 182.4, progress about 0.84 and direction 1; a delta of zero
  // counts as direction 2.
  const float delta = static_cast<float>(strip.contentOffset().x) - currentCardIndex_ * p;
  const float d = std::fabs(delta);
  const std::int32_t direction = delta > 0 ? 1 : 2;
  const float progress = d / p;

  // A copy: a delegate may change the deck while it transforms a card.
  const auto cards = cardsAry_;
  if (auto delegate = cardDelegate_.lock())
    for (const auto& card : cards) delegate->updateCard(*card, progress, direction);

  // In the example, 182.4 reaches 0.8 × 217.6 = 174.08, so the current card becomes 2. The bounds
  // check keeps the index on the first or last card when the strip is pulled past them.
  if (!jumping_ && d >= kStepShare * p) {
    const std::int32_t next = currentCardIndex_ + (delta > 0 ? 1 : -1);
    if (next >= 0 && next < totalNumberOfCards_) {
      currentCardIndex_ = next;
      pageControl_->setCurrentPage(next);
    }
  }

  nameLab_->setText(nameAt(currentCardIndex_));
  showBackground(currentCardIndex_, true);
}

void CardsView::scrollToIndex(std::int32_t index, bool animated) {
  // Any index outside the loaded count is ignored, which covers every call made before
  // loadAllCards.
  if (index < 0 || index >= totalNumberOfCards_) return;
  currentCardIndex_ = index;
  pageControl_->setCurrentPage(index);
  nameLab_->setText(nameAt(index));
  showBackground(index, false);
  const platform::Point target = contentOffsetWithIndex(index);
  // Set only when the strip will really animate: a jump that is not animated, or covers no
  // distance, has no ending animation that could clear it.
  jumping_ = animated && scrollView_->contentOffset() != target;
  scrollView_->setContentOffset(target, animated);
}

}  // namespace varsk
