#pragma once

#include <string>

namespace platform {

class View;
class Window;

// What the player sees on the key window, as stable text, one thing a line, top to bottom:
//   navigation: [‹ 返回] "账号登录" [call.png]
//   picture icon-Account.png
//   field (placeholder "Tolven账号/手机号/邮箱")
//   [登录]
//   "说明：..."
//   picture cell_7.png (missing)
//   "报…" (cut)
//   table
//     section 0: "猜你喜欢"
//     row 0.0: "标题" | picture a.png >
//   tabs: [首页] 资讯 百科 我的(3)
//   hud: spinner "正在登录..."
//   alert "提示": "请输入账号名" [知道了]
//   keyboard
// Labels show as their quoted text, buttons in brackets (with "(disabled)" or "(selected)"),
// secure fields as dots; a row ends in ">" for a disclosure indicator; HUDs, toasts, alerts
// and sheets follow in the order they were shown. A picture that no resource has is marked
// "(missing)", a text its frame does not hold whole "(cut)". "(no key window)" when there is none.
// With `namePlaces`, a button with no text, picture or id says its place, the name it is
// tapped by: "[] (button 2 of row 0.3)".
std::string describeScreen(bool namePlaces = false);
std::string describeScreen(Window& window, bool namePlaces = false);

}  // namespace platform
