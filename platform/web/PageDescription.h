#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <litehtml/litehtml.h>

#include "platform/graphics/Geometry.h"
#include "platform/web/LaidOutPage.h"

namespace platform {

class PageDocument;

// A page's structure, one line a block the player can see, wherever it lies (the app picks
// those on screen, LaidOutPage::describe): headings ("h1 ..."), paragraphs, list items ("• ..."
// or "3. ..."), table rows (cells apart by " | "); inside a line, texts, links as
// `link N "..."` by their number in PageDocument::links(), pictures by name, and form fields by
// their number `field` gives. Hidden elements are left out.
std::vector<LaidOutPage::Line> describePage(
    const PageDocument& page, const std::function<std::uint32_t(const litehtml::element&)>& field);

}  // namespace platform
