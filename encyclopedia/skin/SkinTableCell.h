#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/JsonFwd.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace varsk {

class SkinTableCell;

class SkinTableCell_delegate {
 public:
  virtual ~SkinTableCell_delegate() = default;
  // The player tapped the skin at `index` of the cell's row.
  virtual void SkinTableCellDelegateMethodWithCell(SkinTableCell& /*cell*/,
                                                   std::int32_t /*index*/) {}
};

// A row of the my-skins list: the hero's framed head, name and owned/total count beside a
// strip of skin thumbnails; skins not owned show grey.
class SkinTableCell : public platform::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "SkinTableCell_ID";
  static constexpr int kSkinTagBase = 36666;
  static constexpr const char* kHeroFrame = "heroImgBox.png";
  static constexpr const char* kSkinFrame = "skinImgBox";
  static constexpr const char* kPlaceholder = "default_skin@3x";

  explicit SkinTableCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                         std::string reuseIdentifier = kReuseIdentifier);

  // The row's skin records, highest `disabletime` first.
  void updateCellWithImageAry(const platform::Json& skins);
  void imgskinClickTap(platform::TapGestureRecognizer& recognizer);

  const std::shared_ptr<platform::ImageView>& bgImageView() const { return bgImageView_; }
  const std::shared_ptr<platform::ImageView>& img_hero() const { return img_hero_; }
  const std::shared_ptr<platform::ImageView>& heroHead() const { return heroHead_; }
  const std::shared_ptr<platform::Label>& heroName() const { return heroName_; }
  const std::shared_ptr<platform::Label>& skinNumLab() const { return skinNumLab_; }
  const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }
  std::shared_ptr<SkinTableCell_delegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<SkinTableCell_delegate> delegate) {
    delegate_ = std::move(delegate);
  }

 private:
  void createSubviews();

  std::shared_ptr<platform::ImageView> bgImageView_;
  std::shared_ptr<platform::ImageView> img_hero_;
  std::shared_ptr<platform::ImageView> heroHead_;
  std::shared_ptr<platform::Label> heroName_;
  std::shared_ptr<platform::Label> skinNumLab_;
  std::shared_ptr<platform::ScrollView> scrollView_;
  std::weak_ptr<SkinTableCell_delegate> delegate_;
};

}  // namespace varsk
