#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace varsk {

// A paged picture carousel that moves one page on every 2 seconds, from the last back to the
// first. Each entry of the array is a dictionary with the picture's address under "PicUrl".
class NewsView : public platform::View {
 public:
  static constexpr double kInterval = 2;
  static constexpr double kPageAnimation = 0.4;

  NewsView(const platform::Rect& frame, platform::Json imageAry);
  ~NewsView() override;

  void newsHandleTimer(platform::Timer& timer);
  // The user came to rest on a page: the next tick goes on from there.
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView);
  void scrollViewDidScroll(platform::ScrollView& scrollView);

  float width() const { return width_; }
  void setWidth(float width) { width_ = width; }
  float height() const { return height_; }
  void setHeight(float height) { height_ = height; }
  const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }
  void setScrollView(std::shared_ptr<platform::ScrollView> view) { scrollView_ = std::move(view); }
  const platform::Json& imageAry() const { return imageAry_; }
  void setImageAry(platform::Json images) { imageAry_ = std::move(images); }
  std::int64_t TimeNum() const { return timeNum_; }
  void setTimeNum(std::int64_t page) { timeNum_ = page; }

 private:
  class ScrollEvents;
  void addNewsBody();
  std::int64_t count() const;

  float width_, height_;
  std::shared_ptr<platform::ScrollView> scrollView_;
  platform::Json imageAry_;
  std::int64_t timeNum_ = 0;
  std::shared_ptr<ScrollEvents> scrollEvents_;
  // The run loop keeps the timer; the carousel only points at it and ends it when it goes.
  std::shared_ptr<platform::Timer> timer_;
};

}  // namespace varsk
