/*
 * Declares the security-question page with its texts, its fixed question list and its table, sheet
 * and field callbacks. questionAry_ is filled from kQuestions when the view loads. questionStr_
 * holds either kPrompt or the chosen question.
 */
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "app/kit/PageSpinner.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

namespace varsk {

// Sets the security question of the account: one of six fixed questions, chosen from an action
// sheet, and an answer of 6 to 16 characters, stored on the server. No screen opens it.
class AccountOperationVC_setQuestion : public BaseNavigationViewController,
                                       public platform::TableViewDataSource,
                                       public platform::TableViewDelegate,
                                       public platform::ActionSheetDelegate,
                                       public platform::TextFieldDelegate {
 public:
  static constexpr const char* kTitle = "设置密码保护";
  // `questionStr` while no question is chosen.
  static constexpr const char* kPrompt = "请选择提示的问题";
  static constexpr const char* kConfirmTitle = "确认";
  static constexpr const char* kCancelTitle = "取消";
  // Listed in the sheet in this order after cancel, so sheet button i + 1 picks kQuestions[i].
  static constexpr std::array<const char*, 6> kQuestions = {
      "你小学班主任老师是？", "你父亲的生日是？", "你母亲的生日是？",
      "你的念的大学是？",     "你的高中学校是？", "你的出生地是？"};

  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<platform::TextField>& answerField() const { return answerField_; }
  const std::vector<std::string>& questionAry() const { return questionAry_; }
  const std::string& questionStr() const { return questionStr_; }

  void viewDidLoad() override;
  void createTableView();
  void addBottomView();
  void addActionSheet();
  void btnClickAction(platform::Control& sender);
  void setPwdQuestion();

  // A single row: the question. The answer lives in the section footer.
  int numberOfRows(platform::TableView&, int) override { return 1; }
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 44; }
  // Matches the 44-point row. The footer view itself is 46 points high.
  double heightForFooter(platform::TableView&, int) override { return 44; }
  std::shared_ptr<platform::View> viewForFooter(platform::TableView&, int) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath&) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

  void actionSheetClickedButton(platform::ActionSheet& sheet, int index) override;
  bool textFieldShouldBeginEditing(platform::TextField& field) override;
  bool textFieldShouldReturn(platform::TextField& field) override;
  void touchesBegan(const std::vector<platform::Touch>& touches) override;

 private:
  // True only after a sheet choice, since no entry of kQuestions equals kPrompt.
  bool questionChosen() const { return questionStr_ != kPrompt; }

  std::shared_ptr<platform::TableView> tableView_;
  std::shared_ptr<platform::View> footerView_;
  std::shared_ptr<platform::TextField> answerField_;
  std::vector<std::string> questionAry_;
  // Starts as the prompt even before viewDidLoad sets it, so the page reads as "nothing chosen"
  // from construction.
  std::string questionStr_ = kPrompt;
  PageSpinner spinner_;
};

}  // namespace varsk
