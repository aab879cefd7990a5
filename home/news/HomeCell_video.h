#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace varsk {

class HomeCell_video;

class HomeCell_VideoDelegate {
 public:
  virtual ~HomeCell_VideoDelegate() = default;
  // A video of the cell was tapped: 1 the left one, 2 the right one.
  virtual void videoCellClickWithCell(HomeCell_video& /*cell*/, int /*btn*/) {}
};

// A row of the video list: two videos side by side, each a picture with the play mark, a bold
// title under it and a clear button over its half. A row with one video hides its right half.
class HomeCell_video : public platform::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "HomeCell_Video_ID";
  static constexpr const char* kPlaceholder = "drav.png";
  static constexpr const char* kPlayMark = "videoImg.png";
  static constexpr double kHeight = 140;

  HomeCell_video(platform::TableViewCellStyle style, std::string reuseIdentifier);

  // [left picture address, left title, right picture address, right title]; two empty right
  // entries (or none) leave the right half hidden.
  void refreshCellWithArry(const std::vector<std::string>& arry);

  void leftBtnClickAction(platform::Button& sender);
  void rightBtnClickAction(platform::Button& sender);

  std::shared_ptr<HomeCell_VideoDelegate> videoCellDelegate() const {
    return videoCellDelegate_.lock();
  }
  void setVideoCellDelegate(std::weak_ptr<HomeCell_VideoDelegate> delegate) {
    videoCellDelegate_ = std::move(delegate);
  }
  const std::shared_ptr<platform::ImageView>& bgImageView() const { return bgImageView_; }
  const std::shared_ptr<platform::ImageView>& imgView_left() const { return imgView_left_; }
  const std::shared_ptr<platform::Label>& lab_left() const { return lab_left_; }
  const std::shared_ptr<platform::Button>& btn_left() const { return btn_left_; }
  const std::shared_ptr<platform::ImageView>& imgView_right() const { return imgView_right_; }
  const std::shared_ptr<platform::Label>& lab_right() const { return lab_right_; }
  const std::shared_ptr<platform::Button>& btn_right() const { return btn_right_; }

 private:
  struct Half {
    std::shared_ptr<platform::ImageView> picture;
    std::shared_ptr<platform::Label> title;
    std::shared_ptr<platform::Button> button;
  };
  Half addHalf(double x, platform::ContentMode mode, const platform::Rect& buttonFrame);
  void tell(int btn);

  std::weak_ptr<HomeCell_VideoDelegate> videoCellDelegate_;
  std::shared_ptr<platform::ImageView> bgImageView_;
  std::shared_ptr<platform::ImageView> imgView_left_;
  std::shared_ptr<platform::Label> lab_left_;
  std::shared_ptr<platform::Button> btn_left_;
  std::shared_ptr<platform::ImageView> imgView_right_;
  std::shared_ptr<platform::Label> lab_right_;
  std::shared_ptr<platform::Button> btn_right_;
};

}  // namespace varsk
