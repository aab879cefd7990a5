#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "im/ChatBean.h"
#include "im/IMStatusDelegate.h"
#include "im/Person.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

namespace varsk {

// The one-to-one chat with a friend: the stored conversation, newest at the bottom, ten
// messages a page, older pages by pulling the table down; sends texts of at most 150 UTF-16
// units and follows the friend's presence in its title. Leaves for the root of its stack when
// the IM connection restarts or the account is logged in elsewhere.
class ChatMsgVC : public BaseNavigationViewController,
                  public platform::TableViewDataSource,
                  public platform::TableViewDelegate,
                  public platform::TextFieldDelegate,
                  public IMStatusDelegate {
 public:
  static constexpr int kPageSize = 10;
  static constexpr std::size_t kMaxUnits = 150;
  static constexpr const char* kTooLongText = "内容超长，请分条发送";
  static constexpr const char* kSendTitle = "发送";
  static constexpr const char* kHeaderIdleText = "下拉加载更多记录";
  static constexpr const char* kHeaderPullingText = "松开立即加载";
  static constexpr const char* kHeaderLoadingText = "加载中...";
  static constexpr const char* kPlaceholderImage = "chat_person.png";
  // The input field has no placeholder: tests and the console find it by this id.
  static constexpr const char* kInputId = "chatInput";
  // A text that fits one line of the bubble gets this row; a wider one its wrapped height plus
  // kRowPadding.
  static constexpr double kOneLineRowHeight = 80;
  static constexpr double kRowPadding = 43;
  // Stored texts are read through a buffer of this many bytes, its last unit the terminator.
  static constexpr std::size_t kTextBufferBytes = 1024;

  // Set by the opener before the push.
  void setPerson(Person person) { person_ = std::move(person); }
  const Person& person() const { return person_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void statusForIM(int code, const std::optional<Bytes>& data,
                   const std::optional<std::string>& otherStr) override;
  // The pull-down header's action: the next older page.
  void refreshMsgChatAndReloadUIData();
  // The newest page again, older ones dropped.
  void refreshMsgChatAndReloadUIDataWithType();
  void sendMsgToServer();
  void dismissKeyboard();

  bool textFieldShouldReturn(platform::TextField& field) override;
  bool textFieldShouldBeginEditing(platform::TextField&) override { return true; }

  int numberOfRows(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath& path) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath&) override;
  void scrollViewWillBeginDragging(platform::ScrollView&) override;

  // A stored message's text: UTF-16LE up to the first zero unit, read as the fixed buffer does.
  static std::string messageText(const ChatBean& message);
  // The row of a message text (80, or its height at 208 points plus 43).
  static double rowHeightForText(const std::string& text);
  // "NAME - 在线" or "NAME - 离线".
  static std::string titleFor(const Person& person);

  const std::vector<ChatBean>& dataAry() const { return dataAry_; }
  int page_num() const { return page_num_; }
  bool canNotRefresh() const { return canNotRefresh_; }
  const std::shared_ptr<platform::View>& bgView() const { return bgView_; }
  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<platform::TextField>& msgField() const { return msgField_; }

 private:
  void sendAction(platform::Control&);
  void keyboardWillShow(const platform::Notification& notification);
  void keyboardWillHide(const platform::Notification& notification);
  void scrollToRow(int row);
  // Marks every message of the list read in the store.
  void markShownRead();
  std::string myId() const;

  Person person_;
  platform::Json accountDic_;
  std::vector<ChatBean> dataAry_;
  int page_num_ = 0;
  bool canNotRefresh_ = false;
  std::shared_ptr<platform::View> bgView_;
  std::shared_ptr<platform::TableView> tableView_;
  std::shared_ptr<platform::TextField> msgField_;
  std::shared_ptr<platform::Button> sendButton_;
  std::vector<platform::Subscription> keyboardObservers_;
};

}  // namespace varsk
