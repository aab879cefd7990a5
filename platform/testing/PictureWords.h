#pragma once

#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform {

// A word drawn in a picture of the package, where it stands (the picture's points), and whether
// it is the chosen half of a two-sided switch.
struct PictureWord {
  std::string text;
  Rect box;
  bool chosen = false;
};

// What a picture of the package says: the words the art manifest has drawn in it (a switch's
// halves, a poster's title and its button's caption), listed beside the pictures in
// picture_words.json. `size` is the picture's, in points.
struct PictureText {
  Size size;
  std::vector<PictureWord> words;
};

// The words of the picture of that name, in any form the app asks for it by ("skin_have",
// "skin_have.png", "skin_have@2x.png"); null when it says nothing (or no list is there).
const PictureText* pictureText(const std::string& name);
// The words as the screen gives them after the picture's name: "[视频] / 资讯", the chosen
// half of a switch in brackets.
std::string pictureWordsLine(const PictureText& text);
// The point of `view`'s bounds (of size `bounds`) where the word shows, the picture stretched
// over them.
Point wordPoint(const PictureText& text, const PictureWord& word, const Size& bounds);

}  // namespace platform
