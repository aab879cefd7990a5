/*
 * Builds the shared pieces of the SMS-code account pages. Factories return styled labels, boxes,
 * fields and buttons. The validators return the first problem's text, and the check variants show
 * it in the alert. codeReplies wraps a page's code-request handling so that each page only
 * supplies what to keep from a sent code. Text work is done in UTF-16 units, so lengths and ranges
 * agree with what a text field reports. returnToBindingStart reads the navigation stack to leave
 * the binding flow. No function keeps state between calls.
 */
#include "account/security/AccountPageKit.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <utility>

#include "account/security/AccountOperationVC_mob.h"
#include "account/security/AccountOperationVC_mob_change.h"
#include "account/security/AccountOperationVC_mob_old.h"
#include "account/security/AccountOperationVC_mob_success.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace varsk {

namespace {

using platform::Color;

constexpr const char* kAlertTitle = "提示";
constexpr const char* kAlertButton = "知道了";
const platform::Rect kHintFrame{10, 10, 300, 60};
constexpr double kHintFontSize = 15;
constexpr double kCaptionFontSize = 18;
constexpr double kFieldFontSize = 17;
constexpr double kButtonFontSize = 17;
constexpr double kButtonCornerRadius = 5;
// maskBoundMobile hides units [0, 7): an 11-digit number keeps only its last four.
constexpr std::size_t kBoundMaskLength = 7;
// maskMobileMiddle hides units [4, 8): "13800138000" becomes "1380****000".
constexpr std::size_t kMiddleMaskFrom = 4;
constexpr std::size_t kMiddleMaskLength = 4;

Color codeButtonColor() { return Color::rgb(252, 133, 54); }

// A page belongs to the binding flow when it is any of the four mobile-binding page types.
// returnToBindingStart looks for the first such page on the stack.
bool isBindingPage(const platform::ViewController& page) {
  return dynamic_cast<const AccountOperationVC_mob*>(&page) ||
         dynamic_cast<const AccountOperationVC_mob_change*>(&page) ||
         dynamic_cast<const AccountOperationVC_mob_old*>(&page) ||
         dynamic_cast<const AccountOperationVC_mob_success*>(&page);
}

// The text with UTF-16 units [from, from + count) (as far as it has them) replaced by stars.
std::string starred(const std::string& text, std::size_t from, std::size_t count) {
  // Counted in UTF-16 units, like the field limits. The loop stops at the text's end, so
  // starred("12345", 4, 4) gives "1234*".
  std::u16string units = platform::toUtf16(text);
  for (std::size_t i = from; i < units.size() && i < from + count; ++i) units[i] = u'*';
  return platform::fromUtf16(units);
}

}  // namespace

void AccountPageKit::alert(const std::string& message) {
  ToolForCoding::addAlert(kAlertTitle, message, kAlertButton);
}

long long AccountPageKit::replyCode(const platform::Json& content) {
  // A non-object reply gives 0, which matches neither kMobileTakenCode nor kTooOftenCode.
  if (!content.is_object()) return 0;
  // An absent `code` also gives 0 through value_or.
  return platform::jsonInteger(content, "code").value_or(0);
}

const char* AccountPageKit::mobileProblem(const std::string& number, const char* emptyText,
                                          const std::string* bound) {
  // Checks run in order (empty, then format, then the bound number), and only the first problem is
  // reported.
  if (number.empty()) return emptyText;
  if (!ToolForCoding::isMobileNumber(number)) return kMobileWrongText;
  // The typed text must equal the bound number byte for byte; no spaces or prefixes are stripped.
  if (bound && number != *bound) return kNotBoundMobileText;
  return nullptr;
}

const char* AccountPageKit::codeProblem(const std::string& code) {
  if (code.empty()) return kCodeMissingText;
  // Only the count of UTF-16 units is checked here. Any six units pass, and codeValue later reads
  // the leading integer.
  if (platform::utf16Length(code) != kCodeLength) return kCodeWrongText;
  return nullptr;
}

bool AccountPageKit::checkMobile(const std::string& number, const char* emptyText,
                                 const std::string* bound) {
  const char* problem = mobileProblem(number, emptyText, bound);
  // The alert appears only when there is a problem; true means the text will do.
  if (problem) alert(problem);
  return !problem;
}

bool AccountPageKit::checkCode(const std::string& code) {
  const char* problem = codeProblem(code);
  if (problem) alert(problem);
  return !problem;
}

const char* AccountPageKit::codeRefusedText(const platform::Json& content, const char* takenText) {
  const long long code = replyCode(content);
  // takenText is checked first. Without it, 3507 falls through to kCodeNotSentText, while 3510
  // gives kTooOftenText either way.
  if (takenText && code == kMobileTakenCode) return takenText;
  return code == kTooOftenCode ? kTooOftenText : kCodeNotSentText;
}

AccountPageKit::CodeReplies AccountPageKit::codeReplies(
    const std::shared_ptr<platform::ViewController>& page,
    const std::shared_ptr<platform::Button>& button,
    std::function<void(const platform::Json& content)> sent, const char* takenText) {
  return {
      [page, button, sent = std::move(sent), takenText](const platform::Json& content, bool ok) {
        // On a refusal the count-down is not started and sent is never called.
        if (!ok) return ToolForCoding::showHUD(codeRefusedText(content, takenText), *page->view());
        // The count-down starts before sent runs, so it starts even if sent does nothing.
        ToolForCoding::startTimeWithBtn(button);
        sent(content);
      },
      [page](const std::string&) {
        ToolForCoding::showHUD(kCodeRequestFailedText, *page->view());
      }};
}

std::shared_ptr<platform::Label> AccountPageKit::hintLabel(const std::string& text) {
  auto hint = platform::make<platform::Label>(kHintFrame);
  ToolForCoding::initWihtLabel(*hint, Color::darkGray(), kHintFontSize, 2,
                               platform::TextAlignment::Left);
  hint->setText(text);
  return hint;
}

std::shared_ptr<platform::View> AccountPageKit::box(const platform::Rect& frame) {
  auto box = platform::make<platform::View>(frame);
  // The fill is light grey at 20% alpha and the border at 50%, so the box reads as a faint panel.
  box->setBackgroundColor(Color::lightGray().withAlpha(0.2));
  box->layer().setBorderColor(Color::lightGray().withAlpha(0.5));
  box->layer().setBorderWidth(1);
  return box;
}

std::shared_ptr<platform::Label> AccountPageKit::boxCaption(const platform::Rect& frame,
                                                            const std::string& text) {
  auto caption = platform::make<platform::Label>(frame);
  ToolForCoding::initWihtLabel(*caption, Color::darkGray(), kCaptionFontSize, 1,
                               platform::TextAlignment::Center);
  caption->setBackgroundColor(Color::whiteColor());
  caption->setText(text);
  return caption;
}

std::shared_ptr<platform::TextField> AccountPageKit::numberField(
    const platform::Rect& frame, const std::string& placeholder,
    const std::weak_ptr<platform::TextFieldDelegate>& delegate) {
  auto field = platform::make<platform::TextField>(frame);
  ToolForCoding::initWithTextField(*field, placeholder, kFieldFontSize, Color::black(), false);
  field->setTextAlignment(platform::TextAlignment::Center);
  field->setKeyboardType(platform::KeyboardType::NumberPad);
  // The delegate is weak, so a field never keeps its page alive.
  field->setDelegate(delegate);
  return field;
}

std::shared_ptr<platform::Button> AccountPageKit::codeButton(const platform::Rect& frame,
                                                             double fontSize,
                                                             platform::Control::Action action) {
  auto button = platform::make<platform::Button>(frame);
  button->setBackgroundColor(codeButtonColor());
  button->setTitle(std::string(kCodeButtonTitle));
  button->setTitleColor(Color::whiteColor());
  button->titleLabel()->setFont(platform::Font::boldSystem(fontSize));
  button->addTarget(platform::kControlEventTouchUpInside, std::move(action));
  return button;
}

std::shared_ptr<platform::Button> AccountPageKit::actionButton(const platform::Rect& frame,
                                                               const std::string& title,
                                                               const platform::Color& color,
                                                               platform::Control::Action action) {
  auto button = platform::make<platform::Button>(frame);
  button->layer().setCornerRadius(kButtonCornerRadius);
  button->setClipsToBounds(true);
  button->setShowsTouchWhenHighlighted(true);
  button->setBackgroundColor(color);
  button->setTitle(title);
  button->setTitleColor(Color::whiteColor());
  button->titleLabel()->setFont(platform::Font::boldSystem(kButtonFontSize));
  button->addTarget(platform::kControlEventTouchUpInside, std::move(action));
  return button;
}

bool AccountPageKit::limitLength(platform::TextField& field, platform::TextRange range,
                                 const std::string& replacement, std::size_t limit) {
  // The range comes in UTF-16 units, so the edit is replayed on the UTF-16 text.
  std::u16string text = platform::toUtf16(field.text());
  // The range is clamped into the text so replace cannot throw. For text "12345" and range {7, 2},
  // from becomes 5 and count 0, and the replacement is appended.
  std::size_t from = std::min(range.location, text.size());
  std::size_t count = std::min(range.length, text.size() - from);
  text.replace(from, count, platform::toUtf16(replacement));
  // Example: limit 6, text "123" and a paste of "456789" at the end give 9 units. The field is set
  // to "123456" and false is returned, so the field does not apply the edit a second time.
  if (text.size() <= limit) return true;
  field.setText(platform::utf16Prefix(platform::fromUtf16(text), limit));
  return false;
}

int AccountPageKit::codeValue(const std::string& text) {
  // Leading blanks are skipped as isspace sees them, then at most one sign is taken.
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Reading stops once the value passes INT_MAX + 1, so long input cannot overflow long long.
    // Keeping INT_MAX + 1 itself lets "-2147483648" come out as INT_MIN exactly.
    if (value > static_cast<long long>(INT_MAX) + 1) break;
  }
  // A negative value beyond INT_MAX clamps to INT_MIN, so "-99999999999" gives INT_MIN.
  if (negative) return value > static_cast<long long>(INT_MAX) ? INT_MIN : static_cast<int>(-value);
  // Examples: "007" gives 7, "  -12abc" gives -12, "abc" gives 0, and "99999999999" gives INT_MAX.
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

std::string AccountPageKit::maskBoundMobile(const std::string& mobile) {
  return starred(mobile, 0, kBoundMaskLength);
}

std::string AccountPageKit::maskMobileMiddle(const std::string& mobile) {
  return starred(mobile, kMiddleMaskFrom, kMiddleMaskLength);
}

bool AccountPageKit::returnToBindingStart(platform::ViewController& from) {
  auto* navigation = from.navigationController();
  if (!navigation) return false;
  // The stack is scanned from index 0 upward, and the page at the index just before the first
  // binding page found is the target.
  const auto& stack = navigation->viewControllers();
  for (std::size_t i = 0; i < stack.size(); ++i) {
    if (!isBindingPage(*stack[i])) continue;
    // A binding page at index 0 has nothing beneath it, so nothing is popped.
    if (i == 0) return false;
    navigation->popToViewController(stack[i - 1].get(), true);
    return true;
  }
  // With no binding page on the stack, nothing is popped and the result is false.
  return false;
}

}  // namespace varsk
