#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/JsonFwd.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"

namespace platform {
class Button;
class Label;
class ProgressHUD;
class TextField;
class TextView;
class View;
class WebView;
}  // namespace platform

namespace varsk {

// The toolbox every screen uses for the same small jobs. Stateless: class operations only.
class ToolForCoding {
 public:
  ToolForCoding() = delete;

  // Pretty-printed JSON of an object or array; the empty text, and a log line, when the value
  // cannot be written as a JSON document (not a container, a number that is not finite, text
  // that is not UTF-8).
  static std::string objectToJsonStr(const platform::Json& object);
  // The object or array the text holds; nothing for no text, and nothing with a log line for
  // text that is not a JSON document.
  static std::optional<platform::Json> jsonStrToObject(std::optional<std::string_view> text);

  // Standard Base64 without line breaks. The decoders are strict and want UTF-8 back.
  static std::string BASE64EncodedString(std::string_view text);
  static std::optional<std::string> BASE64DecodedString(std::string_view base64);
  static std::string BASE64EncodedData(std::string_view bytes);
  static std::optional<std::string> BASE64DecodedData(std::string_view base64);
  // Lower-case hex, two digits a byte. Logs its result: never give it a key, digest, ticket or
  // password.
  static std::string hexStringFromData(std::string_view bytes);

  // Uniform in [from, to] (the bounds in either order).
  static int getRandomNumber(int from, int to);
  // n random decimal digits (order numbers, cache-busting versions); empty for n <= 0.
  static std::string generateTradeNO(int n);

  // Base directories: 1 tmp, 2 Caches, anything else Documents.
  static std::string selectFileBasePathNum(int number);
  // Whether a file or folder exists at the path.
  static bool checkFileWithPath(const std::string& path);
  // base/folder/file; the folder is made (with its parents) when missing, the file is not.
  static std::string createFileBasePathNum(int number, std::string_view foldName,
                                           std::string_view fileName);

  struct FileAttributes {
    enum class Type { Regular, Directory, SymbolicLink, Other };
    Type type = Type::Other;
    std::uintmax_t size = 0;
    // Seconds since 1970.
    double modificationDate = 0;
    unsigned permissions = 0;
  };
  static std::optional<FileAttributes> getFileAllTypeWithPath(const std::string& path);
  // Whole file or nothing; false when the folder does not exist.
  static bool writeFileToPath(const std::string& path, const std::string& data);
  static std::optional<std::string> readFileDataFromPath(const std::string& path);
  // When something is there: removes it (a folder with its contents) and answers true even if
  // that failed; otherwise false.
  static bool deleteFileFromPath(const std::string& path);

  // Solid, grey and scaled pictures, all at scale 1; the grey one keeps the source's alpha.
  // Nothing for a size with no pixels, or a grey picture of a source smaller than one point.
  static platform::ImagePtr imageWithColor(const platform::Color& color, platform::Size size);
  static platform::ImagePtr getGrayImage(const platform::Image& image);
  static platform::ImagePtr imageWithImage(const platform::Image& image, platform::Size size);
  // PNG when the extension is exactly "png", else JPEG at full quality; false when there is
  // nothing to write or the write fails.
  static bool saveImage(const platform::Image& image, const std::string& filePath);

  // The caller's spinner, added to the view and shown; the caller hides it.
  static void showHUDAndHUD(const std::string& text, platform::View& view,
                            const std::shared_ptr<platform::ProgressHUD>& hud);
  // The caller's spinner over a dimmed view while the task runs on a thread of its own (it may
  // block); it goes once the task has returned.
  static void showHUDExecutingBlock(const std::string& text, platform::View& view,
                                    const std::shared_ptr<platform::ProgressHUD>& hud,
                                    std::function<void()> task);
  // The message toast of every screen: the text alone over the view for 2 seconds; then the
  // completion runs on the main loop, never before.
  static void showHUD(const std::string& text, platform::View& view,
                      std::function<void()> completion = {});
  // A spinner over the dimmed view for whole seconds; then the completion.
  static void showHUDTime(const std::string& text, platform::View& view, int seconds,
                          std::function<void()> completion = {});
  // A small spinner over the view for 3 seconds.
  static void showHUDProgressWithView(platform::View& view, const std::string& labtext);

  // The blocking one-button alert (by convention "提示" with "知道了").
  static void addAlert(const std::string& title, const std::string& message,
                       const std::string& btnName);

  // The standard look of labels, fields and text views.
  static void initWihtLabel(platform::Label& label, const platform::Color& color, double fontSize,
                            int line, platform::TextAlignment alignment);
  // A justified, indented paragraph; the label then sizes itself to fit. `space` changes
  // nothing.
  static void showWihtLabel(platform::Label& label, const platform::Color& color, double fontSize,
                            double space, platform::TextAlignment alignment,
                            const std::string& text);
  static void initWithTextField(platform::TextField& field, const std::string& placeholder,
                                double fontSzie, const platform::Color& textColor, bool securty);
  static void initWithTextView(platform::TextView& textView, double fontSzie,
                               const platform::Color& textColor);
  // Grows the text view to its text: the fitted height, the width never narrower.
  static void textViewDidChange(platform::TextView& textView);

  // The page's content height; 0 when the page does not give a number.
  static float calculationWebViewHeight(platform::WebView& webView);
  // "tel://" with the number. With a view the system asks the player before dialling (an
  // unseen web view loads the address); without one the number is dialled directly.
  static void callWithPhoneNum(const std::string& number, platform::View* view);

  // The SMS-code button's 60-second countdown: "60秒" ... "01秒" on a grey, untappable button,
  // then "重新获取验证码" on the orange one again. Each call counts on its own; a button that
  // goes away ends its countdown.
  static void startTimeWithBtn(const std::shared_ptr<platform::Button>& button);

  // Whole-text regular-expression checks.
  static bool isValidateEmail(std::string_view text);
  // Eleven digits in one of the mainland operators' ranges.
  static bool isMobileNumber(std::string_view text);
  // 6 to 15 ASCII letters and digits.
  static bool isValidatePwd(std::string_view text);
};

}  // namespace varsk
