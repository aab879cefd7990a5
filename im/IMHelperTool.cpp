/*
 * Wraps the IM helpers: message checksums, the Lzari codec working in a fixed area of
 * kCodecCapacity bytes, UTF-16LE text bytes, IPv4 addresses between text and a number with the
 * first part in the low byte, the current time in whole seconds, dates shown in Shanghai time, the
 * message sound, and progress spinners. The codec methods give an absent value instead of raising
 * when the input or the codec fails.
 */
#include "im/IMHelperTool.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Dates.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Text.h"
#include "platform/services/sound/SystemSounds.h"
#include "platform/ui/Application.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Window.h"
#include "shared/im/IMChecksum.h"
#include "shared/im/Lzari.h"

namespace varsk {

namespace {
constexpr char kTimeZone[] = "Asia/Shanghai";
constexpr char kTimePattern[] = "yyyy-MM-dd HH:mm";

// The spinners over a view that still show, last shown last.
std::vector<std::shared_ptr<platform::ProgressHUD>> spinnersOn(platform::View& view) {
  std::vector<std::shared_ptr<platform::ProgressHUD>> out;
  for (const auto& sub : view.subviews()) {
    auto hud = std::dynamic_pointer_cast<platform::ProgressHUD>(sub);
    // Only showing spinners in indeterminate mode count, in subview order, so the last one is the
    // one added last.
    if (hud && hud->isShowing() && hud->mode() == platform::ProgressHUDMode::Indeterminate)
      out.push_back(hud);
  }
  return out;
}
}  // namespace

int IMHelperTool::checkSumGetMethod(const Bytes& data) {
  std::uint32_t sum = imMessageChecksum(data.data(), static_cast<int>(data.size()));
  return static_cast<int>(sum);
}

std::optional<Bytes> IMHelperTool::encodeSendData(const Bytes& data) {
  // The codec takes int lengths, so a larger block gives an absent value instead of a truncated
  // length.
  if (data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  return encodeDataWithChar(data.data(), static_cast<int>(data.size()));
}

std::optional<Bytes> IMHelperTool::encodeDataWithChar(const std::uint8_t* bytes, int length) {
  // A negative length, or a null pointer with a nonzero length, is refused before the codec runs.
  if (length < 0 || (length > 0 && bytes == nullptr)) return std::nullopt;
  LzariState state{};
  std::uint8_t area[kCodecCapacity] = {};
  // This goes in as the area's capacity, the most the codec may write, and comes back as the count
  // it wrote.
  std::int32_t outLength = kCodecCapacity;
  lzariInit(state);
  int rc = lzariEncode(state, bytes, length, area, &outLength);
  if (rc == kLzariFailed) return std::nullopt;
  // When the codec reports nothing to encode, the first four bytes of the area, as the codec left
  // them, are returned.
  if (rc == kLzariNothing) return Bytes(area, area + 4);
  return Bytes(area, area + outLength);
}

std::optional<Bytes> IMHelperTool::decodeRecData(const Bytes& block) {
  if (block.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  LzariState state{};
  std::uint8_t area[kCodecCapacity] = {};
  std::int32_t outLength = kCodecCapacity;
  lzariInit(state);
  int rc =
      lzariDecode(state, block.data(), static_cast<std::int32_t>(block.size()), area, &outLength);
  if (rc == kLzariFailed) return std::nullopt;
  // Nothing decoded gives an empty block, which is not the same as a failure.
  if (rc == kLzariNothing) return Bytes();
  return Bytes(area, area + outLength);
}

Bytes IMHelperTool::changeStrToUnicodeData(std::string_view text) { return utf16leBytes(text); }

std::string IMHelperTool::ipNumToStr(std::uint32_t address) {
  return platform::formatString(
      "%d.%d.%d.%d", static_cast<int>(address & 0xFF), static_cast<int>((address >> 8) & 0xFF),
      static_cast<int>((address >> 16) & 0xFF), static_cast<int>(address >> 24));
}

std::uint32_t IMHelperTool::ipStrTonum(std::string_view text) {
  auto parts = platform::split(text, ".");
  std::uint32_t result = 0;
  for (std::size_t i = 0; i < 4 && i < parts.size(); ++i) {
    result += u32FromDecimalText(parts[i]) << (8 * i);
  }
  return result;
}

std::uint32_t IMHelperTool::getTimeIntervalFromNow() {
  // The run loop's time in seconds, with the fraction dropped.
  return static_cast<std::uint32_t>(std::floor(platform::RunLoop::main().now()));
}

std::string IMHelperTool::nowTimeStr() {
  // "%0.0f" rounds to a whole number, where getTimeIntervalFromNow truncates, so the two can
  // differ by one.
  return platform::formatString("%0.0f", platform::RunLoop::main().now());
}

std::string IMHelperTool::timeStrTran(long long milliseconds) {
  platform::DateFormatter formatter(kTimePattern, kTimeZone);
  // Integer division drops the milliseconds before formatting: 61999 gives second 61.
  return formatter.format(static_cast<double>(milliseconds / 1000));
}

void IMHelperTool::msgSoundPlayBeep() {
  // Made once and kept, as the sound is played on every message.
  static std::optional<platform::SystemSoundID> sound;
  if (!sound)
    sound = platform::SystemSounds::createSystemSound(platform::Sandbox::resource(kMessageSound));
  if (sound) platform::SystemSounds::play(*sound);
}

void IMHelperTool::showProgressWithStatus(bool show) {
  // The work runs on the main thread. Every showing spinner on the key window is hidden first, so
  // repeated calls never stack spinners.
  platform::dispatchMain([show] {
    auto window = platform::Application::shared().keyWindow();
    if (!window) return;
    for (const auto& hud : spinnersOn(*window)) hud->hide(true);
    if (show) platform::ProgressHUD::showAddedTo(*window, true);
  });
}

void IMHelperTool::showInView(platform::View& view) {
  platform::ProgressHUD::showAddedTo(view, true);
}

void IMHelperTool::hideFromView(platform::View& view) {
  auto spinners = spinnersOn(view);
  // Only the newest spinner is hidden, so each showInView needs its own hideFromView.
  if (!spinners.empty()) spinners.back()->hide(true);
}

}  // namespace varsk
