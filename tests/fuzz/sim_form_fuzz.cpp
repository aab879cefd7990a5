// Arbitrary form bodies for the simulated services' decoders. The first byte picks the reader;
// a multipart body's boundary is the next bytes, as many as the second byte says.
//
// A URL-encoded text gives no more fields than the bound and no more bytes than it holds, and
// its fields, encoded again, decode to themselves. A multipart body gives no more parts than
// the bound, and each part's bytes are a piece of the body.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Text.h"
#include "platform/net/HttpFormat.h"
#include "sim/HttpForm.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void urlEncoded(std::string_view text) {
  auto fields = sim::HttpForm::decodeUrlEncoded(text);
  if (!fields) return;
  check(fields->size() <= sim::HttpForm::kMaxFields);
  std::size_t bytes = 0;
  bool utf8 = true;
  for (const auto& [name, value] : *fields) {
    bytes += name.size() + value.size();
    utf8 = utf8 && platform::isValidUtf8(name) && platform::isValidUtf8(value);
  }
  check(bytes <= text.size());
  if (utf8) check(sim::HttpForm::decodeUrlEncoded(platform::formEncode(*fields)) == fields);
}

void multipart(std::string_view boundary, std::string_view body) {
  auto form = sim::HttpForm::decodeMultipart(body, boundary);
  if (!form) return;
  check(form->fields.size() + form->files.size() <= sim::HttpForm::kMaxFields);
  std::size_t bytes = 0;
  for (const auto& [name, value] : form->fields) {
    bytes += value.size();
    check(body.find(value) != std::string_view::npos);
  }
  for (const auto& file : form->files) {
    bytes += file.bytes.size();
    check(body.find(file.bytes) != std::string_view::npos);
  }
  check(bytes <= body.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 64 * 1024) return 0;
  // An exact-size copy, so that any read past the text is caught.
  const std::vector<char> copy(data + 1, data + size);
  const std::string_view text(copy.data(), copy.size());
  if (data[0] & 1) {
    urlEncoded(text);
    return 0;
  }
  const std::size_t boundaryLength = std::min<std::size_t>(
      static_cast<std::uint8_t>(text[0]) % (sim::HttpForm::kMaxBoundary + 2), text.size() - 1);
  multipart(text.substr(1, boundaryLength), text.substr(1 + boundaryLength));
  return 0;
}
