#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace varsk {

class HomeView_TopDelegate {
 public:
  virtual ~HomeView_TopDelegate() = default;
  // kLoginTapped, kHeadImageTapped or kRecordTapped.
  virtual void homeView_TopViewBtnAction(int num) = 0;
};

// The top of the Mine tab: a login invitation while logged out; the player's head image, name,
// VIP badge and battle statistics (total, wins and a win-rate bar) while logged in. Taps go to
// the delegate.
class HomeView_Top : public platform::View {
 public:
  static constexpr int kLoginTapped = 1;
  static constexpr int kHeadImageTapped = 2;
  static constexpr int kRecordTapped = 3;
  static constexpr const char* kDefaultHeadImage = "userHeadDefalut.png";
  // The head image's accessibility id: its picture has no name once downloaded.
  static constexpr const char* kHeadImageId = "headImg";
  static constexpr double kBarAnimationDuration = 1;

  // The picture name is not used.
  HomeView_Top(const platform::Rect& frame, const std::optional<std::string>& bgImageName,
               const platform::Color& bgColor);

  std::shared_ptr<HomeView_TopDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<HomeView_TopDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  void addLoginView();
  void addUserView();

  void loginBtnClickAction();
  void imgTopClickTap();
  void detailBtnClickAction();

  // Shows the state of the stored user information and asks for the battle statistics.
  void refreshUserDetail();
  // The win-rate bar grows (or shrinks) to wins / total over a second, then shows the rate;
  // the counts change at once.
  void refreshWithTotal(int total, int win);
  // The width of a text in the name's font on one line.
  static float calculationViewWidthWithStr(const std::string& text);

  const std::shared_ptr<platform::View>& loginView() const { return loginView_; }
  const std::shared_ptr<platform::View>& userView() const { return userView_; }
  const std::shared_ptr<platform::ImageView>& headImg() const { return headImg_; }
  const std::shared_ptr<platform::View>& progress_view() const { return progress_view_; }
  const std::shared_ptr<platform::Label>& progressLab() const { return progressLab_; }
  const std::shared_ptr<platform::Label>& userNameLab() const { return userNameLab_; }
  const std::shared_ptr<platform::ImageView>& vipImg() const { return vipImg_; }
  // A head image the player has just put, shown at once: a download of an earlier address that
  // ends later does not cover it.
  void showPutHeadImage(const platform::ImagePtr& image);
  const std::shared_ptr<platform::Label>& leftLab() const { return leftLab_; }
  const std::shared_ptr<platform::Label>& rightLab() const { return rightLab_; }

 private:
  void tell(int num);
  void showHeadImage(const std::string& address);
  void queryBattleStatistics(const std::string& userId);

  std::weak_ptr<HomeView_TopDelegate> delegate_;
  std::shared_ptr<platform::View> loginView_, userView_;
  std::shared_ptr<platform::ImageView> headImg_, vipImg_;
  // Counts head-image changes; a download applies only if none came after it started.
  unsigned headImageChanges_ = 0;
  std::shared_ptr<platform::View> progress_view_;
  std::shared_ptr<platform::Label> progressLab_, userNameLab_, leftLab_, rightLab_;
};

}  // namespace varsk
