/*
 * Looks up the words drawn in the package's pictures from picture_words.json in the resource
 * folder, caching each folder's list by its path on first ask. load turns the file into a map from
 * picture name to its size and words; pictureText matches a name as asked, then by stem with the
 * given or a default extension; pictureWordsLine and wordPoint format and place the words found.
 */
#include "platform/testing/PictureWords.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Image.h"

namespace platform {

namespace {

constexpr const char* kWordsFile = "picture_words.json";

using Texts = std::map<std::string, PictureText>;

// Missing, short or non-numeric arrays read as 0, so a picture without "size" gets 0×0, which
// wordPoint treats as unscaled.
double number(const Json& value, std::size_t at) {
  return value.is_array() && at < value.size() && value[at].is_number() ? value[at].get<double>()
                                                                        : 0;
}

// An unreadable or non-object file yields an empty map; a picture left with no valid word is
// dropped, so pictureText returns null for it.
Texts load(const std::filesystem::path& file) {
  Texts texts;
  auto bytes = readFile(file);
  auto list = bytes ? parseJson(*bytes) : std::nullopt;
  if (!list || !list->is_object()) return texts;
  for (const auto& [name, picture] : list->items()) {
    if (!picture.is_object() || !picture.contains("words") || !picture["words"].is_array())
      continue;
    PictureText text;
    const Json size = picture.value("size", Json::array());
    text.size = {number(size, 0), number(size, 1)};
    for (const auto& word : picture["words"]) {
      if (!word.is_object() || !word.contains("says") || !word["says"].is_string()) continue;
      const Json box = word.value("box", Json::array());
      text.words.push_back({word["says"].get<std::string>(),
                            Rect(number(box, 0), number(box, 1), number(box, 2), number(box, 3)),
                            word.value("chosen", false)});
    }
    if (!text.words.empty()) texts.emplace(name, std::move(text));
  }
  return texts;
}

}  // namespace

const PictureText* pictureText(const std::string& name) {
  // Read once for each folder of resources (tests change it).
  static std::map<std::filesystem::path, Texts> loaded;
  const auto file = Sandbox::resource(kWordsFile);
  auto at = loaded.find(file);
  // An empty result is cached too, so a folder without the file is not read again.
  if (at == loaded.end()) at = loaded.emplace(file, load(file)).first;
  const Texts& texts = at->second;
  if (auto it = texts.find(name); it != texts.end()) return &it->second;
  // The list has each picture by its file name without the scale; the app may ask for it
  // without the extension or with a scale ("skin_have", "appGift@2x.png"), as Image::named
  // finds it.
  auto [stem, extension, scale] = splitPictureName(name);
  // The stem still carries the three-character scale, so "appGift@2x" becomes "appGift" before an
  // extension is added.
  if (scale) stem.resize(stem.size() - 3);
  // With no extension, ".png" is tried before ".jpg".
  for (const std::string& ext :
       extension.empty() ? std::vector<std::string>{".png", ".jpg"} : std::vector{extension})
    if (auto it = texts.find(stem + ext); it != texts.end()) return &it->second;
  return nullptr;
}

std::string pictureWordsLine(const PictureText& text) {
  std::string line;
  for (const auto& word : text.words)
    line += (line.empty() ? "" : " / ") + (word.chosen ? "[" + word.text + "]" : word.text);
  return line;
}

Point wordPoint(const PictureText& text, const PictureWord& word, const Size& bounds) {
  // E.g. a picture 100 wide shown in bounds 200 wide gives sx 2, so a word box centred at x 30
  // lands at x 60.
  const double sx = text.size.width > 0 ? bounds.width / text.size.width : 1;
  const double sy = text.size.height > 0 ? bounds.height / text.size.height : 1;
  return {word.box.midX() * sx, word.box.midY() * sy};
}

}  // namespace platform
