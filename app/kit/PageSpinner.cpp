/*
 * Keeps at most one progress HUD per page; show hides the previous HUD before making a new one for
 * the given view.
 */
#include "app/kit/PageSpinner.h"

#include "app/toolbox/ToolForCoding.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/View.h"

namespace varsk {

PageSpinner::PageSpinner() = default;

PageSpinner::~PageSpinner() = default;

void PageSpinner::show(const std::string& text, platform::View& view) {
  hide();
  hud_ = platform::ProgressHUD::forView(view);
  ToolForCoding::showHUDAndHUD(text, view, hud_);
}

void PageSpinner::hide() {
  if (hud_) hud_->hide(true);
  // Reset after hiding, so a second hide does nothing.
  hud_.reset();
}

}  // namespace varsk
