// The about page: the picture, the version of this build and the paragraph, as the player sees
// them.
#include <string>

#include "app/settings/AboutUSVC.h"
#include "platform/foundation/Device.h"
#include "platform/testing/ViewQuery.h"
#include "tests/app/settings/settings_fixture.h"

namespace {

using settingstest::SettingsTest;

TEST_F(SettingsTest, AboutPageShowsThePictureAndTheVersionOfThisBuild) {
  push<varsk::AboutUSVC>();
  const std::string text = screen();
  EXPECT_NE(text.find("\"关于我们\""), std::string::npos) << text;
  EXPECT_NE(text.find("picture aboutUs.png"), std::string::npos) << text;
  EXPECT_NE(text.find("\"版本号：" + platform::Device::appShortVersion() + "\""), std::string::npos)
      << text;
  EXPECT_FALSE(platform::findViewsWithText(varsk::AboutUSVC::kAboutText).empty());
}

}  // namespace
