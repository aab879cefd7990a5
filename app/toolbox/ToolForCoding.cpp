/*
 * Stateless helpers that screens call directly: JSON text conversion that checks a value before
 * writing it, Base64 and hex wrappers, random digits, sandbox paths and file operations,
 * regular-expression checks, small image makers, HUD and alert presentation, control styling and
 * an SMS-code countdown. Filesystem calls take error codes, so failures come back as false or
 * nothing instead of exceptions. Each HUD helper adds its HUD to the view before showing it and
 * hides it from a main-loop timer, a delayed hide or a detached thread. The countdown keeps its
 * counter in a shared cell captured by a repeating timer. Apart from a per-thread random device,
 * nothing outlives a call except what timers and threads capture.
 */
#include "app/toolbox/ToolForCoding.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <thread>
#include <utility>

#include "app/toolbox/Tools.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/WeakCall.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/GrayBitmapContext.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"
#include "shared/Base64.h"

namespace fs = std::filesystem;

namespace varsk {

namespace {
// A local part of letters, digits and ._%+-, then "@", a domain of letters, digits, dots and
// hyphens, and a final dot followed by 2 to 4 letters.
constexpr std::string_view kEmailPattern = R"([A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4})";
// Each pattern spans exactly eleven digits; 147 sits beside 134 among the four-digit prefixes.
constexpr std::string_view kMobilePatterns[] = {
    R"(^1(3[0-9]|5[0-9]|7[0-9]|8[0-9])\d{8}$)",
    R"(^1(34[0-8]|47[0-8]|(3[5-9]|5[0127-9]|8[23478])\d)\d{7}$)",
    R"(^1((33|53|70|77|8[09])[0-9]|349)\d{7}$)",
    R"(^1(3[0-2]|5[256]|8[156])\d{8}$)",
};
constexpr std::string_view kPasswordPattern = R"(^[A-Za-z0-9]{6,15}$)";

// Seconds a text toast stays up before it hides and the completion runs.
constexpr double kToastSeconds = 2;
// Delay before the small progress spinner hides itself.
constexpr double kProgressSeconds = 3;
constexpr double kHudMargin = 20;
constexpr double kSmallHudMargin = 10;

constexpr int kCountdownSeconds = 60;
// "%.2d" pads to two digits, so 5 seconds shows as "05秒".
constexpr const char* kCountdownFormat = "%.2d秒";
constexpr const char* kCountdownDoneTitle = "重新获取验证码";
const platform::Color kCodeButtonColor = platform::Color::rgb(252, 133, 54);
// The grey, 40 % transparent background shown while the button cannot be tapped.
const platform::Color kCountingColor = platform::Color::darkGray().withAlpha(0.4);

// A HUD over the whole view, added to it but not shown yet.
std::shared_ptr<platform::ProgressHUD> hudOver(platform::View& view) {
  auto hud = platform::ProgressHUD::forView(view);
  view.addSubview(hud);
  return hud;
}

// One tick of a countdown: the button shows the seconds left, or is ready again at 0.
void showCountdown(platform::Button& button, int counter) {
  // Zero or less restores the retry title, the orange background and tapping.
  if (counter <= 0) {
    button.setTitle(std::string(kCountdownDoneTitle), platform::kControlStateNormal);
    button.setBackgroundColor(kCodeButtonColor);
    button.setUserInteractionEnabled(true);
    return;
  }
  // Keeps the shown value in 1..60: a counter of 60 gives 0, mapped back to 60, so the first tick
  // reads "60秒", while 59 shows as 59.
  int shown = counter % kCountdownSeconds;
  if (shown == 0) shown = kCountdownSeconds;
  button.setTitle(platform::formatString(kCountdownFormat, shown), platform::kControlStateNormal);
  button.setBackgroundColor(kCountingColor);
  button.setUserInteractionEnabled(false);
}

// Why a value cannot be written as JSON text, if it cannot; invalid UTF-8 is found by the writer.
std::optional<std::string> unwritable(const platform::Json& value) {
  // JSON text has no form for NaN or infinity, so a non-finite float is refused before any dump is
  // tried.
  if (value.is_number_float() && !std::isfinite(value.get<double>()))
    return std::string("Invalid number value (NaN or infinity) in JSON write");
  if (value.is_binary() || value.is_discarded()) return std::string("Invalid type in JSON write");
  // Recurses into every member of arrays and objects and stops at the first reason found.
  if (value.is_structured()) {
    for (const auto& member : value) {
      if (auto reason = unwritable(member)) return reason;
    }
  }
  return std::nullopt;
}

// Appends as a path text does: an absolute part goes under the base instead of replacing it, and
// an empty part adds nothing.
fs::path appendComponent(const fs::path& base, std::string_view part) {
  while (!part.empty() && part.front() == '/') part.remove_prefix(1);
  // Leading slashes were stripped above because "/" with an absolute path replaces the base: base
  // "/docs" with part "/a/b" gives "/docs/a/b", and a part of "///" leaves "/docs" as it was.
  return part.empty() ? base : base / fs::path(part);
}

std::random_device& randomSource() {
  // Thread-local, so calls from different threads never draw from the same device.
  thread_local std::random_device source;
  return source;
}
}  // namespace

std::string ToolForCoding::objectToJsonStr(const platform::Json& object) {
  std::optional<std::string> reason;
  // Only a container may be the top level; a scalar gets its own reason and its members are never
  // scanned.
  if (!object.is_object() && !object.is_array())
    reason = "Invalid top-level type in JSON write";
  else
    reason = unwritable(object);
  if (!reason) {
    try {
      // Indents by two spaces; dump can still throw, for example on text that is not UTF-8, and
      // its message becomes the logged reason.
      return object.dump(2);
    } catch (const platform::Json::exception& error) {
      reason = error.what();
    }
  }
  // The log names the function and source line with the reason; the caller only sees the empty
  // text.
  platform::log(platform::formatString("%s [Line %d] 对象转换成JSON字符串出错了-->\n%s", __func__,
                                       __LINE__, reason->c_str()));
  return {};
}

std::optional<platform::Json> ToolForCoding::jsonStrToObject(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  // Starts as the too-deep reason, so that is what gets logged when the depth check fails and
  // parsing is never tried.
  std::string reason = platform::jsonTooDeepReason();
  if (platform::jsonDepthWithin(*text)) {
    try {
      auto parsed = platform::Json::parse(*text);
      // A scalar parses without error but is refused here, matching the writer's rule that the top
      // level is a container.
      if (parsed.is_object() || parsed.is_array()) return parsed;
      reason = "JSON text did not start with array or object";
    } catch (const platform::Json::exception& error) {
      reason = error.what();
    }
  }
  platform::log("JSON转换为对象出错的原因:" + reason);
  return std::nullopt;
}

std::string ToolForCoding::BASE64EncodedString(std::string_view text) {
  return Base64::encode(text);
}

std::optional<std::string> ToolForCoding::BASE64DecodedString(std::string_view base64) {
  return Tools::BASE64DecodedString(base64);
}

std::string ToolForCoding::BASE64EncodedData(std::string_view bytes) {
  return Base64::encode(bytes);
}

// Shares the text decoder with BASE64DecodedString, so raw bytes face the same rules as text.
std::optional<std::string> ToolForCoding::BASE64DecodedData(std::string_view base64) {
  return Tools::BASE64DecodedString(base64);
}

std::string ToolForCoding::hexStringFromData(std::string_view bytes) {
  std::string hex = platform::hexString(bytes);
  platform::log("111  " + hex);
  return hex;
}

int ToolForCoding::getRandomNumber(int from, int to) {
  // The swap keeps the distribution's lower bound first: getRandomNumber(5, 1) draws from 1 to 5.
  if (to < from) std::swap(from, to);
  return std::uniform_int_distribution<int>(from, to)(randomSource());
}

std::string ToolForCoding::generateTradeNO(int n) {
  std::string digits;
  if (n <= 0) return digits;
  digits.reserve(static_cast<std::size_t>(n));
  // Each digit is drawn on its own, so leading zeros can occur: generateTradeNO(3) may give "007".
  std::uniform_int_distribution<int> digit(0, 9);
  for (int i = 0; i < n; ++i) digits.push_back(static_cast<char>('0' + digit(randomSource())));
  return digits;
}

std::string ToolForCoding::selectFileBasePathNum(int number) {
  switch (number) {
    case 1:
      return platform::Sandbox::tmp().string();
    case 2:
      return platform::Sandbox::caches().string();
    default:
      return platform::Sandbox::documents().string();
  }
}

bool ToolForCoding::checkFileWithPath(const std::string& path) {
  // With an error code, a path that cannot be checked counts as absent instead of throwing.
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string ToolForCoding::createFileBasePathNum(int number, std::string_view foldName,
                                                 std::string_view fileName) {
  // An empty folder name puts the file directly in the base; with both names empty the base itself
  // comes back.
  fs::path folder = appendComponent(selectFileBasePathNum(number), foldName);
  platform::createPrivateFolders(folder);
  return appendComponent(folder, fileName).string();
}

std::optional<ToolForCoding::FileAttributes> ToolForCoding::getFileAllTypeWithPath(
    const std::string& path) {
  std::error_code ec;
  // exists follows links, so a link whose target is gone reports as absent here even though lstat
  // would still see it.
  if (!fs::exists(path, ec)) return std::nullopt;
  // The item itself: a link is described, not followed.
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  FileAttributes attributes;
  // Any other kind of item, such as a pipe, socket or device, keeps the Other type.
  if (S_ISREG(info.st_mode))
    attributes.type = FileAttributes::Type::Regular;
  else if (S_ISDIR(info.st_mode))
    attributes.type = FileAttributes::Type::Directory;
  else if (S_ISLNK(info.st_mode))
    attributes.type = FileAttributes::Type::SymbolicLink;
  // For a link this is the size of the link itself, not of its target.
  attributes.size = static_cast<std::uintmax_t>(info.st_size);
  // Whole seconds plus nanoseconds as a fraction: 10 s and 500000000 ns give 10.5.
  attributes.modificationDate =
      static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
  // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits.
  attributes.permissions = static_cast<unsigned>(info.st_mode & 07777);
  return attributes;
}

bool ToolForCoding::writeFileToPath(const std::string& path, const std::string& data) {
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  // A bare file name has no parent and skips this check; a missing or non-directory parent fails
  // before any write is tried.
  if (!parent.empty() && !fs::is_directory(parent, ec)) return false;
  return platform::writeFileAtomically(path, data);
}

std::optional<std::string> ToolForCoding::readFileDataFromPath(const std::string& path) {
  std::error_code ec;
  // Only a regular file is read (a link is followed to its target); a folder or a missing path
  // gives nothing instead of an error.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  return platform::readFile(path);
}

bool ToolForCoding::deleteFileFromPath(const std::string& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return false;
  fs::remove_all(path, ec);
  return true;
}

bool ToolForCoding::isValidateEmail(std::string_view text) {
  return platform::regexMatches(kEmailPattern, text);
}

bool ToolForCoding::isMobileNumber(std::string_view text) {
  // Tries each operator pattern in turn; the first one that matches answers true.
  for (auto pattern : kMobilePatterns) {
    if (platform::regexMatches(pattern, text)) return true;
  }
  return false;
}

bool ToolForCoding::isValidatePwd(std::string_view text) {
  return platform::regexMatches(kPasswordPattern, text);
}

platform::ImagePtr ToolForCoding::imageWithColor(const platform::Color& color,
                                                 platform::Size size) {
  // Written as a negation so that a NaN width or height also gives nothing.
  if (!(size.width > 0 && size.height > 0)) return nullptr;
  platform::BitmapContext context(size, 1.0);
  context.fillRect(platform::Rect(0, 0, size.width, size.height), color);
  return context.makeImage();
}

platform::ImagePtr ToolForCoding::getGrayImage(const platform::Image& image) {
  const platform::Size size = image.size();
  // The point size is truncated to whole pixels, and the rectangle below takes the context's own
  // size so both bitmaps line up pixel for pixel.
  auto context = platform::GrayBitmapContext::create(static_cast<int>(size.width),
                                                     static_cast<int>(size.height));
  if (!context) return nullptr;
  const platform::Rect rect(0, 0, context->width(), context->height());
  context->drawImage(image, rect);
  // The grey bitmap has no alpha: what the picture leaves clear comes out black. Drawn over
  // black, each grey is already the premultiplied luma, so the picture's own alpha goes back on
  // it unchanged and a clear corner stays clear.
  platform::BitmapContext coverage(rect.size, 1.0);
  coverage.drawImage(image, rect);
  const platform::ImagePtr covered = coverage.makeImage();
  const platform::PixelBuffer& alpha = covered->pixels();
  platform::PixelBuffer out = platform::PixelBuffer::make(context->width(), context->height());
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      // The top byte holds alpha, the packing that setPixel below also writes.
      const std::uint32_t a = alpha.pixel(x, y) >> 24;
      // Clamping to alpha keeps each channel within its alpha, as premultiplied pixels need: alpha
      // 128 with a grey of 130 stores 128.
      const std::uint32_t v = std::min<std::uint32_t>(
          a, context->pixels()[static_cast<std::size_t>(y) * out.width + x]);
      // The same grey goes into all three colour bytes, under the source's alpha.
      out.setPixel(x, y, (a << 24) | (v << 16) | (v << 8) | v);
    }
  return platform::Image::fromPixels(std::move(out), 1.0);
}

platform::ImagePtr ToolForCoding::imageWithImage(const platform::Image& image,
                                                 platform::Size size) {
  return image.scaledTo(size, 1.0);
}

bool ToolForCoding::saveImage(const platform::Image& image, const std::string& filePath) {
  const bool png = fs::path(filePath).extension() == ".png";
  const std::string data = png ? image.pngData() : image.jpegData(1.0);
  if (data.empty()) return false;
  // Goes through writeFileToPath, so the folder must already exist.
  return writeFileToPath(filePath, data);
}

void ToolForCoding::showHUDAndHUD(const std::string& text, platform::View& view,
                                  const std::shared_ptr<platform::ProgressHUD>& hud) {
  // A null HUD does nothing, and the view is left untouched.
  if (!hud) return;
  view.addSubview(hud);
  hud->setLabelText(text);
  hud->setSquare(true);
  hud->setMargin(kHudMargin);
  hud->setDimBackground(false);
  hud->setMode(platform::ProgressHUDMode::Indeterminate);
  hud->setRemoveFromSuperViewOnHide(true);
  hud->show(true);
}

void ToolForCoding::showHUDExecutingBlock(const std::string& text, platform::View& view,
                                          const std::shared_ptr<platform::ProgressHUD>& hud,
                                          std::function<void()> task) {
  if (!hud) return;
  view.addSubview(hud);
  hud->setLabelText(text);
  hud->setSquare(true);
  hud->setMargin(kHudMargin);
  // Unlike showHUDAndHUD, this one dims the view while the task runs.
  hud->setDimBackground(true);
  hud->setMode(platform::ProgressHUDMode::Indeterminate);
  hud->setRemoveFromSuperViewOnHide(true);
  hud->show(true);
  // The HUD goes back to the main loop whole: no reference to it is left on the task's thread.
  std::thread([hud, task = std::move(task),
               awaited = platform::RunLoop::main().awaitReal()]() mutable {
    // An empty task goes straight to the hide.
    if (task) task();
    platform::dispatchMain([hud = std::move(hud)] { hud->hide(true); });
  }).detach();
}

void ToolForCoding::showHUD(const std::string& text, platform::View& view,
                            std::function<void()> completion) {
  auto hud = hudOver(view);
  hud->setLabelText(text);
  // Text mode without the square shape: only the message shows, with no spinner.
  hud->setSquare(false);
  hud->setMargin(kHudMargin);
  hud->setDimBackground(false);
  hud->setMode(platform::ProgressHUDMode::Text);
  hud->setRemoveFromSuperViewOnHide(true);
  hud->show(true);
  // The completion belongs to the wait, not to the HUD: hiding the HUD early from elsewhere
  // must not run a screen's next step before its message had its time.
  platform::Timer::scheduled(kToastSeconds, false,
                             [hud, completion = std::move(completion)](platform::Timer&) {
                               hud->hide(true);
                               if (completion) completion();
                             });
}

void ToolForCoding::showHUDTime(const std::string& text, platform::View& view, int seconds,
                                std::function<void()> completion) {
  auto hud = hudOver(view);
  hud->setLabelText(text);
  hud->setSquare(true);
  hud->setMargin(kHudMargin);
  hud->setDimBackground(true);
  hud->setMode(platform::ProgressHUDMode::Indeterminate);
  hud->setRemoveFromSuperViewOnHide(true);
  hud->show(true);
  // A negative count is clamped to 0, so the timer is scheduled with no delay.
  platform::Timer::scheduled(std::max(seconds, 0), false,
                             [hud, completion = std::move(completion)](platform::Timer&) {
                               hud->hide(true);
                               if (completion) completion();
                             });
}

void ToolForCoding::showHUDProgressWithView(platform::View& view, const std::string& labtext) {
  auto hud = hudOver(view);
  hud->setLabelText(labtext);
  hud->setSquare(true);
  hud->setMargin(kSmallHudMargin);
  hud->setDimBackground(false);
  hud->setMode(platform::ProgressHUDMode::Indeterminate);
  hud->setCompletionBlock(platform::weakCall(hud, &platform::ProgressHUD::removeFromSuperview));
  hud->show(true);
  // Hidden after kProgressSeconds; removal from the view comes through the completion block set
  // above, not through remove-on-hide.
  hud->hide(true, kProgressSeconds);
}

void ToolForCoding::addAlert(const std::string& title, const std::string& message,
                             const std::string& btnName) {
  // The delegate is an empty weak pointer, so button taps report to no one.
  std::make_shared<platform::AlertView>(title, message,
                                        std::weak_ptr<platform::AlertViewDelegate>(), btnName)
      ->show();
}

void ToolForCoding::initWihtLabel(platform::Label& label, const platform::Color& color,
                                  double fontSize, int line, platform::TextAlignment alignment) {
  label.setBackgroundColor(platform::Color::clear());
  label.setTextAlignment(alignment);
  label.setTextColor(color);
  label.setNumberOfLines(line);
  label.setLineBreakMode(platform::LineBreakMode::TruncateTail);
  label.setFont(platform::Font::system(fontSize));
  // Together with the next line, the font may shrink to half its size to fit the width: 16 points
  // can go down to 8.
  label.setMinimumScaleFactor(0.5);
  label.setAdjustsFontSizeToFitWidth(true);
}

void ToolForCoding::showWihtLabel(platform::Label& label, const platform::Color& color,
                                  double fontSize, double /*space*/,
                                  platform::TextAlignment alignment, const std::string& text) {
  const platform::Font font = platform::Font::system(fontSize);
  label.setBackgroundColor(platform::Color::clear());
  label.setTextAlignment(alignment);
  label.setTextColor(color);
  // Zero lines lets the text wrap in full before sizeToFit measures it.
  label.setNumberOfLines(0);
  label.setLineBreakMode(platform::LineBreakMode::TruncateTail);
  label.setFont(font);
  platform::ParagraphStyle paragraph;
  paragraph.alignment = platform::TextAlignment::Justified;
  // Every line is indented by 20, and 10 points of space go between lines and before each
  // paragraph.
  paragraph.firstLineHeadIndent = 20;
  paragraph.headIndent = 20;
  paragraph.paragraphSpacingBefore = 10;
  paragraph.lineSpacing = 10;
  paragraph.hyphenationFactor = 1.0;
  paragraph.lineBreakMode = platform::LineBreakMode::TruncateTail;
  platform::TextAttributes attributes;
  attributes.font = font;
  attributes.paragraphStyle = paragraph;
  label.setAttributedText(platform::AttributedString(text, attributes));
  // Sizing comes after the attributed text is set, so the frame is measured with the paragraph
  // style in place.
  label.sizeToFit();
}

void ToolForCoding::initWithTextField(platform::TextField& field, const std::string& placeholder,
                                      double fontSzie, const platform::Color& textColor,
                                      bool securty) {
  auto& traits = field.traits();
  traits.autocorrection = platform::AutocorrectionType::No;
  traits.autocapitalization = platform::AutocapitalizationType::None;
  traits.keyboardAppearance = platform::KeyboardAppearance::Default;
  traits.keyboardType = platform::KeyboardType::Default;
  field.setBorderStyle(platform::TextBorderStyle::None);
  field.setTextAlignment(platform::TextAlignment::Left);
  field.setContentVerticalAlignment(platform::ContentVerticalAlignment::Center);
  field.setTextColor(textColor);
  field.setTintColor(textColor);
  field.setFont(platform::Font::system(fontSzie));
  field.setBackgroundColor(platform::Color::clear());
  field.setPlaceholder(placeholder);
  field.setClearsOnBeginEditing(false);
  // Secure fields never show a clear button; others show one while editing.
  field.setClearButtonMode(securty ? platform::TextFieldViewMode::Never
                                   : platform::TextFieldViewMode::WhileEditing);
  traits.returnKeyType = platform::ReturnKeyType::Done;
  traits.secureTextEntry = securty;
}

void ToolForCoding::initWithTextView(platform::TextView& textView, double fontSzie,
                                     const platform::Color& textColor) {
  auto& traits = textView.traits();
  traits.autocorrection = platform::AutocorrectionType::No;
  traits.autocapitalization = platform::AutocapitalizationType::None;
  traits.keyboardAppearance = platform::KeyboardAppearance::Default;
  traits.keyboardType = platform::KeyboardType::Default;
  traits.secureTextEntry = false;
  textView.setTextColor(textColor);
  textView.setTintColor(textColor);
  textView.setFont(platform::Font::system(fontSzie));
  textView.setTextAlignment(platform::TextAlignment::Left);
  textView.setBackgroundColor(platform::Color::clear());
  traits.returnKeyType = platform::ReturnKeyType::Done;
  textView.setShowsHorizontalScrollIndicator(false);
  textView.setShowsVerticalScrollIndicator(false);
  textView.setScrollEnabled(true);
  textView.setUserInteractionEnabled(true);
}

void ToolForCoding::textViewDidChange(platform::TextView& textView) {
  const platform::Rect frame = textView.frame();
  const platform::Size fitted =
      textView.sizeThatFits(platform::Size{frame.width(), std::numeric_limits<double>::max()});
  // The width takes the larger of the two: a frame 200 wide with a fitted width of 180 stays 200.
  textView.setFrame(
      platform::Rect(frame.x(), frame.y(), std::max(fitted.width, frame.width()), fitted.height));
}

float ToolForCoding::calculationWebViewHeight(platform::WebView& webView) {
  const std::string height = webView.stringByEvaluatingJavaScript("document.body.scrollHeight");
  // Read as a leading number, as the page's answer is text.
  return std::strtof(height.c_str(), nullptr);
}

void ToolForCoding::callWithPhoneNum(const std::string& number, platform::View* view) {
  const std::string url = "tel://" + number;
  // Without a view, the URL goes straight to the application to open.
  if (!view) {
    platform::Application::shared().openURL(url);
    return;
  }
  // Loading the address in a web view makes the system ask before it dials.
  auto webView = platform::make<platform::WebView>();
  platform::URLRequest request;
  request.url = url;
  webView->loadRequest(request);
  view->addSubview(webView);
}

void ToolForCoding::startTimeWithBtn(const std::shared_ptr<platform::Button>& button) {
  if (!button) return;
  // The counter lives with this call's timer; the button is only borrowed.
  auto counter = std::make_shared<int>(kCountdownSeconds);
  std::weak_ptr<platform::Button> weak = button;
  // Each tick shows the counter and then decrements it: the first call shows 60, the timer's 59th
  // firing shows 1, and the 60th firing, 60 seconds after the start, finds 0, stops the timer and
  // restores the button.
  auto tick = [counter, weak](platform::Timer* timer) {
    auto target = weak.lock();
    if (!target || *counter <= 0) {
      // The first, direct call passes no timer, so there is nothing to stop on that path.
      if (timer) timer->invalidate();
      if (target) showCountdown(*target, 0);
      return;
    }
    showCountdown(*target, *counter);
    --*counter;
  };
  // Runs once now so the title changes at once instead of after the first second.
  tick(nullptr);
  // The repeating timer's lambda holds its own copy of tick, which shares the counter and the weak
  // button.
  platform::Timer::scheduled(1.0, true, [tick](platform::Timer& timer) { tick(&timer); });
}

}  // namespace varsk
