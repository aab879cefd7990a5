/*
 * Decodes Base64 leniently by first filtering the text down to alphabet characters before the
 * first "=", then trimming or padding that count so the shared decoder sees workable groups.
 * Encodes through the shared encoder and, when asked, splits the output into lines after whole
 * groups of four. The dataWith and base64Encoding forms only forward to the init and line-length
 * forms.
 */
#include "app/toolbox/NSDataBase64Additions.h"

#include "shared/Base64.h"

namespace varsk {

std::string NSDataBase64Additions::dataWithBase64EncodedString(
    std::optional<std::string_view> text) {
  return initWithBase64EncodedString(text);
}

std::string NSDataBase64Additions::initWithBase64EncodedString(
    std::optional<std::string_view> text) {
  if (!text) return {};
  std::string characters;
  characters.reserve(text->size());
  bool ended = false;
  for (char c : *text) {
    // This check runs before the skip below, so a non-ASCII byte even after "=" still rejects the
    // whole text.
    if (static_cast<unsigned char>(c) > 127) return {};
    if (ended) continue;
    if (c == '=') {
      ended = true;
    } else if (Base64::isAlphabet(c)) {
      characters.push_back(c);
    }
  }
  // Six kept characters without "=" leave a rest of 2 and are cut to 4; with "=" all six go to the
  // decoder.
  std::size_t rest = characters.size() % 4;
  if (!ended) {
    characters.resize(characters.size() - rest);
  } else if (rest == 1) {
    // Not Base64 at all; one byte from the lone character's bits keeps the result defined.
    characters.push_back('A');
  }
  return Base64::decodeAlphabet(characters);
}

std::string NSDataBase64Additions::base64Encoding(std::string_view data) {
  return base64EncodingWithLineLength(data, 0);
}

std::string NSDataBase64Additions::base64EncodingWithLineLength(std::string_view data,
                                                                unsigned long lineLength) {
  std::string text = Base64::encode(data);
  if (lineLength == 0) return text;
  std::string out;
  out.reserve(text.size() + text.size() / lineLength + 1);
  unsigned long onLine = 0;
  // Breaks come only between groups, so a length of 10 puts "\n" after 12 characters, 24, and so
  // on.
  for (std::size_t at = 0; at < text.size(); at += 4) {
    out.append(text, at, 4);
    onLine += 4;
    if (onLine >= lineLength) {
      out.push_back('\n');
      onLine = 0;
    }
  }
  return out;
}

}  // namespace varsk
