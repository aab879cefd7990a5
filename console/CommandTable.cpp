/*
 * Defines the console's command table and the helpers that read it. Each entry gives a command's
 * name, its usage line, a summary, what to show after it runs and the Console member that runs it.
 * The table is built once, and help, the name lookup behind isCommand, the command names used for
 * suggestions and the usage messages all reach it through commands() and find(). help lists
 * commands in table order. usageOf and requiredText turn a bad or missing argument into a failure
 * that quotes the command's usage.
 */
#include <string>
#include <vector>

#include "console/CommandLine.h"
#include "console/Completion.h"
#include "console/Console.h"
#include "console/ScreenText.h"

// The console's commands: each one's name, usage, what it does and what follows it; help.

namespace console {

using platform::ActionResult;

// A function-local static is initialised once, on first use, and returned by reference. The
// Command pointers that find hands out therefore stay valid for the rest of the run.
const std::vector<Console::Command>& Console::commands() {
  // Each row lists name, usage, summary, what to show afterwards, and the handler. Names must be
  // distinct, because find returns the first match and would hide a later entry with the same
  // name. A summary is what "help COMMAND" and "help all" print beside the usage.
  static const std::vector<Command> table = {
      {"help", "help [COMMAND|all]",
       "the commands' names; with COMMAND what it does and takes; all: this list", Shows::Nothing,
       &Console::help},
      {"tap", "tap TEXT|#ID|PLACE",
       "taps what shows TEXT (a button, label or one line of it, picture name, segment, bar "
       "button or tab; a web page's field or button also by its label or name, its link by its "
       "words), the view with "
       "accessibility id ID, or a button with neither by its PLACE as the screen gives it "
       "(\"button 2\", \"button 1 of row 0.3\"); a caption beside a tile or a button taps what "
       "it names; when nothing reads TEXT whole, the one link, button or row that holds its "
       "words (of several, each is named and none tapped)",
       Shows::Screen, &Console::tap},
      {"switch", "switch [CAPTION|N]",
       "flips the switch on the row or line of CAPTION (\"消息提醒\"), switch N (from 1, in "
       "the screen's order), or the only switch on screen",
       Shows::Screen, &Console::flip},
      {"type", "type FIELD TEXT",
       "adds TEXT to what the field holds: the field with that placeholder or text (a password "
       "field's bullets too), a web page's field by its label or name, the text view with that "
       "hint on it, #ID, or \"\" for the field being edited; in quotes \\n is the return key",
       Shows::Screen, &Console::type},
      {"clear", "clear FIELD",
       "empties the field named as for type, key by key (\"\" for the field being edited)",
       Shows::Screen, &Console::clear},
      {"row", "row N|S.R",
       "picks row N (section 0), or row R of section S, of the first list, scrolling to it; says "
       "when the tap landed on a button inside it",
       Shows::Screen, &Console::row},
      {"item", "item N|S.I", "picks an item of the first collection, scrolling to it",
       Shows::Screen, &Console::item},
      {"back", "back",
       "the back button of the navigation bar; on the messages screen im opened, leaves it; on a "
       "page without a bar, says how to leave it",
       Shows::Screen, &Console::back},
      {"close", "close", "leaves the messages screen im opened, to where the player was",
       Shows::Screen, &Console::close},
      {"tab", "tab N|TITLE",
       "switches to tab N (from 1, left to right) or to the tab with that title; where no tab "
       "bar shows, says how many back lead to the tabs",
       Shows::Screen, &Console::tab},
      {"alert", "alert BUTTON", "answers the alert or action sheet on top with that button",
       Shows::Screen, &Console::alert},
      {"pull", "pull", "pulls the list down to refresh it", Shows::Screen, &Console::pull},
      {"more", "more", "scrolls the list to its end to load more", Shows::Screen, &Console::more},
      {"page", "page N",
       "drags the paged view to page N (from 1, as the screen counts pages: \"pages 2 of 4\" "
       "is page 2)",
       Shows::Screen, &Console::page},
      {"scroll", "scroll down|up|top|to TEXT",
       "scrolls what fills the screen (a web page, a list, a scroll view) a screenful down or "
       "up, back to its top, or until TEXT shows",
       Shows::Screen, &Console::scroll},
      {"scratch", "scratch", "wipes the scratch card on screen open", Shows::Screen,
       &Console::scratch},
      {"wait", "wait SECONDS", "lets the app run (600 s at most; Ctrl-C ends it)", Shows::ScreenNow,
       &Console::wait},
      {"expect", "expect TEXT",
       "waits up to 10 s for TEXT to show on screen, returning as soon as it does (a toast that "
       "came and went since the last action counts), else fails",
       Shows::OnFailure, &Console::expect},
      {"screen", "screen", "shows the screen again (so does an empty line)", Shows::ScreenNow,
       &Console::showScreen},
      {"shot", "shot FILE.png",
       "draws the screen into a PNG file: a new name in a folder that exists, or over a regular "
       "file",
       Shows::Nothing, &Console::shot},
      {"scan", "scan TEXT|FILE|pc",
       "holds a QR code with TEXT, or the picture FILE (PNG or JPEG) with one, in the camera's "
       "scan box (a path, or a name ending in .png or .jpg, is a FILE, said when missing); pc: "
       "the code the sim's PC client shows (/pc/login)",
       Shows::Screen, &Console::scan},
      {"pc", "pc [new|approved|confirm [OPTIONS]|answered]",
       "the PC client beside the phone: its login code and whether a phone approved it; new: a "
       "fresh code; approved: waits up to 10 s for the approval; confirm: starts an operation the "
       "logged-in player confirms on the phone and returns at once, as the phone hears of it at "
       "its next message poll (every 15 s); OPTIONS are the phone's buttons for it, two at most, "
       "apart by |, each its caption and the answer it sends joined by a colon: pc confirm "
       "\"是本人操作:1|不是本人操作:2\" (the sim's own); answered: waits up to 10 s for the "
       "player's answer to it, and says at once when an alert on the phone waits for the player",
       Shows::Nothing, &Console::pc},
      {"pay", "pay STATUS",
       "answers the order waiting in the payment app with the resultStatus STATUS the payment "
       "app gives: 9000 paid (first reported to the sim, which credits the order), 8000 "
       "processing, 4000 failed, 6001 cancelled or 6002 network error; the app ignores any other",
       Shows::Screen, &Console::pay},
      {"share", "share PLATFORM|close",
       "picks wxsession, wxtimeline, qq or qzone on the open share sheet and says how the share "
       "ended, or closes the sheet",
       Shows::Screen, &Console::share},
      {"push", "push [tap] JSON",
       "a push with the JSON payload arrives; with tap the player opened it from the "
       "notification. The app reads push_type or display_type (\"notification\" or "
       "\"newsnotification\"), aps.alert, newsurl, and body.title and body.text",
       Shows::Screen, &Console::push},
      {"active", "active", "the app comes to the front and becomes active", Shows::Screen,
       &Console::active},
      {"background", "background", "the app goes into the background", Shows::Screen,
       &Console::background},
      {"fetch", "fetch", "the system grants a background fetch", Shows::Screen, &Console::fetch},
      {"open", "open URL", "another app opens URL in this one", Shows::Screen, &Console::open},
      {"link", "link [N|URL]",
       "follows link N (from 0) or the address URL of the web page on screen; without an "
       "argument lists the page's links, each by its words and address",
       Shows::Screen, &Console::link},
      {"show", "show PAGE [URL]",
       "pushes a page that no screen opens: HistoryShowVC, HappyShareListVC, "
       "HappyShareDetailVC URL (or /PATH of the memoir site), WelfareAppVC, NewYearVC, "
       "MobYearVC, GetPwdVC or AccountOperationVC_setQuestion",
       Shows::Screen, &Console::show},
      {"im", "im",
       "logs the saved account in to IM and opens the messages screen, which no screen of the "
       "app opens (back or close leaves it)",
       Shows::Screen, &Console::im},
      {"peer", "peer login ACCOUNT PASSWORD|ask NICKNAME|agree|refuse|say TEXT|heard|logout",
       "a second IM player, with a sandbox and an IM store of its own: logs in (alice/alice2024, "
       "风之女王, is demo's friend; the README lists the sim's players), asks a nickname for "
       "friendship, agrees to or refuses the newest request, writes to the app's IM account, "
       "shows what it heard (requests, answers, messages; the phone's screen only when it "
       "changed), logs out; each says what came of it",
       Shows::Screen, &Console::peer},
      {"location", "location LAT,LON", "moves the phone", Shows::Screen, &Console::location},
      {"network", "network TYPE", "the data network: WIFI, 4G, 3G, 2G, none or unknown",
       Shows::Screen, &Console::network},
      {"records", "records [SERVICE]",
       "what the app asked of the outside services (analytics, push, share, payment...), or of "
       "one of them",
       Shows::Nothing, &Console::records},
      {"settings", "settings",
       "the app's settings (secrets masked) and the answers of the service stand-ins in force "
       "((set) when changed, (the console's) where the console set it for the player)",
       Shows::Nothing, &Console::settings},
      {"set", "set KEY VALUE",
       "changes an answer of a service stand-in (set push.allowed false; set picker.picture "
       "FILE: the picture the photo library and the camera hand over)",
       Shows::Nothing, &Console::set},
      {"sms", "sms NUMBER [FIELD]",
       "the text messages the simulated services sent to the mobile NUMBER; with FIELD, types "
       "the newest code into that field, as the keyboard offers a code from messages",
       Shows::Nothing, &Console::sms},
      {"quit", "quit", "ends the console", Shows::Nothing, &Console::quit},
  };
  return table;
}

// Rows of (usage, summary) in table order, for the table "help all" prints.
std::vector<std::pair<std::string, std::string>> Console::helpRows() {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& command : commands()) rows.emplace_back(command.usage, command.summary);
  return rows;
}

// Command names in table order, the candidates that unknownCommand passes to nearestName.
std::vector<std::string> Console::commandNames() {
  std::vector<std::string> names;
  for (const auto& command : commands()) names.emplace_back(command.name);
  return names;
}

// Linear, exact and case-sensitive search, so "Tap" is not found. The result points into the
// static table, or is null.
const Console::Command* Console::find(const std::string& name) {
  for (const auto& command : commands())
    if (name == command.name) return &command;
  return nullptr;
}

// Only the first word counts, so "tap" and "tap OK" are both commands.
bool Console::isCommand(const std::string& line) {
  return find(splitCommand(line).name) != nullptr;
}

// The command names are joined by single spaces and wrapped, followed by general notes on quoting,
// scripts and what prints after actions.
std::string Console::help() const {
  std::string names;
  for (const auto& command : commands())
    names += (names.empty() ? "" : " ") + std::string(command.name);
  return "The commands (help COMMAND says what one does and takes; help all, all of them):\n" +
         wrapText(names, 2) + "\n" +
         wrapText(
             "TEXT may be \"quoted\" to keep blanks at its ends. A script line may be a "
             "command, a blank line or a # comment. After each action the app runs until "
             "it is idle (--settle bounds it); toasts that come and go print as \"~ toast:\". "
             "At the prompt, what changes on screen prints under \"~ meanwhile:\" (a "
             "count-down or a strip of pictures moving by itself once); Ctrl-C drops the line "
             "or ends a wait.",
             0);
}

// "all" is tested before the table lookup. A name that is not a command fails through
// unknownCommand, which may suggest the nearest name.
ActionResult Console::help(const std::string& rest) {
  if (rest.empty()) {
    out_ << help();
  } else if (rest == "all") {
    out_ << helpTable(helpRows());
  } else if (const Command* command = find(rest)) {
    out_ << helpTable({{command->usage, command->summary}});
  } else {
    return unknownCommand(rest, commandNames());
  }
  return ActionResult::done();
}

// A name missing from the table stands in for its usage. A non-empty `why` follows in parentheses,
// e.g. kUsagePrefix + "tap TEXT|#ID|PLACE (a quote is not closed)".
ActionResult Console::usageOf(const std::string& name, const std::string& why) {
  const Command* command = find(name);
  std::string text = kUsagePrefix + std::string(command ? command->usage : name);
  return ActionResult::fail(why.empty() ? text : text + " (" + why + ")");
}

// The argument is parsed first so that a bad quote reports its reason, and only then does an empty
// rest fail with the plain usage. Typing "\"\"" passes, because the rest is not empty, and yields
// an empty text. On failure `failure` is set and nothing is returned.
std::optional<std::string> Console::requiredText(const std::string& rest, ActionResult& failure,
                                                 const std::string& command) {
  auto text = textArgument(rest);
  if (!text) {
    failure = usageOf(command, text.error);
    return std::nullopt;
  }
  if (rest.empty()) {
    failure = usageOf(command);
    return std::nullopt;
  }
  return *text;
}

}  // namespace console
