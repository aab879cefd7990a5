#pragma once

#include <memory>
#include <string>

namespace platform {
class ProgressHUD;
class View;
}  // namespace platform

namespace varsk {

// The spinner a page shows over its view while a request of its own is under way: one at a
// time, so a second request replaces the first one's spinner.
class PageSpinner {
 public:
  PageSpinner();
  ~PageSpinner();
  PageSpinner(const PageSpinner&) = delete;
  PageSpinner& operator=(const PageSpinner&) = delete;

  // The spinner with `text` over `view`, after hiding one still showing.
  void show(const std::string& text, platform::View& view);
  // Hides it, animated; nothing when none shows.
  void hide();
  const std::shared_ptr<platform::ProgressHUD>& hud() const { return hud_; }

 private:
  std::shared_ptr<platform::ProgressHUD> hud_;
};

}  // namespace varsk
