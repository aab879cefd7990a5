#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

using HttpPairs = std::vector<std::pair<std::string, std::string>>;

struct UploadedFile {
  std::string fieldName;
  std::string fileName;
  std::string contentType;
  std::string bytes;
};

// The fields and file parts of a form the server received. The readers take the whole text
// and go over it once, so their time and memory grow with its size and no faster; past the
// bounds below they give nothing rather than decode.
struct HttpForm {
  // Fields of a URL-encoded text, or parts of a multipart body; the app's largest form has
  // a few dozen.
  static constexpr std::size_t kMaxFields = 1000;
  // RFC 2046 allows no longer boundary; a longer one would also make every search for it slower.
  static constexpr std::size_t kMaxBoundary = 70;
  // The header lines of one multipart part, together.
  static constexpr std::size_t kMaxPartHead = 8 * 1024;

  HttpPairs fields;
  std::vector<UploadedFile> files;

  // The fields of an application/x-www-form-urlencoded text (a body or a query), in order.
  // "+" is a space; a name or value whose escapes are broken or do not make UTF-8 is kept as
  // it came, with its "+" as spaces. Nothing past kMaxFields.
  static std::optional<HttpPairs> decodeUrlEncoded(std::string_view text);

  // The boundary a multipart/form-data Content-Type names; nothing when there is none or it
  // is longer than kMaxBoundary.
  static std::optional<std::string> multipartBoundary(std::string_view contentType);

  // The parts of a multipart/form-data body: a part with a file name or a content type is a
  // file, any other a field. Nothing when the body is cut (no closing delimiter), a part
  // lacks the blank line after its head or its head passes kMaxPartHead, or there are more
  // than kMaxFields parts.
  static std::optional<HttpForm> decodeMultipart(std::string_view body, std::string_view boundary);
};

}  // namespace sim
