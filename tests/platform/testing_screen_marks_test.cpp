// What the screen's description marks: a picture asked for by a name no resource has, and a text
// its frame does not hold whole, so that a snapshot or a console flow shows both.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/graphics/Image.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/support/ScreenTest.h"

namespace {

using platform::Image;
using platform::Rect;

// view() comes from ScreenTest. clear() copies the subviews before removing them, because removal
// changes the list being walked.
class ScreenMarksTest : public testsupport::ScreenTest {
 protected:
  void clear() {
    auto old = view().subviews();
    for (auto& v : old) v->removeFromSuperview();
  }
};

TEST_F(ScreenMarksTest, MissingPicturesAndCutTextsAreMarked) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<platform::View>()> make;
    std::string described;
  };
  // Each helper returns a factory rather than a view, so every case builds its own view after the
  // screen is cleared.
  auto picture = [](const std::string& name) {
    return [name] {
      auto v = platform::make<platform::ImageView>(Rect(10, 10, 40, 40));
      v->setImage(Image::named(name));
      return std::static_pointer_cast<platform::View>(v);
    };
  };
  auto label = [](const std::string& text, double width) {
    return [text, width] {
      auto l = platform::make<platform::Label>(Rect(10, 10, width, 30));
      l->setText(text);
      return std::static_pointer_cast<platform::View>(l);
    };
  };
  // A null image leaves only the background picture set.
  auto button = [](const char* image, const char* background) {
    return [=] {
      auto b = platform::make<platform::Button>(Rect(10, 10, 40, 40));
      if (image) b->setImage(Image::named(image));
      b->setBackgroundImage(Image::named(background));
      return std::static_pointer_cast<platform::View>(b);
    };
  };
  // Missing pictures are marked "(missing)". When both the picture and the background are missing,
  // only the picture's name shows. A label 85 points wide (5 × 17) holds four characters, but
  // eight are cut to an ellipsis and marked "(cut)". A 40-point button cannot hold its
  // six-character title.
  const Case cases[] = {
      {"a picture in the package", picture("back.png"), "picture back.png\n"},
      {"a picture no resource has", picture("no_such_picture.png"),
       "picture no_such_picture.png (missing)\n"},
      {"a button showing a picture no resource has",
       [] {
         auto b = platform::make<platform::Button>(Rect(10, 10, 40, 40));
         b->setImage(Image::named("no_such_button"));
         return std::static_pointer_cast<platform::View>(b);
       },
       "[no_such_button] (missing)\n"},
      {"a button on a background picture no resource has", button(nullptr, "no_such_background"),
       "[no_such_background] (missing)\n"},
      {"a button on a background picture in the package", button(nullptr, "back.png"),
       "[back.png]\n"},
      {"a button whose picture and background both are missing",
       button("no_such_button", "no_such_background"), "[no_such_button] (missing)\n"},
      {"a label that holds its text", label("中文测试", 5 * 17), "\"中文测试\"\n"},
      {"a label too narrow", label("中文测试中文测试", 5 * 17), "\"中文测试…\" (cut)\n"},
      {"a button title too wide",
       [] {
         auto b = platform::make<platform::Button>(Rect(10, 10, 40, 40));
         b->setTitle(std::string("立即报名参加"));
         return std::static_pointer_cast<platform::View>(b);
       },
       "[立即报名参加] (cut)\n"},
  };
  // Each case clears first, so the description holds only the one view built for it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    view().addSubview(c.make());
    EXPECT_EQ(platform::describeScreen(), c.described);
  }
}

}  // namespace
