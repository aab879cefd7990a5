#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform {

class NavigationBar;
class TabBar;
class View;
class Window;

// One thing the player sees on screen, with the part of it that shows, in window points.
struct ScreenElement {
  enum class Kind {
    Label,
    Button,
    Field,
    TextView,
    Switch,
    Picture,
    PageControl,
    Segments,
    Search,
    Web,
    Table,
    Collection,
    RefreshHeader,
    RefreshFooter,
    Pages,
  };
  Kind kind;
  std::shared_ptr<View> view;
  Rect frame;
};

// The visible views of a window as the player reads them: the navigation bar, the content in
// reading order (top to bottom, a line left to right), the tab bar. Tables and collections are
// one element each; bars, overlays and hidden, transparent or clipped-away views are left out
// of the content.
class ScreenScan {
 public:
  // What ends the line of a text that shows cut.
  static constexpr const char* kCut = " (cut)";

  explicit ScreenScan(Window& window);

  const std::vector<ScreenElement>& content() const { return content_; }
  const std::shared_ptr<NavigationBar>& navigationBar() const { return navigationBar_; }
  const std::shared_ptr<TabBar>& tabBar() const { return tabBar_; }

  // The elements inside a view (a cell, a bar's title view), in reading order, clipped to
  // `clip` (window points).
  static std::vector<ScreenElement> elementsIn(View& root, const Rect& clip);
  // The text a player reads on a view: a label's text, a button's title (or its picture's
  // name), a field's text or placeholder, a tab's title...; empty for views without one.
  static std::string textOf(const View& view);
  // The picture a picture view shows, or a button without a title (its picture, else its
  // background); null for any other view.
  static ImagePtr pictureOf(const View& view);
  // A text in quotes on one line, its line breaks written as \n and \r.
  static std::string quoted(const std::string& text);
  // A text's paragraphs, split at \r\n, \n and \r: the lines a label of several shows.
  static std::vector<std::string> paragraphsOf(const std::string& text);
  // One line for an element: "\"text\"", "[登录]", "field \"...\"", "picture back.png", ...
  // A picture with words drawn in it says them after its name: "picture TopBtn_left.png: [视频]
  // / 资讯".
  // A picture no resource has ends in "(missing)", a label or title that its frame or a view
  // above it cuts in "(cut)".
  // Tables and collections get their header line only.
  // With `namePlaces`, a button that shows no text or picture and has no id says the name
  // it is tapped by: "[] (button 2 of row 0.3)".
  static std::string describe(const ScreenElement& element, bool namePlaces = false);
  // The name of a button by its place: "button 2" (of the screen's buttons in reading order,
  // lists left out), "button 2 of row 0.3", "button 1 of item 0.2" (of that row's or item's
  // buttons); empty when it is not on screen.
  static std::string placeName(const View& button);
  // The button that a place name names, or null.
  static std::shared_ptr<View> buttonAtPlace(Window& window, const std::string& name);
  // A short description of any view, for messages; a button without a name by its place.
  static std::string describeView(const View& view);
  // The visible part of a view in window points (empty when it is clipped away).
  static Rect visibleRect(const View& view);
  // What of `shown` (a part of the view, window points) no view drawn above it hides: empty
  // when an opaque view or picture lies over all of it, less a band one covers across it (a
  // pinned header over a row). Bars and overlays are not counted: the screen tells them apart.
  static Rect uncoveredRect(const View& view, Rect shown);

 private:
  void walk(View& view, const Rect& clip);
  std::vector<ScreenElement> content_;
  std::shared_ptr<NavigationBar> navigationBar_;
  std::shared_ptr<TabBar> tabBar_;
};

// Sorts elements into reading order: by lines from the top, each line from the left.
void sortInReadingOrder(std::vector<ScreenElement>& elements);

}  // namespace platform
