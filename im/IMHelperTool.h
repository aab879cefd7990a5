#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/im/IMWire.h"

namespace platform {
class View;
}

namespace varsk {

// The IM client's toolbox: payload compression and checksum, addresses, times and UTF-16 texts
// in the forms the IM frames and the IM store use. Class operations only; no state.
class IMHelperTool {
 public:
  // Both directions of the codec work in an area of this many bytes.
  static constexpr std::int32_t kCodecCapacity = 2048;

  IMHelperTool() = delete;

  // The payload checksum over the buffer, its 32 bits read as a signed int.
  static int checkSumGetMethod(const Bytes& data);

  // The compressed block of the whole buffer (the 4 zero bytes for an empty one); nothing when
  // the block would not fit in the codec area.
  static std::optional<Bytes> encodeSendData(const Bytes& data);
  // The bytes of one whole block (empty when its length field is 0); nothing when the block is
  // damaged, cut short, or declares or decodes to more than the codec area.
  static std::optional<Bytes> decodeRecData(const Bytes& block);
  // As encodeSendData for bytes not yet in a buffer; nothing for a negative length.
  static std::optional<Bytes> encodeDataWithChar(const std::uint8_t* bytes, int length);

  // UTF-16 code units, little-endian, no byte-order mark, no terminator.
  static Bytes changeStrToUnicodeData(std::string_view text);

  // "a.b.c.d" from the lowest byte to the highest.
  static std::string ipNumToStr(std::uint32_t address);
  // a + b * 256 + c * 65536 + d * 16777216 (mod 2^32), each part its leading decimal integer;
  // missing parts count as 0.
  static std::uint32_t ipStrTonum(std::string_view text);

  // Now in whole seconds since 1970, the fraction dropped.
  static std::uint32_t getTimeIntervalFromNow();
  // Now in seconds since 1970, rounded to whole seconds, as decimal text.
  static std::string nowTimeStr();
  // Milliseconds since 1970 as "yyyy-MM-dd HH:mm" in Asia/Shanghai.
  static std::string timeStrTran(long long milliseconds);

  // The message sound, once, without vibration.
  static void msgSoundPlayBeep();
  // On a later turn of the main loop, from any thread: true puts a fresh spinner over the
  // application window, false only takes the window's spinner away.
  static void showProgressWithStatus(bool show);
  // A spinner without text over the view, at once; hideFromView takes it away.
  static void showInView(platform::View& view);
  static void hideFromView(platform::View& view);

  static constexpr const char* kMessageSound = "msg_received.wav";
};

}  // namespace varsk
