// A label's text as the screen description gives it and as the picture shows it: the same
// paragraphs, cut at the same place with the same ellipsis.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/graphics/Image.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/ui/Label.h"
#include "tests/support/ScreenTest.h"

namespace {

using platform::Font;
using platform::Label;
using platform::LineBreakMode;
using platform::Rect;

class LabelTextTest : public testsupport::ScreenTest {
 protected:
  std::shared_ptr<Label> addLabel(const std::string& text, const Rect& frame, int lines) {
    auto label = platform::make<Label>(frame);
    label->setFont(Font::system(17));
    label->setNumberOfLines(lines);
    label->setLineBreakMode(LineBreakMode::TruncateTail);
    label->setText(text);
    view().addSubview(label);
    return label;
  }

  // The label drawn as it is, against a label as large as it needs showing `expected` whole:
  // the same pixels mean the picture cut the text exactly where the description did.
  static bool drawsAs(const Label& label, const std::string& expected) {
    auto plain = platform::make<Label>(Rect(0, 0, label.frame().width(), label.frame().height()));
    plain->setFont(label.font());
    plain->setNumberOfLines(0);
    plain->setLineBreakMode(LineBreakMode::Clip);
    plain->setText(expected);
    return label.snapshot(2)->pixels().data == plain->snapshot(2)->pixels().data;
  }
};

// Ideographs are one em wide in Noto Sans CJK, so where a line ends is known exactly.
TEST_F(LabelTextTest, LineBreaksAreLinesAndCutsAgreeWithThePicture) {
  struct Case {
    const char* name;
    std::string text;
    Rect frame;
    int lines;
    std::string described;  // describeScreen's lines
    std::string drawn;      // the same text as a plain label would show it
  };
  const Case cases[] = {
      {"fits, with every kind of line break", "中文\r测试\n中文\r\n测试", Rect(0, 0, 5 * 17, 120),
       0, "\"中文\"\n\"测试\"\n\"中文\"\n\"测试\"\n", "中文\n测试\n中文\n测试"},
      {"cut by its line count", "中文\r测试中文测试中文测试\r测试", Rect(0, 0, 5 * 17, 200), 2,
       "\"中文\"\n\"测试中文…\"\n", "中文\n测试中文…"},
      {"cut by its height", "中文测试中文测试中文测试中文", Rect(0, 0, 5 * 17, 50), 0,
       "\"中文测试中文测试中…\"\n", "中文测试中\n文测试中…"},
      {"cut by its width on one line", "中文测试中文测试", Rect(0, 0, 5 * 17, 30), 1,
       "\"中文测试…\"\n", "中文测试…"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto old = view().subviews();
    for (auto& v : old) v->removeFromSuperview();
    auto label = addLabel(c.text, c.frame, c.lines);
    EXPECT_EQ(platform::describeScreen(), c.described);
    EXPECT_TRUE(drawsAs(*label, c.drawn));
  }
}

}  // namespace
