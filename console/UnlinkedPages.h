#pragma once

#include <string>
#include <vector>

#include "platform/testing/ActionResult.h"

namespace console {

// Pages of the app that no screen opens: the console pushes them, by class name, on the
// navigation stack in front (HistoryShowVC, HappyShareListVC, HappyShareDetailVC with the
// address it shows, or a path of the memoir site).
platform::ActionResult openUnlinkedPage(const std::string& name, const std::string& argument);

// The names openUnlinkedPage knows, with what each needs.
std::string unlinkedPageUsage();
std::vector<std::string> unlinkedPageNames();

}  // namespace console
