#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "im/IMReplyWait.h"
#include "im/IMStatusDelegate.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

namespace varsk {

// "添加好友": finds IM users by nickname through the IM client and sends the one the player
// picks a friend request; the outcome arrives later as a status report and shows as a toast.
class AddFriendVC : public BaseNavigationViewController,
                    public platform::TableViewDataSource,
                    public platform::TableViewDelegate,
                    public platform::SearchBarDelegate,
                    public platform::AlertViewDelegate,
                    public IMStatusDelegate {
 public:
  static constexpr const char* kTitle = "添加好友";
  static constexpr const char* kPlaceholder = "请输入要查找的用户昵称";
  static constexpr const char* kCellIdentifier = "UITableViewCellID";
  static constexpr const char* kPersonImage = "chat_person.png";
  static constexpr const char* kAskTitle = "加好友";
  static constexpr const char* kAskMessage = "您确定发出好友验证请求吗？";
  static constexpr int kAskTagBase = 888661;
  static constexpr double kRowHeight = 56;
  static constexpr double kImageScale = 0.35;
  // The result of a friend request shows this long after it arrived.
  static constexpr double kResultDelay = 2;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void statusForIM(int code, const std::optional<Bytes>& data,
                   const std::optional<std::string>& otherStr) override;
  void alertViewClickedButton(platform::AlertView& alert, int index) override;

  int numberOfRows(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath&) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

  void searchBarTextDidBeginEditing(platform::SearchBar& bar) override;
  void searchBarSearchButtonClicked(platform::SearchBar& bar) override;
  void searchBarCancelButtonClicked(platform::SearchBar& bar) override;
  void searchBarTextDidEndEditing(platform::SearchBar& bar) override;

  const std::vector<std::string>& dataAry() const { return dataAry_; }
  const std::vector<Bytes>& dataAddAry() const { return dataAddAry_; }
  const std::shared_ptr<platform::SearchBar>& searchBar() const { return searchBar_; }
  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  const IMReplyWait& replyWait() const { return replyWait_; }

 private:
  void clearResults();
  void showResult(const std::string& text);

  // Entry n of one belongs to entry n of the other.
  std::vector<std::string> dataAry_;
  std::vector<Bytes> dataAddAry_;
  std::shared_ptr<platform::SearchBar> searchBar_;
  std::shared_ptr<platform::TableView> tableView_;
  IMReplyWait replyWait_;
};

}  // namespace varsk
