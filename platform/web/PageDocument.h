#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <litehtml/litehtml.h>

#include "platform/graphics/Geometry.h"
#include "platform/web/PageContainer.h"

namespace platform {

class PageResources;

// A web page as litehtml builds it from its HTML over the default style sheet: laid out at a
// width, recorded as a drawing list, and read back (title, refresh, links, form fields, text).
// Points of the page are CSS pixels. Only the page process builds one.
class PageDocument {
 public:
  struct Refresh {
    double delay = 0;
    std::string url;  // resolved
  };
  struct Link {
    litehtml::element::ptr element;
    std::string url;  // resolved
  };

  PageDocument(const std::string& html, const std::string& url, PageResources& resources,
               PageContainer::Hooks hooks);
  ~PageDocument();
  PageDocument(const PageDocument&) = delete;
  PageDocument& operator=(const PageDocument&) = delete;

  // Lays the page out `width` points wide for a viewport `height` high; answers its height.
  int layout(int width, int height);
  int height() const { return height_; }
  // The width its content takes, at least the width it was laid out at.
  int width() const;
  // How far right what the page shows reaches, leaving out what it clips away, what lies left
  // of the page and what has no size: the width a page is scaled to fit by.
  double shownWidth() const;
  // Whether the page asks to be laid out at the device's width (<meta name="viewport"
  // content="width=device-width">).
  bool wantsDeviceWidth() const;
  // What the page draws, as laid out last.
  DrawingList record();
  // Whether the parser made more elements than the page keeps (the rest were left out).
  bool endedEarly() const { return container_.endedEarly(); }

  const std::string& title() const { return container_.title(); }
  const std::string& baseURL() const { return container_.baseURL(); }
  // The first <meta http-equiv="refresh">: its delay and where it leads (the page itself when
  // it names nowhere).
  std::optional<Refresh> refresh() const;
  // The links with an address the player can see, in page order.
  std::vector<Link> links() const;
  // Every <input>, <textarea>, <select> and <button>, in page order, shown or not.
  std::vector<litehtml::element::ptr> formControls() const;
  std::vector<litehtml::element::ptr> select(const std::string& selector) const;
  // The elements with a tag name under an element, in page order.
  static std::vector<litehtml::element::ptr> descendants(const litehtml::element& e,
                                                         const std::string& tag);
  // The text the player can read, blocks apart by a space.
  std::string text() const;

  litehtml::element::ptr root() const;
  // An element's border box in page points.
  static Rect borderBox(const litehtml::element& e);
  // Whether an element and all around it are displayed and visible.
  static bool isShown(const litehtml::element& e);
  static std::string tagName(const litehtml::element& e);  // lower case; empty for text
  static std::string attribute(const litehtml::element& e, const char* name);
  static bool hasAttribute(const litehtml::element& e, const char* name);
  // The text inside an element, white space collapsed and trimmed.
  static std::string textOf(const litehtml::element& e);
  // Appends text to an element as a child of its own (a submit input's label).
  void appendText(litehtml::element& e, const std::string& text);

  // Visits `root` and the elements under it in page order without recursing, however deep the
  // page nests: `enter(e)` answers whether to go inside e, and `leave(e)` runs once its inside
  // has been visited.
  template <class Enter, class Leave>
  static void walk(const litehtml::element& root, Enter&& enter, Leave&& leave) {
    struct Step {
      const litehtml::element* element;
      std::size_t next;
    };
    if (!enter(root)) return;
    std::vector<Step> path{{&root, 0}};
    while (!path.empty()) {
      Step& step = path.back();
      if (step.next >= step.element->get_children_count()) {
        const litehtml::element* done = step.element;
        path.pop_back();
        leave(*done);
        continue;
      }
      const litehtml::element& child = *step.element->get_child(static_cast<int>(step.next++));
      if (enter(child)) path.push_back({&child, 0});
    }
  }

 private:
  PageContainer container_;
  litehtml::document::ptr document_;
  int height_ = 0;
};

}  // namespace platform
