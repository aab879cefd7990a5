#include "platform/ui/AlertView.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

namespace platform {

AlertView::AlertView(std::string title, std::string message,
                     std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
  if (cancelButtonTitle) {
    cancelIndex_ = 0;
    buttons_.push_back(std::move(*cancelButtonTitle));
  }
  for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
}

std::string AlertView::buttonTitle(int index) const {
  if (index < 0 || index >= numberOfButtons()) return {};
  return buttons_[static_cast<std::size_t>(index)];
}

void AlertView::show() {
  if (!panel_.expired()) return;
  auto window = Window::keyWindow();
  if (!window) {
    log("AlertView: no key window to show \"" + title_ + "\" on");
    return;
  }
  std::vector<AlertPanel::ButtonSpec> buttons;
  for (int i = 0; i < numberOfButtons(); ++i)
    buttons.push_back(
        {buttons_[static_cast<std::size_t>(i)],
         i == cancelIndex_ ? AlertPanel::ButtonRole::Cancel : AlertPanel::ButtonRole::Default, i,
         true});
  // Two buttons show side by side with the cancel button on the left; more are stacked with
  // the cancel button last.
  if (cancelIndex_ == 0 && buttons.size() > 2)
    std::rotate(buttons.begin(), buttons.begin() + 1, buttons.end());
  auto self = shared_from_this();
  auto panel = make<AlertPanel>(AlertPanel::Layout::Alert, title_, message_, std::move(buttons),
                                [self](int index) { self->tapButton(index); });
  panel->setFrame(window->bounds());
  panel_ = panel;
  NotificationCenter::defaultCenter().post(
      kWillPresentNotification, nullptr,
      {{"tag", tag_}, {"title", title_}, {"message", message_}, {"buttons", buttons_}});
  if (auto d = delegate_.lock()) d->willPresentAlertView(*this);
  window->addOverlay(Window::OverlayKind::Alert, panel);
  if (auto d = delegate_.lock()) d->didPresentAlertView(*this);
}

void AlertView::tapButton(int index) {
  if (panel_.expired()) return;
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->alertViewClickedButton(*this, index);
  dismiss(index, true);
}

void AlertView::dismiss(int index, bool animated) {
  if (panel_.expired()) return;
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->alertViewWillDismiss(*this, index);
  if (auto panel = panel_.lock()) {
    panel->disconnect();
    panel->removeFromSuperview();
  }
  panel_.reset();
  auto didDismiss = [keep, index] {
    if (auto d = keep->delegate_.lock()) d->alertViewDidDismiss(*keep, index);
  };
  if (animated)
    dispatchAfter(kDismissDuration, didDismiss);
  else
    didDismiss();
}

}  // namespace platform
