/*
 * Copies the text byte by byte, turning &, <, > and the double quote into entity references; every
 * other byte, single quotes included, passes through unchanged.
 */
#include "sim/HtmlText.h"

namespace sim {

std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace sim
