#pragma once

#include <optional>
#include <string>

#include "platform/ui/RefreshControl.h"

namespace platform {

// The fixed texts of the pull-to-refresh header.
inline constexpr const char* kRefreshHeaderIdleText = "下拉可以刷新";
inline constexpr const char* kRefreshHeaderPullingText = "松开立即刷新";
inline constexpr const char* kRefreshHeaderRefreshingText = "正在刷新数据中...";
inline constexpr const char* kRefreshHeaderLastUpdatedFormat = "最后更新：%s";
inline constexpr const char* kRefreshHeaderNeverUpdatedText = "最后更新：无记录";

// A header above a scroll view's content: pulling the content down past it and letting go
// starts refreshing (the action runs), endRefreshing() puts it back. It remembers, per key, when
// it last finished refreshing, and shows it.
class RefreshHeader : public RefreshControl {
 public:
  static constexpr double kHeight = 54;
  static constexpr const char* kDefaultLastUpdatedKey = "RefreshHeaderLastUpdatedTime";

  explicit RefreshHeader(Action action);

  const std::shared_ptr<Label>& lastUpdatedTimeLabel() const { return timeLabel_; }
  const std::string& lastUpdatedTimeKey() const { return timeKey_; }
  void setLastUpdatedTimeKey(std::string key);
  std::optional<double> lastUpdatedTime() const;
  // Forgets every key's time (for tests).
  static void clearLastUpdatedTimes();
  // Hides the line with the last update time.
  void setLastUpdatedTimeHidden(bool hidden);

  void beginRefreshing() override;
  void endRefreshing() override;

  void attach(ScrollView& scrollView) override;
  void detach(ScrollView& scrollView) override;
  void scrollViewDidScroll(ScrollView& scrollView) override;
  void scrollViewDidEndDragging(ScrollView& scrollView) override;
  void layoutSubviews() override;

 protected:
  void setState(RefreshState state) override;

 private:
  void updateTimeText();
  std::shared_ptr<Label> timeLabel_;
  std::string timeKey_ = kDefaultLastUpdatedKey;
  bool insetAdded_ = false;
};

}  // namespace platform
