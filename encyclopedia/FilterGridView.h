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

// A grid of records under two drop-down filters: a top bar with a button per filter, and under
// each button a dimmed panel of its texts. "全部" stands for any; a filter compares a record's
// text exactly. A search result given from outside replaces the grid until a filter is chosen
// again. The item and soul-item lists differ only in their `Layout` and in whom they tell.
class FilterGridView : public platform::View {
 public:
  static constexpr const char* kAll = "全部";

  // What one list makes of the common view.
  struct Layout {
    const char* cellIdentifier;
    // The buttons' titles while their filter is "全部".
    const char* leftAllTitle;
    const char* rightAllTitle;
    // Tags of the panels' buttons: the base plus the text's index.
    int leftTagBase;
    int rightTagBase;
    // The record's texts the left and right filters compare.
    const char* leftKey;
    const char* rightKey;
    // The record's picture address and name, shown in its cell.
    const char* pictureKey;
    const char* nameKey;
  };

  ~FilterGridView() override;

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

 protected:
  // `typeAry` fills the left panel, `rightAry` the right one. Builds the bar, the two panels
  // and the grid, in this order.
  FilterGridView(const platform::Rect& frame, const Layout& layout, platform::Json dataAry,
                 std::vector<std::string> typeAry, std::vector<std::string> rightAry);

  // The player tapped this record of the grid (a copy: the receiver may refresh the grid).
  virtual void didChooseRecord(const platform::Json& record) = 0;
  // The grid scrolled down to this offset, above 0.
  virtual void didScrollDown(float /*offsetY*/) {}

  platform::Json dataAry_;
  platform::Json searchAry_;
  std::vector<std::string> typeAry_;
  // The right panel's texts.
  std::vector<std::string> rightAry_;
  std::string selectedTypeStr_;
  // The text chosen on the right panel.
  std::string selectedShopStr_;
  std::shared_ptr<platform::Button> leftBtn_, rightBtn_;
  std::shared_ptr<platform::ImageView> btn_left_img_, btn_right_img_;
  bool btn_left_status_ = false;
  bool btn_right_status_ = false;
  std::shared_ptr<platform::View> leftView_, rightView_;
  std::shared_ptr<platform::CollectionView> collectionView_;

 private:
  // The grid's data source and delegate, owned by the view.
  class Source;
  enum class Side { Left, Right };

  void createTopView();
  void createPanels();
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

  Layout layout_;
  std::shared_ptr<Source> source_;
};

}  // namespace varsk
