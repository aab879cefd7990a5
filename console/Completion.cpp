/*
 * Works out what completion offers for a partly typed line, and adds "did you mean" guesses to
 * failures. completions splits the text before the cursor. Without a command word it offers
 * command names; otherwise argumentNames picks candidates for that command, often from what is on
 * screen, and scan and shot add file names from disk. suggesting and unknownCommand ask
 * nearestName for the name most likely meant.
 */
#include "console/Completion.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "console/CommandLine.h"
#include "console/ScreenText.h"
#include "console/UnlinkedPages.h"
#include "platform/foundation/Text.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/share/ShareSheet.h"

namespace console {

using platform::ActionResult;

namespace {

// The ending of the pictures shot writes.
const std::vector<std::string> kShotEndings = {".png"};
// The most file names a completion offers.
constexpr std::size_t kMostFileNames = 500;

// The folders and the files with one of `endings` whose path starts as `typed` does, a folder
// ending in "/": what completes a file's name. Hidden ones only when asked for by their dot.
std::vector<std::string> fileNames(const std::string& typed,
                                   const std::vector<std::string>& endings) {
  namespace fs = std::filesystem;
  // "pics/sh" splits into the folder "pics/" and the start "sh". Without a slash, the current
  // folder is read.
  const auto slash = typed.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
  const std::string start = typed.substr(folder.size());
  std::vector<std::string> names;
  std::error_code ec;
  // Errors go to `ec`, so a missing or unreadable folder gives an empty list instead of throwing.
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end;
  // The cap applies before sorting, so in a folder with more than 500 matches the names offered
  // are the first ones in directory order.
  for (; !ec && it != end && names.size() < kMostFileNames; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // A hidden entry is offered only when the typed start itself begins with a dot.
    if (!platform::startsWith(name, start) ||
        (name.front() == '.' && !platform::startsWith(start, ".")))
      continue;
    // A failed type check counts as neither folder nor file, and the entry is skipped.
    std::error_code kind;
    if (it->is_directory(kind)) {
      names.push_back(folder + name + "/");
    } else if (it->is_regular_file(kind) &&
               std::find(endings.begin(), endings.end(),
                         lowerCase(it->path().extension().string())) != endings.end()) {
      names.push_back(folder + name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What the argument after `before` of the command may name.
std::vector<std::string> argumentNames(const std::string& command, const std::string& before) {
  using Names = std::vector<std::string>;
  // The word being completed is the command's first argument when nothing comes before it.
  const bool first = before.empty();
  // tap and expect take screen names at any argument. type and clear offer field names only for
  // their first argument, and the checks below apply only to a first argument.
  if (command == "tap" || command == "expect") return namesOnScreen();
  if (command == "scroll") return first ? Names{"down", "up", "top", "to"} : namesOnScreen();
  if (command == "type" || command == "clear") return first ? fieldNamesOnScreen() : Names{};
  if (!first) return {};
  if (command == "tab") return tabTitles();
  if (command == "row") return rowPlaces();
  if (command == "item") return itemPlaces();
  if (command == "page") return pageNumbers();
  if (command == "switch") return switchNames();
  if (command == "link") return linkNumbers();
  if (command == "alert") return alertButtons();
  if (command == "network") return {"WIFI", "4G", "3G", "2G", "none", "unknown"};
  if (command == "pc") return {"new", "approved", "confirm", "answered"};
  if (command == "peer") return {"login", "ask", "agree", "refuse", "say", "heard", "logout"};
  if (command == "scan") return {kPcWord};
  if (command == "show") return unlinkedPageNames();
  if (command == "set") return platform::ServiceSettings::knownKeys();
  if (command == "share") {
    Names out{"close"};
    // Platform names are offered only while a share sheet is open and not finished; otherwise
    // "close" is the only offer.
    if (auto sheet = platform::ShareSheet::shared().current(); sheet && !sheet->isFinished())
      for (const auto& target : sheet->platforms()) out.push_back(target);
    return out;
  }
  if (command == "records") {
    // The set removes duplicate service names and sorts them.
    std::set<std::string> services;
    for (const auto& call : platform::ServiceRecorder::shared().calls())
      services.insert(call.service);
    return {services.begin(), services.end()};
  }
  return {};
}

}  // namespace

const std::vector<std::string>& scannedPictureEndings() {
  // Kept in lower case, as fileNames compares them with lowercased extensions.
  static const std::vector<std::string> endings = {".png", ".jpg", ".jpeg"};
  return endings;
}

std::vector<std::string> completions(const std::vector<std::string>& commands,
                                     const std::string& before, const std::string& word) {
  std::vector<std::string> out;
  // A quote the player opened is dropped for matching, so "\"Sign" matches "Sign in".
  const std::string bare = !word.empty() && word.front() == '"' ? word.substr(1) : word;
  auto [name, arguments] = splitCommand(before);
  // No command word yet means the word being completed is the command itself.
  if (name.empty()) {
    for (const auto& command : commands)
      if (platform::startsWith(command, bare)) out.emplace_back(command);
    return out;
  }
  for (auto& text : argumentNames(name, arguments))
    if (platform::startsWith(text, bare))
      out.push_back(text.find_first_of(" \t") == std::string::npos ? text : quotedText(text));
  // File names are offered only for the first argument. offeredName also quotes a name that holds
  // a quote.
  if ((name == "scan" || name == "shot") && arguments.empty())
    for (auto& file : fileNames(bare, name == "scan" ? scannedPictureEndings() : kShotEndings))
      out.push_back(offeredName(file));
  return out;
}

// A failure to find what the player named, with the name on screen most likely meant: of
// `names`, else of `others`.
ActionResult suggesting(ActionResult result, const std::string& typed,
                        const std::vector<std::string>& names,
                        const std::vector<std::string>& others) {
  // A success passes through unchanged.
  if (result) return result;
  auto meant = nearestName(typed, names);
  // `others` is consulted only when `names` gives no guess, whether nothing was near or two names
  // tied.
  if (!meant) meant = nearestName(typed, others);
  if (meant) result.error += "; did you mean " + offeredName(*meant) + "?";
  return result;
}

ActionResult unknownCommand(const std::string& name, const std::vector<std::string>& commands) {
  std::string error = "unknown command " + quotedText(name);
  // The guess is not quoted here. With no guess, the message points to help.
  if (auto meant = nearestName(name, commands))
    return ActionResult::fail(error + "; did you mean " + *meant + "?");
  return ActionResult::fail(error + " (help lists the commands)");
}

}  // namespace console
