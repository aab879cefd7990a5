#pragma once

#include <functional>
#include <string>
#include <vector>

#include <litehtml/litehtml.h>

#include "platform/graphics/Geometry.h"

namespace platform {

class PageDocument;

// The last part of a picture's address, without its query: what the page's structure calls it.
std::string pictureName(const std::string& src);

// A page's structure as text, one line a block the player can see inside `visible` (page
// points): headings ("h1 ..."), paragraphs, list items ("• ..." or "3. ..."), table rows
// (cells apart by " | "); inside a line, texts quoted, links as `link N "..."` by their number
// in PageDocument::links(), pictures by name, and each form field as `field` describes it.
// Hidden elements are left out.
std::vector<std::string> describePage(
    const PageDocument& page, const Rect& visible,
    const std::function<std::string(const litehtml::element&)>& field);

}  // namespace platform
