#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "im/IMReplyWait.h"
#include "im/IMStatusDelegate.h"
#include "im/Person.h"
#include "platform/foundation/Json.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

namespace varsk {

// "好友列表": the account's IM friends from the IM store in alphabetical sections with an
// index, filtered by name while the player types; swipe-to-delete asks the IM client to delete
// a friend, a tap opens the chat.
class IMFriendListVC : public BaseNavigationViewController,
                       public platform::TableViewDataSource,
                       public platform::TableViewDelegate,
                       public platform::SearchBarDelegate,
                       public IMStatusDelegate {
 public:
  static constexpr const char* kTitle = "好友列表";
  static constexpr const char* kPlaceholder = "搜索";
  // The index entry that leads back to the search bar.
  static constexpr const char* kSearchIndexTitle = "🔍";
  static constexpr const char* kPlaceholderImage = "chat_person.png";
  static constexpr double kRowHeight = 56;
  // Shown when a deletion could not be sent, as when the server refuses one.
  static constexpr const char* kDeleteFailedText = "删除失败";

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Refills from the store: every friend, or those whose name contains the key.
  void getDataFromLoalWithKey(const std::optional<std::string>& key);
  void sectionIndexSet();
  void statusForIM(int code, const std::optional<Bytes>& data,
                   const std::optional<std::string>& otherStr) override;

  int numberOfSections(platform::TableView&) override;
  int numberOfRows(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  std::optional<std::string> titleForHeader(platform::TableView&, int section) override;
  std::vector<std::string> sectionIndexTitles(platform::TableView&) override;
  int sectionForSectionIndexTitle(platform::TableView&, const std::string&, int index) override;
  bool canEditRow(platform::TableView&, const platform::IndexPath&) override { return true; }
  void commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle,
                          const platform::IndexPath& path) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath&) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

  void searchBarTextDidBeginEditing(platform::SearchBar& bar) override;
  void searchBarTextDidChange(platform::SearchBar&, const std::string& text) override;
  void searchBarSearchButtonClicked(platform::SearchBar& bar) override;
  void searchBarCancelButtonClicked(platform::SearchBar& bar) override;
  void searchBarTextDidEndEditing(platform::SearchBar& bar) override;

  const std::vector<Person>& dataAry() const { return dataAry_; }
  const std::vector<std::string>& sectionTitleAry() const { return sectionTitleAry_; }
  const std::vector<std::vector<Person>>& sectionIndexAry() const { return sectionIndexAry_; }
  const std::shared_ptr<platform::SearchBar>& searchBar() const { return searchBar_; }
  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  const IMReplyWait& replyWait() const { return replyWait_; }

 private:
  const Person& personAt(const platform::IndexPath& path) const;

  platform::Json accountDic_;
  std::shared_ptr<platform::SearchBar> searchBar_;
  std::shared_ptr<platform::TableView> tableView_;
  std::vector<Person> dataAry_;
  std::vector<std::string> sectionTitleAry_;
  std::vector<std::vector<Person>> sectionIndexAry_;
  IMReplyWait replyWait_;
};

}  // namespace varsk
