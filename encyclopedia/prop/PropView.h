#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

namespace varsk {

class PropViewDelegate {
 public:
  virtual ~PropViewDelegate() = default;
  // The player tapped the item of this record.
  virtual void propViewCollectionCell(const platform::Json& record) = 0;
  // The grid scrolled down to this offset.
  virtual void scrollViewyChange(float /*offsetY*/) {}
};

// The item grid under two drop-down filters, by item type and by shop. "全部" stands for any;
// a filter compares texts exactly. A search result given from outside replaces the grid until
// a filter is chosen again.
class PropView : public platform::View {
 public:
  static constexpr const char* kCellIdentifier = "HomeView_MeansViewCell_ID";
  static constexpr const char* kAll = "全部";
  // Tags of the panels' buttons: the base plus the text's index.
  static constexpr int kTypeTagBase = 9500;
  static constexpr int kShopTagBase = 8600;

  PropView(const platform::Rect& frame, platform::Json dataAry, std::vector<std::string> shopAry,
           std::vector<std::string> typeAry);
  ~PropView() override;

  // Shows the records given, in their order, or with none the records of the chosen filters;
  // the grid goes back to its top.
  void refreshCollectionViewWithAry(const std::optional<platform::Json>& records = std::nullopt);

  void leftBtnClickAction(platform::Button& sender);
  void rightBtnClickAction(platform::Button& sender);
  void showTypeWithLeft(bool left, bool right);
  void handleSingleFingerEvent(platform::TapGestureRecognizer& gesture);
  void leftViewBtnClick(platform::Button& sender);
  void rightViewBtnClick(platform::Button& sender);

  const platform::Json& dataAry() const { return dataAry_; }
  const platform::Json& searchAry() const { return searchAry_; }
  const std::vector<std::string>& typeAry() const { return typeAry_; }
  const std::vector<std::string>& shopAry() const { return shopAry_; }
  const std::string& selectedTypeStr() const { return selectedTypeStr_; }
  const std::string& selectedShopStr() const { return selectedShopStr_; }
  const std::shared_ptr<platform::Button>& leftBtn() const { return leftBtn_; }
  const std::shared_ptr<platform::Button>& rightBtn() const { return rightBtn_; }
  const std::shared_ptr<platform::ImageView>& btn_left_img() const { return btn_left_img_; }
  const std::shared_ptr<platform::ImageView>& btn_right_img() const { return btn_right_img_; }
  bool btn_left_status() const { return btn_left_status_; }
  bool btn_right_status() const { return btn_right_status_; }
  const std::shared_ptr<platform::View>& leftView() const { return leftView_; }
  const std::shared_ptr<platform::View>& rightView() const { return rightView_; }
  const std::shared_ptr<platform::CollectionView>& collectionView() const {
    return collectionView_;
  }
  std::shared_ptr<PropViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<PropViewDelegate> delegate) { delegate_ = std::move(delegate); }

 private:
  // The grid's data source and delegate, owned by the view.
  class Source;
  enum class Side { Left, Right };

  void createTopView();
  void createTypeViewsWithShopAry(const std::vector<std::string>& shopAry,
                                  const std::vector<std::string>& typeAry);
  void createCollectionView();
  std::shared_ptr<platform::Button> makeFilterButton(const platform::Rect& frame,
                                                     const std::string& title, Side side);
  std::shared_ptr<platform::View> makePanel(const std::vector<std::string>& texts, int tagBase,
                                            Side side);
  // The side marked open or closed, with its button's look and arrow.
  void markOpen(Side side, bool open);
  void chooseText(Side side, platform::Button& sender);
  std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView& view,
                                                            const platform::IndexPath& path);
  void didSelectItem(int row);
  void gridDidScroll(platform::ScrollView& grid);

  platform::Json dataAry_;
  platform::Json searchAry_;
  std::vector<std::string> typeAry_;
  std::vector<std::string> shopAry_;
  std::string selectedTypeStr_;
  std::string selectedShopStr_;
  std::shared_ptr<platform::Button> leftBtn_, rightBtn_;
  std::shared_ptr<platform::ImageView> btn_left_img_, btn_right_img_;
  bool btn_left_status_ = false;
  bool btn_right_status_ = false;
  std::shared_ptr<platform::View> leftView_, rightView_;
  std::shared_ptr<platform::CollectionView> collectionView_;
  std::weak_ptr<PropViewDelegate> delegate_;
  std::shared_ptr<Source> source_;
};

}  // namespace varsk
