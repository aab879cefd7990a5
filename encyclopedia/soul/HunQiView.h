/*
 * Declares the soul-item grid and the callback it reports taps through. HunQiView adds only its
 * identifiers, the delegate and setters to FilterGridView. Those setters write straight into the
 * base class's state. The quality names, in particular, are stored as the base class's right-hand
 * list, rightAry_. The delegate is held weakly, so the view never keeps its delegate alive.
 * Setting state after construction bypasses whatever FilterGridView does with the values passed to
 * its constructor.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "encyclopedia/FilterGridView.h"
#include "platform/foundation/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

namespace varsk {

// The callback has an empty default, so an implementer may ignore taps.
class HunQiViewDelegate {
 public:
  virtual ~HunQiViewDelegate() = default;
  // The player tapped the soul item of this record.
  virtual void hunQiViewCollectionCell(const platform::Json& /*record*/) {}
};

// The soul-item grid under two drop-down filters, by type name and by quality name.
class HunQiView : public FilterGridView {
 public:
  static constexpr const char* kCellIdentifier = "HunQiCollectionViewCell_ID";
  // These base tags go into the layout as the type panel's and the quality panel's tag bases.
  static constexpr int kTypeTagBase = 9700;
  static constexpr int kQualityTagBase = 8800;

  // `typeAry` and `qualAry` are the panels' names, each list headed by "全部".
  HunQiView(const platform::Rect& frame, platform::Json dataAry, std::vector<std::string> typeAry,
            std::vector<std::string> qualAry);
  ~HunQiView() override;

  void setDataAry(platform::Json records) { dataAry_ = std::move(records); }
  void setSearchAry(platform::Json records) { searchAry_ = std::move(records); }
  void setTypeAry(std::vector<std::string> names) { typeAry_ = std::move(names); }
  // Quality names live in the base class's right-hand list, so both accessors read and write
  // rightAry_.
  const std::vector<std::string>& qualAry() const { return rightAry_; }
  void setQualAry(std::vector<std::string> names) { rightAry_ = std::move(names); }
  void setSelectedTypeStr(std::string name) { selectedTypeStr_ = std::move(name); }
  void setSelectedShopStr(std::string name) { selectedShopStr_ = std::move(name); }
  void setLeftBtn(std::shared_ptr<platform::Button> button) { leftBtn_ = std::move(button); }
  void setRightBtn(std::shared_ptr<platform::Button> button) { rightBtn_ = std::move(button); }
  void setBtn_left_img(std::shared_ptr<platform::ImageView> view) {
    btn_left_img_ = std::move(view);
  }
  void setBtn_right_img(std::shared_ptr<platform::ImageView> view) {
    btn_right_img_ = std::move(view);
  }
  void setBtn_left_status(bool open) { btn_left_status_ = open; }
  void setBtn_right_status(bool open) { btn_right_status_ = open; }
  void setLeftView(std::shared_ptr<platform::View> view) { leftView_ = std::move(view); }
  void setRightView(std::shared_ptr<platform::View> view) { rightView_ = std::move(view); }
  void setCollectionView(std::shared_ptr<platform::CollectionView> view) {
    collectionView_ = std::move(view);
  }
  // Returns null once the delegate has been destroyed.
  std::shared_ptr<HunQiViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<HunQiViewDelegate> delegate) { delegate_ = std::move(delegate); }

 private:
  void didChooseRecord(const platform::Json& record) override;

  std::weak_ptr<HunQiViewDelegate> delegate_;
};

}  // namespace varsk
