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

class HunQiViewDelegate {
 public:
  virtual ~HunQiViewDelegate() = default;
  // The player tapped the soul item of this record.
  virtual void hunQiViewCollectionCell(const platform::Json& /*record*/) {}
};

// The soul-item grid under two drop-down filters, by type name and by quality name. "全部"
// stands for any; a filter compares names exactly. A search result given from outside
// replaces the grid until a filter is chosen again.
class HunQiView : public platform::View {
 public:
  static constexpr const char* kCellIdentifier = "HunQiCollectionViewCell_ID";
  static constexpr const char* kAll = "全部";
  // Tags of the panels' name buttons: the base plus the name's index.
  static constexpr int kTypeTagBase = 9700;
  static constexpr int kQualityTagBase = 8800;

  // `typeAry` and `qualAry` are the panels' names, each list headed by "全部".
  HunQiView(const platform::Rect& frame, platform::Json dataAry, std::vector<std::string> typeAry,
            std::vector<std::string> qualAry);
  ~HunQiView() override;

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
  void setDataAry(platform::Json records) { dataAry_ = std::move(records); }
  const platform::Json& searchAry() const { return searchAry_; }
  void setSearchAry(platform::Json records) { searchAry_ = std::move(records); }
  const std::vector<std::string>& typeAry() const { return typeAry_; }
  void setTypeAry(std::vector<std::string> names) { typeAry_ = std::move(names); }
  const std::vector<std::string>& qualAry() const { return qualAry_; }
  void setQualAry(std::vector<std::string> names) { qualAry_ = std::move(names); }
  const std::string& selectedTypeStr() const { return selectedTypeStr_; }
  void setSelectedTypeStr(std::string name) { selectedTypeStr_ = std::move(name); }
  const std::string& selectedShopStr() const { return selectedShopStr_; }
  void setSelectedShopStr(std::string name) { selectedShopStr_ = std::move(name); }
  const std::shared_ptr<platform::Button>& leftBtn() const { return leftBtn_; }
  void setLeftBtn(std::shared_ptr<platform::Button> button) { leftBtn_ = std::move(button); }
  const std::shared_ptr<platform::Button>& rightBtn() const { return rightBtn_; }
  void setRightBtn(std::shared_ptr<platform::Button> button) { rightBtn_ = std::move(button); }
  const std::shared_ptr<platform::ImageView>& btn_left_img() const { return btn_left_img_; }
  void setBtn_left_img(std::shared_ptr<platform::ImageView> view) {
    btn_left_img_ = std::move(view);
  }
  const std::shared_ptr<platform::ImageView>& btn_right_img() const { return btn_right_img_; }
  void setBtn_right_img(std::shared_ptr<platform::ImageView> view) {
    btn_right_img_ = std::move(view);
  }
  bool btn_left_status() const { return btn_left_status_; }
  void setBtn_left_status(bool open) { btn_left_status_ = open; }
  bool btn_right_status() const { return btn_right_status_; }
  void setBtn_right_status(bool open) { btn_right_status_ = open; }
  const std::shared_ptr<platform::View>& leftView() const { return leftView_; }
  void setLeftView(std::shared_ptr<platform::View> view) { leftView_ = std::move(view); }
  const std::shared_ptr<platform::View>& rightView() const { return rightView_; }
  void setRightView(std::shared_ptr<platform::View> view) { rightView_ = std::move(view); }
  const std::shared_ptr<platform::CollectionView>& collectionView() const {
    return collectionView_;
  }
  void setCollectionView(std::shared_ptr<platform::CollectionView> view) {
    collectionView_ = std::move(view);
  }
  std::shared_ptr<HunQiViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<HunQiViewDelegate> delegate) { delegate_ = std::move(delegate); }

 private:
  // The grid's data source and delegate, owned by the view.
  class Source;
  enum class Side { Left, Right };

  void createTopView();
  void createTypeViewsWithTypeAry(const std::vector<std::string>& typeAry,
                                  const std::vector<std::string>& qualAry);
  void createCollectionView();
  std::shared_ptr<platform::Button> makeFilterButton(const platform::Rect& frame,
                                                     const std::string& title, Side side);
  std::shared_ptr<platform::View> makePanel(const std::vector<std::string>& names, int tagBase,
                                            Side side);
  // The side's list marked open or closed, with its button's look and indicator.
  void markOpen(Side side, bool open);
  void chooseName(Side side, platform::Button& sender);
  std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView& view,
                                                            const platform::IndexPath& path);
  void didSelectItem(int row);

  platform::Json dataAry_;
  platform::Json searchAry_;
  std::vector<std::string> typeAry_;
  std::vector<std::string> qualAry_;
  std::string selectedTypeStr_;
  std::string selectedShopStr_;
  std::shared_ptr<platform::Button> leftBtn_, rightBtn_;
  std::shared_ptr<platform::ImageView> btn_left_img_, btn_right_img_;
  bool btn_left_status_ = false;
  bool btn_right_status_ = false;
  std::shared_ptr<platform::View> leftView_, rightView_;
  std::shared_ptr<platform::CollectionView> collectionView_;
  std::weak_ptr<HunQiViewDelegate> delegate_;
  std::shared_ptr<Source> source_;
};

}  // namespace varsk
