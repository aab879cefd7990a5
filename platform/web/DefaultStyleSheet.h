#pragma once

#include <string>

namespace platform {

// The style sheet every page starts from, as a phone's browser has it: what each element is
// (block, inline, list item, table part, hidden), the spacing and type of headings,
// paragraphs, lists and tables, links in blue and underlined, and the boxes of form fields;
// with what browsers make of presentational attributes the engine leaves alone: a table's
// border on its cells and its cellpadding. Being the default sheet's, these rules give way to
// any of the page's own.
std::string defaultStyleSheet();

}  // namespace platform
