/*
 * Reads form data from string views in one forward pass each. decodeUrlEncoded splits on "&".
 * multipartBoundary reads Content-Type parameters through forEachParameter. decodeMultipart walks
 * from one delimiter to the next and reads each part's head with readPartHead. When a bound is
 * passed, the result is nullopt, never a partial form. Every name and value is copied into a
 * string of its own.
 */
#include "sim/HttpForm.h"

#include "platform/foundation/Text.h"
#include "platform/net/HttpFormat.h"

namespace sim {

namespace {

// "+" is a space; a text whose escapes are broken or do not make UTF-8 is kept as it came.
std::string decodeFormComponent(std::string_view text) {
  // Each "+" becomes a space before percent-decoding, so an escaped plus stays a plus: "a+b%2B"
  // decodes to "a b+".
  std::string spaced = platform::replaceAll(std::string(text), "+", " ");
  return platform::percentDecode(spaced).value_or(spaced);
}

// Only spaces and tabs are trimmed, not other whitespace.
std::string_view trimmedSpace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Calls `visit(name, value)` for each "name=value" after the first ";" of a header value; a
// quoted value may hold ";" and backslash escapes.
template <typename Visit>
void forEachParameter(std::string_view value, Visit visit) {
  // Whatever comes before the first ";", such as the media type or "form-data", is never read as a
  // parameter.
  std::size_t at = value.find(';');
  while (at != std::string_view::npos && at < value.size()) {
    ++at;
    const std::size_t eq = value.find_first_of("=;", at);
    // A segment with no "=" is skipped: in "form-data; x; name=a", "x" reaches a ";" first. With
    // no ";" left, at becomes npos and the loop ends.
    if (eq == std::string_view::npos || value[eq] == ';') {
      at = eq;
      continue;
    }
    const std::string_view name = trimmedSpace(value.substr(at, eq - at));
    std::size_t i = eq + 1;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    std::string text;
    if (i < value.size() && value[i] == '"') {
      // A quote with no closing quote takes the rest of the value. A backslash keeps the byte
      // after it. Anything after the closing quote, up to the next ";", is dropped.
      for (++i; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        text.push_back(value[i]);
      }
      at = value.find(';', i);
    } else {
      const std::size_t end = value.find(';', i);
      text = trimmedSpace(value.substr(i, end == std::string_view::npos ? end : end - i));
      at = end;
    }
    visit(name, std::move(text));
  }
}

// The name, file name and type a part's head gives.
void readPartHead(std::string_view head, UploadedFile& part) {
  // The head is split into lines at CRLF, and lines without a colon are skipped. When a header or
  // parameter repeats, the last one wins.
  while (!head.empty()) {
    const std::size_t end = head.find("\r\n");
    const std::string_view line = head.substr(0, end);
    head = end == std::string_view::npos ? std::string_view() : head.substr(end + 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = trimmedSpace(line.substr(0, colon));
    const std::string_view value = trimmedSpace(line.substr(colon + 1));
    if (platform::sameIgnoringCase(name, "Content-Type")) {
      part.contentType = value;
    } else if (platform::sameIgnoringCase(name, "Content-Disposition")) {
      forEachParameter(value, [&part](std::string_view key, std::string text) {
        if (platform::sameIgnoringCase(key, "name"))
          part.fieldName = std::move(text);
        else if (platform::sameIgnoringCase(key, "filename"))
          part.fileName = std::move(text);
      });
    }
  }
}

}  // namespace

std::optional<HttpPairs> HttpForm::decodeUrlEncoded(std::string_view text) {
  HttpPairs out;
  std::size_t start = 0;
  // The <= lets the text after the last "&" be read too. An empty text yields an empty list. Empty
  // pairs, as in "a&&b", are skipped and not counted.
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view pair = text.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) continue;
    // The check comes before each pair is added, so exactly kMaxFields pairs are accepted and one
    // more fails.
    if (out.size() == kMaxFields) return std::nullopt;
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos)
      out.emplace_back(decodeFormComponent(pair), "");
    else
      out.emplace_back(decodeFormComponent(pair.substr(0, eq)),
                       decodeFormComponent(pair.substr(eq + 1)));
  }
  return out;
}

std::optional<std::string> HttpForm::multipartBoundary(std::string_view contentType) {
  std::optional<std::string> boundary;
  // The first boundary parameter wins; any later one is ignored.
  forEachParameter(contentType, [&boundary](std::string_view name, std::string value) {
    if (!boundary && platform::sameIgnoringCase(name, "boundary")) boundary = std::move(value);
  });
  // A boundary given as an empty quoted string is refused as well.
  if (!boundary || boundary->empty() || boundary->size() > kMaxBoundary) return std::nullopt;
  return boundary;
}

std::optional<HttpForm> HttpForm::decodeMultipart(std::string_view body,
                                                  std::string_view boundary) {
  if (boundary.empty() || boundary.size() > kMaxBoundary) return std::nullopt;
  const std::string dashBoundary = "--" + std::string(boundary);
  const std::string delimiter = "\r\n" + dashBoundary;
  constexpr std::string_view kLineEnd = "\r\n";
  constexpr std::string_view kHeadEnd = "\r\n\r\n";

  std::size_t at = 0;
  // The first delimiter may begin the body, without the CRLF in front of it that later delimiters
  // carry.
  if (body.starts_with(dashBoundary)) {
    at = dashBoundary.size();
  } else {
    // What comes before the first delimiter is a preamble, for no one.
    const std::size_t first = body.find(delimiter);
    if (first == std::string_view::npos) return std::nullopt;
    at = first + delimiter.size();
  }
  HttpForm form;
  std::size_t parts = 0;
  for (;;) {
    // After each delimiter: "--" closes the body (an epilogue may follow), else padding and
    // a line end open the next part.
    if (body.substr(at, 2) == "--") return form;
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) ++at;
    if (body.substr(at, 2) != kLineEnd) return std::nullopt;
    at += kLineEnd.size();
    // Parts are counted before they are parsed, so part kMaxFields + 1 fails before its head is
    // searched.
    if (++parts > kMaxFields) return std::nullopt;

    std::string_view head;
    // A CRLF straight after the delimiter line means the part has no header lines: an empty head,
    // so the part is a field with an empty name.
    if (body.substr(at, 2) == kLineEnd) {
      at += kLineEnd.size();
    } else {
      // Searched within its bound only, so a part without its blank line costs no more.
      const std::string_view window = body.substr(at, kMaxPartHead + kHeadEnd.size());
      const std::size_t end = window.find(kHeadEnd);
      if (end == std::string_view::npos) return std::nullopt;
      head = window.substr(0, end);
      at += end + kHeadEnd.size();
    }
    // The part's bytes end where the next CRLF and delimiter begin. That CRLF belongs to the
    // delimiter, not to the content.
    const std::size_t end = body.find(delimiter, at);
    if (end == std::string_view::npos) return std::nullopt;
    UploadedFile part;
    readPartHead(head, part);
    part.bytes = body.substr(at, end - at);
    at = end + delimiter.size();
    if (part.fileName.empty() && part.contentType.empty())
      form.fields.emplace_back(std::move(part.fieldName), std::move(part.bytes));
    else
      form.files.push_back(std::move(part));
  }
}

}  // namespace sim
