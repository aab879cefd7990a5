#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using HttpParams = std::vector<std::pair<std::string, std::string>>;

// application/x-www-form-urlencoded, UTF-8: every byte outside the unreserved set is
// percent-encoded (a space as "%20", "+" as "%2B"), pairs joined by "&" in the given order.
std::string formEncode(const HttpParams& params);
// The reverse; "+" reads as a space. A pair whose escapes are malformed keeps its raw text.
HttpParams formDecode(std::string_view text);

// Header names, media types and charsets compared without case: they are ASCII.
bool sameIgnoringCase(std::string_view a, std::string_view b);

// A Content-Type value split into its media type and charset, both lower case and without
// surrounding space or quotes ("Text/HTML; Charset=\"UTF-8\"" -> "text/html", "utf-8").
struct ContentType {
  std::string mediaType;
  std::string charset;
};
ContentType parseContentType(std::string_view value);

}  // namespace platform
