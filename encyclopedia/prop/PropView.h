#pragma once

#include <memory>
#include <string>
#include <vector>

#include "encyclopedia/FilterGridView.h"
#include "platform/foundation/JsonFwd.h"

namespace varsk {

class PropViewDelegate {
 public:
  virtual ~PropViewDelegate() = default;
  // The player tapped the item of this record.
  virtual void propViewCollectionCell(const platform::Json& record) = 0;
  // The grid scrolled down to this offset.
  virtual void scrollViewyChange(float /*offsetY*/) {}
};

// The item grid under two drop-down filters, by item type and by shop.
class PropView : public FilterGridView {
 public:
  static constexpr const char* kCellIdentifier = "HomeView_MeansViewCell_ID";
  static constexpr int kTypeTagBase = 9500;
  static constexpr int kShopTagBase = 8600;

  PropView(const platform::Rect& frame, platform::Json dataAry, std::vector<std::string> shopAry,
           std::vector<std::string> typeAry);
  ~PropView() override;

  const std::vector<std::string>& shopAry() const { return rightAry_; }
  std::shared_ptr<PropViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<PropViewDelegate> delegate) { delegate_ = std::move(delegate); }

 private:
  void didChooseRecord(const platform::Json& record) override;
  void didScrollDown(float offsetY) override;

  std::weak_ptr<PropViewDelegate> delegate_;
};

}  // namespace varsk
