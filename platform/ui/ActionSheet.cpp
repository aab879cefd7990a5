#include "platform/ui/ActionSheet.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

namespace platform {

ActionSheet::ActionSheet(std::optional<std::string> title,
                         std::weak_ptr<ActionSheetDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::optional<std::string> destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(std::move(delegate)) {
  if (destructiveButtonTitle) {
    destructiveIndex_ = 0;
    buttons_.push_back(std::move(*destructiveButtonTitle));
  }
  for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
  if (cancelButtonTitle) {
    cancelIndex_ = numberOfButtons();
    buttons_.push_back(std::move(*cancelButtonTitle));
  }
}

std::string ActionSheet::buttonTitle(int index) const {
  if (index < 0 || index >= numberOfButtons()) return {};
  return buttons_[static_cast<std::size_t>(index)];
}

void ActionSheet::showInView(View& view) {
  if (!panel_.expired()) return;
  std::shared_ptr<Window> window;
  if (Window* w = view.window()) window = w->sharedAs<Window>();
  if (!window) window = Window::keyWindow();
  if (!window) {
    log("ActionSheet: no window to show on");
    return;
  }
  std::vector<AlertPanel::ButtonSpec> buttons;
  for (int i = 0; i < numberOfButtons(); ++i) {
    auto role = i == cancelIndex_        ? AlertPanel::ButtonRole::Cancel
                : i == destructiveIndex_ ? AlertPanel::ButtonRole::Destructive
                                         : AlertPanel::ButtonRole::Default;
    buttons.push_back({buttons_[static_cast<std::size_t>(i)], role, i, true});
  }
  auto self = shared_from_this();
  auto panel = make<AlertPanel>(AlertPanel::Layout::Sheet, title_, std::nullopt, std::move(buttons),
                                [self](int index) { self->tapButton(index); });
  panel->setFrame(window->bounds());
  panel_ = panel;
  if (auto d = delegate_.lock()) d->willPresentActionSheet(*this);
  window->addOverlay(Window::OverlayKind::ActionSheet, panel);
  if (auto d = delegate_.lock()) d->didPresentActionSheet(*this);
}

void ActionSheet::tapButton(int index) {
  if (panel_.expired()) return;
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->actionSheetClickedButton(*this, index);
  dismiss(index, true);
}

void ActionSheet::dismiss(int index, bool animated) {
  if (panel_.expired()) return;
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->actionSheetWillDismiss(*this, index);
  if (auto panel = panel_.lock()) {
    panel->disconnect();
    panel->removeFromSuperview();
  }
  panel_.reset();
  auto didDismiss = [keep, index] {
    if (auto d = keep->delegate_.lock()) d->actionSheetDidDismiss(*keep, index);
  };
  if (animated)
    dispatchAfter(kDismissDuration, didDismiss);
  else
    didDismiss();
}

}  // namespace platform
