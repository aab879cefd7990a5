#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace varsk {

class CardsViewDataSource {
 public:
  virtual ~CardsViewDataSource() = default;
  virtual std::int32_t numberOfCards() = 0;
  // The card for `index`; `view` is a card that may be reused, or none.
  virtual std::shared_ptr<platform::View> cardView(std::shared_ptr<platform::View> view,
                                                   std::int32_t index) = 0;
};

class CardsViewDelegate {
 public:
  virtual ~CardsViewDelegate() = default;
  // Direction 0 while the deck loads, 1 when the strip moved towards the next card, 2 else.
  virtual void updateCard(platform::View& card, float progress, std::int32_t direction) = 0;
};

// A horizontal deck of cards over the blurred picture of the current one, with its name in a
// box below and dots for the position. The strip is paged by the card pitch; cards are wider
// than the pitch and the strip does not clip, so the neighbours show beside the middle card.
class CardsView : public platform::View {
 public:
  static constexpr int kCardTagBase = 7788;
  static constexpr const char* kNameBox = "skin_name_box";

  explicit CardsView(const platform::Rect& frame);
  ~CardsView() override;

  void loadAllCards();
  // The strip's scroll callback: the cards follow it and the current card moves on by one
  // once the strip has gone 0.8 of a pitch from it.
  void scrollViewDidScroll(platform::ScrollView& scrollView);
  void scrollToIndex(std::int32_t index, bool animated);
  std::int32_t currentCard() const { return currentCardIndex_; }
  platform::Point centerForCardWithIndex(std::int32_t index) const;
  platform::Point contentOffsetWithIndex(std::int32_t index) const;

  // The card pitch (the strip's page width) and a card's size.
  double pitch() const;
  platform::Size cardSize() const;
  // The blurred background behind the strip.
  static platform::Size backgroundSize();

  std::shared_ptr<CardsViewDataSource> cardDataSource() const { return cardDataSource_.lock(); }
  void setCardDataSource(std::weak_ptr<CardsViewDataSource> source) {
    cardDataSource_ = std::move(source);
  }
  std::shared_ptr<CardsViewDelegate> cardDelegate() const { return cardDelegate_.lock(); }
  void setCardDelegate(std::weak_ptr<CardsViewDelegate> delegate) {
    cardDelegate_ = std::move(delegate);
  }
  const std::vector<std::string>& skinNameAry() const { return skinNameAry_; }
  void setSkinNameAry(std::vector<std::string> names) { skinNameAry_ = std::move(names); }
  const std::vector<std::string>& skinImgAry() const { return skinImgAry_; }
  void setSkinImgAry(std::vector<std::string> urls) { skinImgAry_ = std::move(urls); }
  const platform::Json& dataAry() const { return dataAry_; }
  void setDataAry(platform::Json records) { dataAry_ = std::move(records); }
  const std::shared_ptr<platform::ImageView>& bgImgView() const { return bgImgView_; }
  const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }
  const std::vector<std::shared_ptr<platform::View>>& cardsAry() const { return cardsAry_; }
  std::int32_t totalNumberOfCards() const { return totalNumberOfCards_; }
  const std::shared_ptr<platform::PageControl>& pageControl() const { return pageControl_; }
  const std::shared_ptr<platform::Label>& nameLab() const { return nameLab_; }

 private:
  // Hands the strip's callbacks to the deck; owned by it.
  class StripWatcher;

  void startInitBgView();
  // The background shows the picture at `index` blurred, grey when asked.
  void showBackground(std::int32_t index, bool greyWhenNotOwned);
  std::string nameAt(std::int32_t index) const;
  bool ownedAt(std::int32_t index) const;

  std::weak_ptr<CardsViewDataSource> cardDataSource_;
  std::weak_ptr<CardsViewDelegate> cardDelegate_;
  std::vector<std::string> skinNameAry_;
  std::vector<std::string> skinImgAry_;
  platform::Json dataAry_ = platform::Json::array();
  std::shared_ptr<platform::ImageView> bgImgView_;
  std::shared_ptr<platform::ScrollView> scrollView_;
  std::vector<std::shared_ptr<platform::View>> cardsAry_;
  std::int32_t totalNumberOfCards_ = 0;
  std::int32_t currentCardIndex_ = 0;
  std::shared_ptr<platform::PageControl> pageControl_;
  std::shared_ptr<platform::Label> nameLab_;
  std::shared_ptr<StripWatcher> watcher_;
  // While an animated jump runs the strip passes every card between; the current card is
  // already the target and stays so.
  bool jumping_ = false;
  // What the background shows now, so an unchanged picture is not blurred again.
  std::optional<std::pair<std::string, bool>> shownBackground_;
};

}  // namespace varsk
