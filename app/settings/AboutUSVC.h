#pragma once

#include <string>

#include "app/kit/BaseNavigationViewController.h"

namespace varsk {

// The about page: the picture, the version and a paragraph about the app.
class AboutUSVC : public BaseNavigationViewController {
 public:
  static constexpr const char* kVersionFormat = "版本号：%s";
  static constexpr const char* kAboutText =
      "        Tolven游戏一贯秉承着玩家至上的理念，一直在寻求玩家的终极用户体验，立志让每一位"
      "Kelmor的玩家都能体验到最人性、最完善的产品。\n"
      "       Varsk盒子正是基于这样的理念而诞生的一款产品。快捷方便又安全的登录方式，玩家利益最大"
      "化的娱乐模式和围绕游戏的健康生态，Varsk盒子由此而生。";

  void viewDidLoad() override;
};

}  // namespace varsk
