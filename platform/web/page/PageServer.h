#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/web/LaidOutPage.h"
#include "platform/web/PageResources.h"
#include "platform/web/PageUpdate.h"

namespace platform {

class PageDocument;

// The page process's side of a page: it keeps the page, the style sheets and the picture sizes
// the app sent, builds the page with the engine, lays it out as the view asks (scaled down to
// fit when asked, unless the page wants the device's width) and answers with all the app needs.
class PageServer {
 public:
  PageServer();
  ~PageServer();

  // Applies an update and answers with the page laid out.
  LaidOutPage apply(const PageUpdate& update);
  // The same in two steps: what the update brings is kept, then the page is laid out.
  void take(const PageUpdate& update);
  LaidOutPage layOut();
  // The bytes of the page and its style sheets, which its CPU time goes by.
  std::size_t weight() const { return html_.size() + styleSheetBytes_; }

  // What serving needs made before the process is held to the calls a page makes: the timer of
  // the CPU time each update may take.
  static void prepare();
  // Serves the app on a connected socket: a frame in, a frame out, until the app closes it.
  // Answers a failure in words when the engine runs out of memory, and ends.
  static int serve(int fd);

 private:
  void build();
  void layout();
  LaidOutPage collect();

  // The page's form controls and forms, as built.
  struct Fields;
  std::unique_ptr<Fields> fields_;
  std::unique_ptr<PageDocument> document_;
  PageResources resources_;
  std::string html_, url_;
  PageUpdate::Layout layout_;
  std::set<std::string> wantedPictures_, wantedStyleSheets_;
  double scale_ = 1, width_ = 0, contentWidth_ = 0;
  std::size_t styleSheetBytes_ = 0;
  bool rebuild_ = false, relayout_ = false;
};

}  // namespace platform
