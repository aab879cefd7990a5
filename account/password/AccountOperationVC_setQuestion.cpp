/*
 * Builds and runs the security-question page. viewDidLoad sets the prompt and the question list,
 * then builds a one-row table and a footer holding the answer field. Under them it adds the hint,
 * the confirm button and the tips. Tapping the row opens an action sheet of the questions.
 * Choosing one stores it, clears the answer and reloads the row. The answer field refuses to open
 * until a question is chosen. Confirm checks the answer length and sends the question and answer.
 * A success leaves the page after its toast.
 */
#include "account/password/AccountOperationVC_setQuestion.h"

#include "account/security/AccountCell.h"
#include "account/security/AccountPageKit.h"
#include "app/kit/Analytics.h"
#include "app/kit/Skin.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Json;
using platform::Rect;

// Both bounds are inclusive and counted in UTF-16 units, as btnClickAction measures. So 6 Chinese
// characters pass and 17 letters fail.
constexpr std::size_t kAnswerMinLength = 6;
constexpr std::size_t kAnswerMaxLength = 16;
constexpr double kButtonCornerRadius = 2;

constexpr const char* kAnswerPlaceholder = "密码保护问题答案";
constexpr const char* kLengthHint = "长度必须为6-16个字符";
// Each "\r" starts a new line in the three-line tips label.
constexpr const char* kTips =
    "温馨提示：\r设置密码保护问题有助于提高账号安全性，\r建议设置较为复杂的答案并脑记。";
constexpr const char* kChooseFirstText = "请先选择问题";
constexpr const char* kAnswerLengthText = "答案的长度必须为6-16个字符";
constexpr const char* kSettingText = "正在设置...";
constexpr const char* kSetText = "密保设置成功！";
constexpr const char* kNotSetText = "密保设置失败，请稍后重试!";

}  // namespace

void AccountOperationVC_setQuestion::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  setLeftBtnWithImgName("back.png");
  // questionStr_ doubles as the state flag: it equals kPrompt exactly while no question is chosen
  // (see questionChosen).
  questionStr_ = kPrompt;
  questionAry_.assign(kQuestions.begin(), kQuestions.end());
  createTableView();
  addBottomView();
}

void AccountOperationVC_setQuestion::createTableView() {
  auto self = sharedAs<AccountOperationVC_setQuestion>();
  // 90 points high, which holds the 44-point row and the 44-point footer with 2 points to spare.
  tableView_ = platform::make<platform::TableView>(Rect(0, 0, platform::Device::screenWidth(), 90),
                                                   platform::TableViewStyle::Plain);
  tableView_->setBackgroundColor(Skin::background());
  tableView_->setBounces(false);
  tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  // cellForRow relies on this registration for the cast to AccountCell to succeed.
  tableView_->registerCell<AccountCell>(AccountCell::kReuseIdentifier);

  // The footer holds the answer, so it is made once and outlives every reload.
  footerView_ = platform::make<platform::View>(Rect(0, 0, 320, 46));
  footerView_->setBackgroundColor(Color::whiteColor());
  answerField_ = platform::make<platform::TextField>(Rect(30, 1, 260, 44));
  ToolForCoding::initWithTextField(*answerField_, kAnswerPlaceholder, 17, Color::black(), false);
  // The page is the field's delegate, so textFieldShouldBeginEditing can stop typing before a
  // question is chosen.
  answerField_->setDelegate(self);
  footerView_->addSubview(answerField_);

  tableView_->setDataSource(self);
  tableView_->setDelegate(self);
  view()->addSubview(tableView_);
}

void AccountOperationVC_setQuestion::addBottomView() {
  auto hint = platform::make<platform::Label>(Rect(30, 90, 260, 30));
  ToolForCoding::initWihtLabel(*hint, Color::black(), 12, 1, platform::TextAlignment::Left);
  hint->setText(kLengthHint);
  view()->addSubview(hint);

  auto confirm = AccountPageKit::actionButton(
      Rect(30, 130, 260, 38), kConfirmTitle, Skin::accent(),
      platform::weakCall(sharedAs<AccountOperationVC_setQuestion>(),
                         &AccountOperationVC_setQuestion::btnClickAction));
  confirm->layer().setCornerRadius(kButtonCornerRadius);
  view()->addSubview(confirm);

  auto tips = platform::make<platform::Label>(Rect(30, 190, 260, 60));
  ToolForCoding::initWihtLabel(*tips, Color::darkGray().withAlpha(0.8), 14, 3,
                               platform::TextAlignment::Left);
  tips->setFont(platform::Font::boldSystem(14));
  tips->setText(kTips);
  view()->addSubview(tips);
}

std::shared_ptr<platform::TableViewCell> AccountOperationVC_setQuestion::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<AccountCell>(
      table.dequeueReusableCell(AccountCell::kReuseIdentifier, path));
  // Shows the chosen question, or the prompt while none is chosen.
  cell->lab_left()->setText(questionStr_);
  return cell;
}

std::shared_ptr<platform::View> AccountOperationVC_setQuestion::viewForFooter(platform::TableView&,
                                                                              int) {
  return footerView_;
}

void AccountOperationVC_setQuestion::willDisplayCell(platform::TableView&,
                                                     platform::TableViewCell& cell,
                                                     const platform::IndexPath&) {
  cell.setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::Default);
  cell.setBackgroundColor(Color::whiteColor());
  cell.setClipsToBounds(true);
}

void AccountOperationVC_setQuestion::didSelectRow(platform::TableView& table,
                                                  const platform::IndexPath& path) {
  // The row acts as a button and leaves no selection behind.
  table.deselectRow(path, true);
  // Every answer to the sheet empties the answer: its keyboard goes first.
  view()->endEditing(true);
  addActionSheet();
}

void AccountOperationVC_setQuestion::addActionSheet() {
  // Cancel is button 0, so question i of questionAry_ is button i + 1.
  std::vector<std::string> buttons{kCancelTitle};
  buttons.insert(buttons.end(), questionAry_.begin(), questionAry_.end());
  auto sheet = std::make_shared<platform::ActionSheet>(
      std::nullopt, sharedAs<AccountOperationVC_setQuestion>(), std::nullopt, std::nullopt,
      std::move(buttons));
  sheet->showInView(*view());
}

void AccountOperationVC_setQuestion::actionSheetClickedButton(platform::ActionSheet&, int index) {
  // Any answer to the sheet, cancel too, starts the answer afresh.
  answerField_->setText(std::string());
  // Cancel (0) and any index beyond the list keep the current question, though the answer was
  // still cleared.
  if (index < 1 || index > static_cast<int>(questionAry_.size())) return;
  // For example, button 3 picks questionAry_[2], the third question.
  questionStr_ = questionAry_[static_cast<std::size_t>(index - 1)];
  // The one cell shows questionStr_ only when it is built, so the new choice needs a reload.
  tableView_->reloadData();
}

bool AccountOperationVC_setQuestion::textFieldShouldBeginEditing(platform::TextField&) {
  // With no question chosen the keyboard never opens, and an alert explains why.
  if (questionChosen()) return true;
  AccountPageKit::alert(kChooseFirstText);
  return false;
}

void AccountOperationVC_setQuestion::btnClickAction(platform::Control&) {
  if (!questionChosen()) return AccountPageKit::alert(kChooseFirstText);
  // Counts UTF-16 units, so a character outside the Basic Multilingual Plane counts as two.
  const std::size_t length = platform::utf16Length(answerField_->text());
  if (length < kAnswerMinLength || length > kAnswerMaxLength)
    return AccountPageKit::alert(kAnswerLengthText);
  answerField_->resignFirstResponder();
  setPwdQuestion();
}

void AccountOperationVC_setQuestion::setPwdQuestion() {
  trackEvent("dravSettingQuestion", "设置密保");
  spinner_.show(kSettingText, *view());

  auto self = sharedAs<AccountOperationVC_setQuestion>();
  // The callbacks hold the page strongly until the reply arrives. ok false shows the not-set
  // toast, and a transport failure shows the request-failed toast.
  AFNetWorkTool::sharedClient().setPwdQuestionWithQuestion(
      questionStr_, answerField_->text(),
      [self](const Json&, bool ok) {
        self->spinner_.hide();
        if (!ok) return ToolForCoding::showHUD(kNotSetText, *self->view());
        trackEvent("dravSettingQuestionSuccess", "设置密保成功");
        ToolForCoding::showHUD(kSetText, *self->view(), [self] {
          // Goes back one page once the success toast ends. Without a navigation controller the
          // page stays.
          if (auto* navigation = self->navigationController()) navigation->popViewController(true);
        });
      },
      [self](const std::string&) {
        self->spinner_.hide();
        ToolForCoding::showHUD(AccountPageKit::kRequestFailedText, *self->view());
      },
      false);
}

bool AccountOperationVC_setQuestion::textFieldShouldReturn(platform::TextField& field) {
  field.resignFirstResponder();
  return true;
}

// A touch outside the field closes the keyboard before the base class handles it.
void AccountOperationVC_setQuestion::touchesBegan(const std::vector<platform::Touch>& touches) {
  view()->endEditing(true);
  BaseNavigationViewController::touchesBegan(touches);
}

}  // namespace varsk
