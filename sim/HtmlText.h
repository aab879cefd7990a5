#pragma once

#include <string>

namespace sim {

// Text put into a page the sim writes: "&", "<", ">" and '"' as character references.
std::string escapeHtml(const std::string& text);

}  // namespace sim
