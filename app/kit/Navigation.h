#pragma once

#include <memory>

#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

namespace varsk {

// Pushes `page` on the navigation stack of `from` with the bottom bar hidden; nothing when
// `from` is in no stack.
void pushPage(platform::ViewController& from, std::shared_ptr<platform::ViewController> page,
              bool animated = true);

// How the pages of a flow return: walks the stack of `from` from its bottom and pops, animated,
// to the first page that is one of `Pages`. Nothing happens (false) without such a page.
template <class... Pages>
bool popBackTo(platform::ViewController& from, bool animated = true) {
  auto* navigation = from.navigationController();
  if (!navigation) return false;
  for (const auto& page : navigation->viewControllers()) {
    if ((dynamic_cast<const Pages*>(page.get()) || ...)) {
      navigation->popToViewController(page.get(), animated);
      return true;
    }
  }
  return false;
}

// The login prompt of pages that need a logged-in player: the alert "提示" / "请您先登录" with
// "取消" and "确定" (tagged `tag`); "确定" pushes the login screen on the stack of `from`.
void promptLogin(platform::ViewController& from, int tag = 0);

// The login screen pushed on the stack of `from`, bottom bar hidden.
void pushLogin(platform::ViewController& from);

}  // namespace varsk
