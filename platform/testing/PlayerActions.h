#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/testing/ActionResult.h"

namespace platform {

class CollectionView;
class ScrollView;
class SegmentedControl;
class Switch;
class TableView;
class View;
class WebView;

// What a player does, on the key window, through the same paths a finger takes: hit testing
// decides what a tap reaches (a hidden, disabled, covered or touch-less view cannot be tapped,
// and the result says why), typing goes key by key through the field's delegate. Each action
// fails with a readable reason, never a crash, when its target is not on screen. These are
// what tests and the device console act with.

// A tap on the view showing `target`: its exact text (a label or one line of it, a button's
// title or picture name, a field's placeholder, a segment's or a tab's title...) or "#id" for
// an accessibility id, or a button without a name by its place ("button 2 of row 0.3", see
// ScreenScan::placeName). Alert buttons come first, then the navigation bar, the screen in
// reading order, the tab bar. A tap on a label is a tap on that spot, as on the phone.
ActionResult tap(const std::string& target);
// The same, aimed as a player aims at what a caption names: a caption that takes no touch and
// lies on nothing that does (the name under a tile, the text beside a button) is tapped where
// the control it labels is. `reached` then says which control that was, as it does when the
// tap on a caption or a row lands on a button inside it.
ActionResult tapNamed(const std::string& target);
ActionResult tapView(View& view);
// Whether a tap on the view reaches something that takes it: the view itself or what holds it
// (a row, a tile), or the control it captions.
bool tapReachesControl(View& view);
// The control a caption names: the one that takes touches and lies right beside it (under,
// over or next to it) in its part of the screen; null when none does or the caption's own
// spot already takes the touch.
std::shared_ptr<View> labelledControl(View& caption);
// Segment `index` of a segmented control, tapped where it shows.
ActionResult tapSegment(SegmentedControl& control, int index);
// The switches on screen in reading order, each with its caption: the text on its row or
// line ("消息提醒"), empty when nothing names it.
struct CaptionedSwitch {
  std::shared_ptr<Switch> control;
  std::string caption;
};
std::vector<CaptionedSwitch> switchesOnScreen();
// Flips the switch with that caption, or the only switch on screen when `caption` is empty.
ActionResult flipSwitch(const std::string& caption);
// Flips switch `index` (from 0) of switchesOnScreen().
ActionResult flipSwitch(int index);
// The field named by its placeholder, text (a password field's bullets too), label or "#id"
// (empty: the field being edited), or the text view with that hint on it; null when none is.
std::shared_ptr<View> fieldNamed(const std::string& field);
// Taps the field fieldNamed() finds, then types the text into it one character at a time,
// after what it holds; "\n" is the return key.
ActionResult type(const std::string& field, const std::string& text);
ActionResult typeInto(View& field, const std::string& text);
// Keys of the keyboard for the field being edited.
ActionResult pressReturn();
ActionResult deleteBackward(int times = 1);
// The clear button of the field being edited.
ActionResult clearField();
// The row or item (scrolled to first, as a player would) of the first table or collection on
// screen, or of the one given.
ActionResult pickRow(int row, int section = 0);
ActionResult pickRow(TableView& table, int row, int section = 0);
ActionResult pickItem(int item, int section = 0);
ActionResult pickItem(CollectionView& collection, int item, int section = 0);
// Swipes the row to its delete button and taps it.
ActionResult deleteRow(int row, int section = 0);
ActionResult tapSectionIndex(const std::string& title);
// A finger drag by (dx, dy) on the first scroll view on screen (or the one given).
ActionResult scroll(double dx, double dy);
ActionResult scroll(ScrollView& scrollView, double dx, double dy);
// What a finger does to what fills the screen, the largest view on screen that scrolls up and
// down (a web page, a list, a scroll view; not a text view or a strip that pages): a screenful
// down or up, or back to its top. Fails, moving nothing, when it is already there.
enum class ScrollMove { Down, Up, Top };
ActionResult scrollScreen(ScrollMove move);
// Scrolls what fills the screen a screenful at a time until `text` shows (as describeScreen()
// shows it): on down from where it is, then down from its top. Fails, back where it was, when
// the text shows nowhere in it.
ActionResult scrollToText(const std::string& text);
// Drags the first paging scroll view to page `index` (from 0).
ActionResult page(int index);
// Pulls the first scroll view with a pull-to-refresh header down until it refreshes.
ActionResult pullToRefresh();
// Scrolls the first scroll view with a load-more footer to its end until it loads more.
ActionResult loadMore();
// Taps a button of the alert or action sheet on top, by title or by index (a delegate's
// button index; an alert controller's action index).
ActionResult answerAlert(const std::string& button);
ActionResult answerAlert(int index);
// The back button (or left item) of the navigation bar on screen.
ActionResult goBack();
ActionResult switchTab(int index);
ActionResult switchTab(const std::string& title);
// Follows a link in the web view on screen.
ActionResult followLink(const std::string& url);
// Follows link N (as WebView::pageLinks() numbers them) of the web page on screen, scrolled to
// first when it lies further down.
ActionResult followLink(std::size_t index);
// A finger on the view along points of the view (touch began, moved, ended).
ActionResult touchPath(View& view, const std::vector<Point>& points);
// Lets time pass: the manual clock moves on; a real clock runs the loop that long.
ActionResult waitSeconds(double seconds);
// Lets the app run until `done` holds: replies in flight arrive, and the clock moves on in small
// steps, up to `seconds` of the platform clock (real ones on a real clock); a manual clock waits
// for pages being laid out (RunLoop::awaitWork) before it moves. False when the wait gave up.
bool waitFor(const std::function<bool()>& done, double seconds);
// Waits as waitFor does until `text` shows in describeScreen(). Fails with the screen as it was
// when the wait gave up.
ActionResult expectOnScreen(const std::string& text, double seconds = 10);
// The same, until `text` no longer shows.
ActionResult expectGoneFromScreen(const std::string& text, double seconds = 10);

}  // namespace platform
