#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/JsonFwd.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Control.h"
#include "platform/ui/TextInputTraits.h"

namespace platform {
class Button;
class Label;
class TextField;
class TextFieldDelegate;
class View;
class ViewController;
}  // namespace platform

namespace varsk {

// What the account pages with an SMS code share: their hints, boxes, fields and buttons, the
// limits of what a field takes, the checks of the number and the code, the replies of a code
// request, the code as the service wants it, the masks of mobile numbers, and the way out of
// the mobile-binding flow. Stateless: class operations only.
class AccountPageKit {
 public:
  AccountPageKit() = delete;

  static constexpr std::size_t kCodeLength = 6;
  static constexpr std::size_t kMobileLength = 11;

  static constexpr const char* kCodeButtonTitle = "获取短信验证码";
  static constexpr const char* kCodeMissingText = "短信验证码不能为空";
  static constexpr const char* kCodeWrongText = "请您输入正确的短信验证码";
  static constexpr const char* kMobileWrongText = "请您输入正确的手机号码";
  // The pages that check the bound number before sending a code to it.
  static constexpr const char* kNoCheckMobileText = "验证手机号不能为空";
  static constexpr const char* kNotBoundMobileText = "请您输入原来绑定的手机号码";
  static constexpr const char* kTooOftenText = "该手机操作过于频繁！";
  static constexpr const char* kCodeNotSentText = "获取短信验证码失败！";
  // The code requests end in a full-width mark, every other request in an ASCII one.
  static constexpr const char* kCodeRequestFailedText = "请求失败，请稍后重试！";
  static constexpr const char* kRequestFailedText = "请求失败，请稍后重试!";

  // Codes the service hands back whole on a code request.
  static constexpr int kMobileTakenCode = 3507;
  static constexpr int kTooOftenCode = 3510;

  // The input alert of these pages: "提示" with "知道了".
  static void alert(const std::string& message);
  // The `code` of a reply the service client handed back whole; 0 for anything else.
  static long long replyCode(const platform::Json& content);

  // The first problem of a number typed in for a code, as the alert words it: none typed
  // (`emptyText`), no mobile number, or, with a `bound` number, another one. Null when the
  // number will do.
  static const char* mobileProblem(const std::string& number, const char* emptyText,
                                   const std::string* bound = nullptr);
  // The first problem of a typed code: none typed, or not kCodeLength characters long.
  static const char* codeProblem(const std::string& code);
  // The checks with their problem shown in the alert: whether the text will do.
  static bool checkMobile(const std::string& number, const char* emptyText,
                          const std::string* bound = nullptr);
  static bool checkCode(const std::string& code);

  // What a page shows when the service refuses to send a code: `takenText` for a number bound
  // already (when the page has such a text), kTooOftenText, else kCodeNotSentText.
  static const char* codeRefusedText(const platform::Json& content,
                                     const char* takenText = nullptr);
  // The handlers of a code request made by `page`: a code sent starts the count-down on
  // `button` and hands the reply's content to `sent`; a refusal shows codeRefusedText on the
  // page, a failed request kCodeRequestFailedText.
  struct CodeReplies {
    std::function<void(const platform::Json& content, bool ok)> success;
    std::function<void(const std::string& error)> failure;
  };
  static CodeReplies codeReplies(const std::shared_ptr<platform::ViewController>& page,
                                 const std::shared_ptr<platform::Button>& button,
                                 std::function<void(const platform::Json& content)> sent,
                                 const char* takenText = nullptr);

  // The two-line hint at the top of a page.
  static std::shared_ptr<platform::Label> hintLabel(const std::string& text);
  // A light grey box that holds a row of the form.
  static std::shared_ptr<platform::View> box(const platform::Rect& frame);
  // The dark grey caption at the left of a box ("+86", "绑定手机号：").
  static std::shared_ptr<platform::Label> boxCaption(const platform::Rect& frame,
                                                     const std::string& text);
  // A field for digits: black, centred, number pad, the page as its delegate.
  static std::shared_ptr<platform::TextField> numberField(
      const platform::Rect& frame, const std::string& placeholder,
      const std::weak_ptr<platform::TextFieldDelegate>& delegate);
  // The orange code button, white bold title.
  static std::shared_ptr<platform::Button> codeButton(const platform::Rect& frame, double fontSize,
                                                      platform::Control::Action action);
  // A rounded button that glows when touched, white bold title.
  static std::shared_ptr<platform::Button> actionButton(const platform::Rect& frame,
                                                        const std::string& title,
                                                        const platform::Color& color,
                                                        platform::Control::Action action);

  // Whether an edit of the field may go through: an edit that would make the text longer
  // than `limit` (UTF-16 units) is refused, and the field takes the edited text cut to the
  // limit instead, so that a paste keeps its beginning.
  static bool limitLength(platform::TextField& field, platform::TextRange range,
                          const std::string& replacement, std::size_t limit);
  // A code as the service wants it: the integer the text starts with (blanks and a sign
  // allowed first), 0 when there is none, leading zeros dropped, clamped to 32 bits.
  static int codeValue(const std::string& text);

  // A bound number with its first seven characters hidden ("*******8000"); a shorter text is
  // hidden whole. The mask keeps the text's length.
  static std::string maskBoundMobile(const std::string& mobile);
  // A number with its fifth to eighth characters hidden ("1380****000"), as far as it has them.
  static std::string maskMobileMiddle(const std::string& mobile);

  // Back to the page that started the mobile binding (the account menu, an activity, the
  // welfare list...): pops, animated, to the page beneath the lowest binding page on the stack
  // of `from`. False when `from` is in no stack or the flow starts at its bottom.
  static bool returnToBindingStart(platform::ViewController& from);
};

}  // namespace varsk
