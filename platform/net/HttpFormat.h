#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using HttpParams = std::vector<std::pair<std::string, std::string>>;

// How a form writes a space: "%20" as the service client always has, or "+" as a browser
// submits a page's form.
enum class FormSpaces { Percent, Plus };

// application/x-www-form-urlencoded, UTF-8: every byte outside the unreserved set is
// percent-encoded ("+" as "%2B"), pairs joined by "&" in the given order.
std::string formEncode(const HttpParams& params, FormSpaces spaces = FormSpaces::Percent);
// The same, written at the end of `out`.
void appendFormEncoded(std::string& out, const HttpParams& params,
                       FormSpaces spaces = FormSpaces::Percent);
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
