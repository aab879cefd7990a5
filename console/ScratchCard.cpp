/*
 * Swipes the first closed, visible scratch card in the key window along three points near its
 * vertical middle. For a 300 by 100 card the points are (2, 42), (150, 58) and (298, 50). The call
 * fails without a key window or a matching card.
 */
#include "console/ScratchCard.h"

#include "activities/welfare/ScratchView.h"
#include "platform/testing/PlayerActions.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace console {

platform::ActionResult scratchCard() {
  auto window = platform::Application::shared().keyWindow();
  if (!window) return platform::ActionResult::fail("no window is shown");
  for (const auto& card : platform::findViewsOfClass<varsk::ScratchView>(window.get(), true)) {
    if (card->isOpen() || !card->isVisibleOnScreen()) continue;
    const double w = card->bounds().width(), h = card->bounds().height();
    return platform::touchPath(*card, {{2, h / 2 - 8}, {w / 2, h / 2 + 8}, {w - 2, h / 2}});
  }
  return platform::ActionResult::fail("no closed scratch card is on screen");
}

}  // namespace console
