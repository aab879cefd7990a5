#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/web/DrawingList.h"

namespace platform {

class WireReader;
class WireWriter;

// A page as its page process laid it out: everything the app shows and drives it by, so that
// it never asks the engine anything. Boxes are in page points.
struct LaidOutPage {
  struct Refresh {
    double delay = 0;
    std::string url;  // resolved
  };
  struct Link {
    std::string url;   // resolved
    std::string text;  // its text, else its pictures' alt or name
    Rect box;          // its border box
    // Where a tap follows it: the boxes of what it holds, line by line.
    std::vector<Rect> hits;
  };
  struct Form {
    std::string action, method;  // as written
  };
  // A form control, in page order, shown or not.
  struct Field {
    // "text" (and the other typed inputs), "password", "hidden", "checkbox", "submit",
    // "reset", "button", "select", "textarea".
    std::string kind;
    std::string name, value, label, placeholder;
    std::string buttonText;  // what a button reads
    int form = -1;           // in forms, -1 for none
    bool disabled = false, checked = false, shown = false;
    int selected = 0;
    double fontSize = 13;
    Color color;
    Rect frame;  // where its view goes: inside the padding for what is typed into
    std::vector<std::pair<std::string, std::string>> options;  // a select's texts and values
  };
  struct Picture {
    std::string name;
    Rect box;
  };
  // A line of the page's structure (see WebView::describePage): its marker, the block it
  // belongs to, and what it holds, texts, pictures and fields with their own boxes, since they
  // show only where their own box is on screen.
  struct Piece {
    enum class Kind : std::uint8_t { Text, Picture, Field, Link, CellStart, CellEnd };
    Kind kind = Kind::Text;
    std::string text;  // the text as written, the picture's name, the link as read
    Rect box;
    std::uint32_t field = 0;
    // A text's: how tall one of its lines is, so that the lines of it in view can be told.
    double lineHeight = 0;
  };
  struct Line {
    std::string prefix;
    Rect box;
    std::vector<Piece> pieces;
  };

  // The width it was laid out at (at least the view's, in page points), the width its content
  // takes, its height, and the scale it shows at (1 unless scaled down to fit).
  double width = 0, contentWidth = 0, height = 0, scale = 1;
  std::string title, baseURL, text;
  std::optional<Refresh> refresh;
  std::vector<Link> links;
  // Where each element with an id, and each <a name>, starts: ids first.
  std::vector<std::pair<std::string, double>> ids, names;
  std::vector<Form> forms;
  std::vector<Field> fields;
  std::vector<Picture> pictures;
  std::vector<Line> lines;
  DrawingList drawing;
  // What the page asked for that it was not given yet.
  std::vector<std::string> wantedPictures, wantedStyleSheets;

  // The most of each a page holds (one of about 100,000 elements at most, PageSource, comes
  // nowhere near them); the page process leaves out what passes them, the app refuses them.
  static constexpr std::size_t kMaxLinks = 200000;
  static constexpr std::size_t kMaxHitBoxes = 600000;  // of all its links
  static constexpr std::size_t kMaxPlaces = 200000;    // ids, and names
  static constexpr std::size_t kMaxForms = 200000;
  static constexpr std::size_t kMaxFields = 200000;
  static constexpr std::size_t kMaxOptions = 200000;  // of all its fields
  static constexpr std::size_t kMaxPictures = 200000;
  static constexpr std::size_t kMaxLines = 200000;
  static constexpr std::size_t kMaxPieces = 600000;  // of all its lines
  static constexpr std::size_t kMaxWanted = 200000;  // pictures, and style sheets
  // What passes the counts above is left out: the page shows as far as they go.
  void keepToCaps();

  void encode(WireWriter& out) const;
  // False when the bytes make no page, or one past the caps above or the reader's allowance.
  bool decode(WireReader& in);

  // The lines that show inside `visible` (page points), with each field as `field` describes it
  // (nothing for a field it leaves out).
  std::vector<std::string> describe(const Rect& visible,
                                    const std::function<std::string(std::size_t)>& field) const;
  // The link a tap at `p` follows: the last whose hit boxes hold it.
  std::optional<std::size_t> linkAt(Point p) const;

 private:
  void encodeBody(WireWriter& out) const;
};

}  // namespace platform
