#pragma once

#include "platform/ui/RefreshControl.h"

namespace platform {

// The fixed texts of the load-more footer.
inline constexpr const char* kRefreshFooterIdleText = "点击或上拉加载更多";
inline constexpr const char* kRefreshFooterRefreshingText = "正在加载更多的数据...";
inline constexpr const char* kRefreshFooterNoMoreDataText = "已经全部加载完毕";

// A footer under a scroll view's content that starts loading more by itself when the content
// is scrolled to its end, or when tapped. In its no-more-data state it does nothing until
// reset (or ended normally by a later load).
class RefreshFooter : public RefreshControl {
 public:
  static constexpr double kHeight = 44;

  explicit RefreshFooter(Action action);

  void beginRefreshing() override;
  void endRefreshing() override;
  void endRefreshingWithNoMoreData();
  void resetNoMoreData();

  void attach(ScrollView& scrollView) override;
  void detach(ScrollView& scrollView) override;
  void scrollViewDidScroll(ScrollView& scrollView) override;
  void scrollViewDidEndDragging(ScrollView& scrollView) override;
  void scrollViewContentSizeDidChange(ScrollView& scrollView) override;
  void layoutSubviews() override;

 private:
  bool scrolledToEnd(const ScrollView& scrollView) const;
  bool insetAdded_ = false;
};

}  // namespace platform
