#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace console {

// How the console prints what is on screen, beside the text "expect" matches.

// Line breaks inside texts (shown as \n or \r on the screen's one line per element) become
// line breaks, each following line indented under its element.
std::string unfoldLineBreaks(const std::string& text);
// The screen's text with a line under each list and strip on the key window that has rows or
// items out of view, and each web page that goes on below the screen: "  … 26 more rows
// below", "  … 1 more item to the right", "  … 2,400 px more below".
std::string withOutOfViewCounts(const std::string& screen);
// How to reach the rows of the first list that are out of view, or empty when none are.
std::string rowsOutOfViewHint();
// What changed from one screen to the next: the lines that went ("- ") and came ("+ "), or the
// whole new screen when most of it is new.
std::string describeChange(const std::string& before, const std::string& after);
// A change between two screens that only moves what moves by itself: a count-down ticking
// ("count-down running: [59秒]") or a strip of pictures paging ("pictures paging: pages 2 of
// 2"). `moving` has the lines that moved with their numbers or their place masked: the ticks
// that follow move the same lines, whatever else changes on the screen meanwhile.
struct Ticking {
  std::string what;
  std::vector<std::string> moving;
};
std::optional<Ticking> tickingChange(const std::string& before, const std::string& after);
// What the player can name on screen, sorted: texts and each line of them, pictures, tab and
// segment titles, alert buttons, "#id"s, the buttons without a name by their place, the words
// drawn in pictures and the words of a web page's links.
std::vector<std::string> namesOnScreen();
// Of those, what a tap reaches something by: a button's or a row's text, a caption of a tile,
// a link's words, a segment, a tab, a button of the alert; not a title or a text on nothing.
std::vector<std::string> tappableNamesOnScreen();
// The page (from 1, as the screen counts them) of the paged view on screen that holds what
// `name` names out of view: a text or a line of it, a picture's name or a word drawn in it, an
// #id.
std::optional<int> pageHolding(const std::string& name);
// What the commands that take something particular can name on screen, for their completion and
// for the suggestion when a name is mistyped: the tabs' titles; the fields' placeholders, texts,
// labels and #ids; the rows ("3", section 0, or "1.2") of the first list; the items of the first
// collection; the pages of the paged view ("1", "2"..., as the screen counts them); the
// switches' captions and numbers (from 1); the numbers of the web page's links; the buttons of
// the alert on top.
std::vector<std::string> tabTitles();
std::vector<std::string> fieldNamesOnScreen();
std::vector<std::string> rowPlaces();
std::vector<std::string> itemPlaces();
std::vector<std::string> pageNumbers();
// How many pages the paged view on screen has, when one is.
std::optional<int> pageCount();
std::vector<std::string> switchNames();
std::vector<std::string> linkNumbers();
std::vector<std::string> alertButtons();
// The line of `screen` that gives the alert or action sheet on top, or empty.
std::string alertOnScreen(const std::string& screen);

// The result statuses the payment app gives, as pay takes them: "9000 paid, 8000 processing,
// ... or 6002 network error".
std::string paymentStatusesSaid();

// The text with the session ticket in each address (?st=..., &ticket=...) masked, as the
// settings' secrets are.
std::string maskTickets(const std::string& text);

// Columns on a terminal: a wide (CJK) character takes two.
std::size_t displayWidth(const std::string& text);
// The text cut into lines of at most `width` columns at blanks, each following line indented
// by `indent`; the first line starts at column `indent` too, unless `hanging` is set (the
// caller printed something there already).
std::string wrapText(const std::string& text, std::size_t indent, std::size_t width = 80,
                     bool hanging = false);
// Two columns (usage, summary) within 80 columns: a usage too wide for the first column gets a
// line of its own.
std::string helpTable(const std::vector<std::pair<std::string, std::string>>& rows);

}  // namespace console
