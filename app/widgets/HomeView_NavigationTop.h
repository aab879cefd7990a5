#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

namespace varsk {

class HomeView_NavigationTopDelegate {
 public:
  virtual ~HomeView_NavigationTopDelegate() = default;
  // 0 the left side was chosen, 1 the right side.
  virtual void navTopSelectActionWithNum(std::int32_t /*num*/) {}
};

// A two-sided switch drawn as one picture per side, for a navigation bar's title.
class HomeView_NavigationTop : public platform::View {
 public:
  // The halves carry no title; these ids name them for the console and tests.
  static constexpr const char* kLeftHalfId = "navTopLeft";
  static constexpr const char* kRightHalfId = "navTopRight";

  // `firstShow` 1 shows the right side first, anything else the left.
  HomeView_NavigationTop(const platform::Rect& frame, std::string leftImgName,
                         std::string rightImgName, std::int64_t firstShow);

  void leftBtnClick(platform::Button& sender);
  void rightBtnClick(platform::Button& sender);

  const std::string& leftImgNameStr() const { return leftImgNameStr_; }
  void setLeftImgNameStr(std::string name) { leftImgNameStr_ = std::move(name); }
  const std::string& rightImgNameStr() const { return rightImgNameStr_; }
  void setRightImgNameStr(std::string name) { rightImgNameStr_ = std::move(name); }
  std::int64_t nowSelect_num() const { return nowSelect_num_; }
  // Changes the state only, not the picture.
  void setNowSelect_num(std::int64_t num) { nowSelect_num_ = num; }
  const std::shared_ptr<platform::ImageView>& btnBgImg() const { return btnBgImg_; }
  void setBtnBgImg(std::shared_ptr<platform::ImageView> view) { btnBgImg_ = std::move(view); }
  std::shared_ptr<HomeView_NavigationTopDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<HomeView_NavigationTopDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

 private:
  void createTopSubViews();
  void choose(std::int64_t side);

  std::string leftImgNameStr_, rightImgNameStr_;
  std::int64_t nowSelect_num_;
  std::shared_ptr<platform::ImageView> btnBgImg_;
  std::weak_ptr<HomeView_NavigationTopDelegate> delegate_;
};

}  // namespace varsk
