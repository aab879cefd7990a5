#pragma once

namespace platform {

// The style sheet every page starts from, as a phone's browser has it: what each element is
// (block, inline, list item, table part, hidden), the spacing and type of headings,
// paragraphs, lists and tables, links in blue and underlined, and the boxes of form fields.
extern const char* const kDefaultStyleSheet;

}  // namespace platform
