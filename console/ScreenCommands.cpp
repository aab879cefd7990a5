#include <filesystem>
#include <regex>
#include <string>

#include "console/CommandLine.h"
#include "console/Completion.h"
#include "console/Console.h"
#include "console/ImPeer.h"
#include "console/ScratchCard.h"
#include "console/ScreenText.h"
#include "console/Signals.h"
#include "console/UnlinkedPages.h"
#include "platform/foundation/Text.h"
#include "platform/testing/PlayerActions.h"
#include "platform/testing/RenderScreen.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

// The commands that act on the screen as a finger does, or look at it: tap, type, back, scroll,
// wait, expect, shot, link...

namespace console {

using platform::ActionResult;

namespace {

constexpr const char* kNoNavigationBar = "no navigation bar on screen";

constexpr const char* kNoBackButton = "the navigation bar has no back button";

// How to leave a page that has no back button in a navigation bar: the first page of a tab is
// left for another tab; a page of its own (a web page presented alone, as the points mall is)
// by a link or a button of its own that says it leads back, else some other link.
std::string leavingHint(const std::string& screen) {
  for (const auto& line : platform::split(screen, "\n")) {
    if (!platform::startsWith(line, "tabs: ")) continue;
    const auto open = line.find('['), close = line.find(']', open);
    const std::string tab = open == std::string::npos || close == std::string::npos
                                ? std::string()
                                : " " + quotedText(line.substr(open + 1, close - open - 1));
    return "this is the first page of the tab" + tab +
           ": nothing lies behind it (tab TITLE goes to another tab)";
  }
  static const std::regex link(R"re(link ([0-9]+) "([^"]*)")re");
  bool links = false;
  for (std::sregex_iterator it(screen.begin(), screen.end(), link), end; it != end; ++it) {
    links = true;
    const std::string text = (*it)[2].str();
    for (const char* word : {"返回", "关闭", "退出"})
      if (text.find(word) != std::string::npos)
        return "the page's own link \"" + text + "\" leads back (link " + (*it)[1].str() + ")";
  }
  // A button whose words or picture say it leads back or closes: [back2.png], [返回].
  static const std::regex button(R"re(\[([^\]]*(back|close|return|返回|关闭)[^\]]*)\])re",
                                 std::regex::icase);
  if (std::smatch found; std::regex_search(screen, found, button))
    return "the page's own button [" + found[1].str() + "] leads back (tap " +
           offeredName(found[1].str()) + ")";
  if (links) return "the page is left by a link or button of its own (link lists the page's links)";
  return "the page shows no way back of its own";
}

// How the tabs come back where no tab bar shows: the pages pushed over the tab's first page
// that hide its bar are left by back, a page presented over the tabs first of all. Empty where
// the app shows no tabs at all.
std::string tabsHint() {
  auto window = platform::Window::keyWindow();
  if (!window) return {};
  const platform::TabBarController* tabs = nullptr;
  for (auto* page = window->rootViewController().get(); page;
       page = page->presentedViewController().get()) {
    if (tabs) return "a page presented over the tabs covers them: leave it first (back says how)";
    tabs = dynamic_cast<const platform::TabBarController*>(page);
  }
  if (!tabs) return {};
  auto* stack = dynamic_cast<platform::NavigationController*>(tabs->selectedViewController().get());
  if (!stack || stack->showsBottomBar()) return {};
  const auto& pages = stack->viewControllers();
  std::size_t hiding = 1;
  while (hiding < pages.size() && !pages[hiding]->hidesBottomBarWhenPushed()) ++hiding;
  const std::size_t backs = pages.size() - hiding;
  return "the page on top hides it; back " +
         (backs == 1 ? std::string() : std::to_string(backs) + " times ") + "leads to the tabs";
}

// "pages 1 to 4", "only page 1", "no pages": what numbers there are, counted from 1.
std::string numbersFromOne(int count, const std::string& one, const std::string& many) {
  if (count <= 0) return "no " + many;
  if (count == 1) return "only " + one + " 1";
  return many + " 1 to " + std::to_string(count);
}

}  // namespace

ActionResult Console::tap(const std::string& rest) {
  ActionResult failure;
  auto target = requiredText(rest, failure, "tap");
  if (!target) return failure;
  auto result = platform::tapNamed(*target);
  if (result || !platform::startsWith(result.error, "nothing with the text")) return result;
  // On another page of the paged view, the way there.
  if (auto page = pageHolding(*target)) {
    result.error += ": it is on page " + std::to_string(*page) + " of the paged view (page " +
                    std::to_string(*page) + " shows it)";
    return result;
  }
  // What a tap reaches is the likelier meaning than a title or a caption of nothing.
  return suggesting(result, *target, tappableNamesOnScreen(), namesOnScreen());
}

ActionResult Console::flip(const std::string& rest) {
  auto caption = textArgument(rest);
  if (!caption) return usageOf("switch", caption.error);
  if (isDigits(rest)) {
    auto number = indexArgument(rest);
    const int count = static_cast<int>(platform::switchesOnScreen().size());
    if (!number || *number < 1 || *number > count)
      return ActionResult::fail("there is no switch " + shortenedTyped(rest) + ": the screen has " +
                                numbersFromOne(count, "switch", "switches"));
    return platform::flipSwitch(*number - 1);
  }
  return platform::flipSwitch(*caption);
}

ActionResult Console::type(const std::string& rest) {
  auto args = wordAndText(rest);
  if (!args) return usageOf("type", args.error);
  if (args->second.empty()) return usageOf("type");
  auto result = platform::type(args->first, args->second);
  if (!result && platform::startsWith(result.error, "no field"))
    return suggesting(result, args->first, fieldNamesOnScreen());
  return result;
}

ActionResult Console::clear(const std::string& rest) {
  if (rest.empty()) return usageOf("clear");
  auto name = textArgument(rest);
  if (!name) return usageOf("clear", name.error);
  auto field = platform::fieldNamed(*name);
  if (auto* bar = dynamic_cast<platform::SearchBar*>(field.get())) field = bar->textField();
  std::size_t held = 0;
  if (auto* f = dynamic_cast<platform::TextField*>(field.get()))
    held = f->text().size();
  else if (auto* t = dynamic_cast<platform::TextView*>(field.get()))
    held = t->text().size();
  else
    return suggesting(ActionResult::fail("no field " + quotedText(*name) + " on screen"), *name,
                      fieldNamesOnScreen());
  if (!field->isFirstResponder()) {
    if (auto tapped = platform::tapView(*field); !tapped) return tapped;
  }
  // Key by key, as a player empties a field without a clear button.
  return platform::deleteBackward(static_cast<int>(held));
}

ActionResult Console::row(const std::string& rest) {
  if (rest.empty()) return usageOf("row");
  auto path = indexPathArgument(rest);
  if (!path) return usageOf("row", path.error);
  return platform::pickRow(path->second, path->first);
}

ActionResult Console::item(const std::string& rest) {
  if (rest.empty()) return usageOf("item");
  auto path = indexPathArgument(rest);
  if (!path) return usageOf("item", path.error);
  return platform::pickItem(path->second, path->first);
}

ActionResult Console::back(const std::string&) {
  if (imHomeOnTop()) return closeImHome();
  auto result = platform::goBack();
  if (result || (result.error != kNoNavigationBar && result.error != kNoBackButton)) return result;
  result.error += ": " + leavingHint(report_.screen());
  return result;
}

ActionResult Console::close(const std::string&) { return closeImHome(); }

ActionResult Console::tab(const std::string& rest) {
  ActionResult failure;
  auto target = requiredText(rest, failure, "tab");
  if (!target) return failure;
  const auto titles = tabTitles();
  ActionResult result;
  if (isDigits(*target) && !titles.empty()) {
    auto number = indexArgument(*target);
    const int count = static_cast<int>(titles.size());
    if (!number || *number < 1 || *number > count) {
      std::string named;
      for (const auto& title : titles) named += (named.empty() ? "" : " ") + title;
      return ActionResult::fail("there is no tab " + shortenedTyped(*target) + ": the tab bar has " +
                                numbersFromOne(count, "tab", "tabs") + " (" + named + ")");
    }
    result = platform::switchTab(*number - 1);
  } else {
    result = suggesting(platform::switchTab(*target), *target, titles);
  }
  if (titles.empty()) {
    if (auto hint = tabsHint(); !hint.empty()) result.error += ": " + hint;
  }
  return result;
}

ActionResult Console::alert(const std::string& rest) {
  ActionResult failure;
  auto button = requiredText(rest, failure, "alert");
  return button ? platform::answerAlert(*button) : failure;
}

ActionResult Console::pull(const std::string&) { return platform::pullToRefresh(); }

ActionResult Console::more(const std::string&) {
  auto result = platform::loadMore();
  if (result || result.error != "nothing on screen loads more") return result;
  // A list without a load-more footer still has rows out of view: say how to reach them.
  if (auto hidden = rowsOutOfViewHint(); !hidden.empty()) result.error += " (" + hidden + ")";
  return result;
}

ActionResult Console::scratch(const std::string&) { return scratchCard(); }

ActionResult Console::page(const std::string& rest) {
  constexpr const char* kFromOne =
      "N from 1, as the screen counts pages: \"pages 2 of 4\" is page 2";
  if (!isDigits(rest)) return usageOf("page", kFromOne);
  const auto count = pageCount();
  if (!count) return platform::page(0);
  auto number = indexArgument(rest);
  if (!number || *number < 1 || *number > *count)
    return ActionResult::fail("there is no page " + shortenedTyped(rest) + ": the paged view has " +
                              numbersFromOne(*count, "page", "pages"));
  return platform::page(*number - 1);
}

ActionResult Console::scroll(const std::string& rest) {
  auto [move, text] = splitCommand(rest);
  if (move == "to") {
    auto wanted = textArgument(text);
    if (!wanted) return usageOf("scroll", wanted.error);
    if (wanted->empty()) return usageOf("scroll");
    return platform::scrollToText(*wanted);
  }
  if (!text.empty()) return usageOf("scroll");
  if (move == "down") return platform::scrollScreen(platform::ScrollMove::Down);
  if (move == "up") return platform::scrollScreen(platform::ScrollMove::Up);
  if (move == "top") return platform::scrollScreen(platform::ScrollMove::Top);
  return usageOf("scroll");
}

ActionResult Console::wait(const std::string& rest) {
  if (rest.empty()) return usageOf("wait");
  auto seconds = secondsArgument(rest);
  if (!seconds) return usageOf("wait", seconds.error);
  if (*seconds > kLongestWaitSeconds)
    return usageOf("wait", "at most " + platform::formatShortestDouble(kLongestWaitSeconds) + " s");
  report_.setInWaitCommand(true);
  report_.runUntil([] { return false; }, *seconds);
  report_.setInWaitCommand(false);
  if (takeInterrupt()) out_ << "(wait ended early)\n";
  return ActionResult::done();
}

ActionResult Console::expect(const std::string& rest) {
  ActionResult failure;
  auto text = requiredText(rest, failure, "expect");
  if (!text) return failure;
  const std::string wanted = *text;
  if (report_.runUntil([this, &wanted] { return report_.seen(wanted); }, kExpectTimeoutSeconds))
    return ActionResult::done();
  if (takeInterrupt())
    return ActionResult::fail("expect " + quotedText(wanted) + " was interrupted");
  return ActionResult::fail(quotedText(wanted) + " did not show on screen within " +
                            std::to_string(static_cast<int>(kExpectTimeoutSeconds)) + " s");
}

ActionResult Console::showScreen(const std::string&) { return ActionResult::done(); }

ActionResult Console::shot(const std::string& rest) {
  namespace fs = std::filesystem;
  ActionResult failure;
  auto file = requiredText(rest, failure, "shot");
  if (!file) return failure;
  const fs::path path(*file);
  if (lowerCase(path.extension().string()) != ".png")
    return usageOf("shot", "the picture is PNG: give a FILE ending in .png");
  // A new name in an existing folder, or a regular file to replace: never a link, a device or
  // a folder made on the way.
  std::error_code ec;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ec))
    return ActionResult::fail("no folder " + folder.string() + " to write " + *file + " in");
  const auto status = fs::symlink_status(path, ec);
  if (fs::exists(status) && !fs::is_regular_file(status))
    return ActionResult::fail(*file +
                              " is not a regular file; shot writes only a new file or "
                              "over a regular one");
  auto result = platform::renderScreen(path);
  if (result) out_ << "wrote " << *file << "\n";
  return result;
}

ActionResult Console::link(const std::string& rest) {
  auto pages = platform::findViewsOfClass<platform::WebView>();
  if (pages.empty()) return ActionResult::fail("no web page on screen");
  const auto links = pages.front()->pageLinks();
  if (rest.empty()) {
    // A list of what the page links to, by its words as the screen shows them: the screen is
    // as it was.
    showsThisTime_ = Shows::Nothing;
    const auto words = pages.front()->pageLinkTexts();
    if (links.empty()) out_ << "(the page has no links)\n";
    for (std::size_t i = 0; i < links.size(); ++i) {
      out_ << i << " ";
      if (i < words.size() && !words[i].empty()) out_ << quotedText(words[i]) << " ";
      out_ << maskTickets(links[i]) << "\n";
    }
    return ActionResult::done();
  }
  if (!isDigits(rest)) return platform::followLink(rest);
  auto index = indexArgument(rest);
  if (!index) return usageOf("link", index.error);
  return platform::followLink(static_cast<std::size_t>(*index));
}

ActionResult Console::show(const std::string& rest) {
  auto [name, address] = splitCommand(rest);
  if (name.empty()) return usageOf("show");
  return openUnlinkedPage(name, address);
}

ActionResult Console::im(const std::string&) { return openImHome(); }

}  // namespace console
