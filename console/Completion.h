#pragma once

#include <string>
#include <vector>

#include "platform/testing/ActionResult.h"

namespace console {

// Suggestions and completion: what a word typed so far may become, and the name on screen or
// the command a slip of the keys most likely meant.

// The words `word` may complete to, after `before` (the line up to it): of `commands` first
// on a line, else what that command takes: for tap and expect what the player can name on
// screen (texts, pictures, tab titles, switch captions, #ids), for tab the tabs' titles, for
// row the rows' numbers, for link the links', for type the fields, for scan and shot the
// files and folders...
std::vector<std::string> completions(const std::vector<std::string>& commands,
                                     const std::string& before, const std::string& word);

// A failure to find what the player named, with the name most likely meant: of `names`, else
// of `others`.
platform::ActionResult suggesting(platform::ActionResult result, const std::string& typed,
                                  const std::vector<std::string>& names,
                                  const std::vector<std::string>& others = {});
// An unknown command, with the one of `commands` it most likely meant.
platform::ActionResult unknownCommand(const std::string& name,
                                      const std::vector<std::string>& commands);

// The endings of the pictures scan holds up.
const std::vector<std::string>& scannedPictureEndings();
// What "scan pc" holds up: the PC client's code.
inline constexpr const char* kPcWord = "pc";

}  // namespace console
