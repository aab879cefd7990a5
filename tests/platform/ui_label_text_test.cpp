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
       "\"中文\"\n\"测试中文…\" (cut)\n", "中文\n测试中文…"},
      {"cut by its height", "中文测试中文测试中文测试中文", Rect(0, 0, 5 * 17, 50), 0,
       "\"中文测试中文测试中…\" (cut)\n", "中文测试中\n文测试中…"},
      {"cut by its width on one line", "中文测试中文测试", Rect(0, 0, 5 * 17, 30), 1,
       "\"中文测试…\" (cut)\n", "中文测试…"},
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

// Frames drawn for the phone's system font hold their texts, and a label that shrinks to fit
// (minimum scale 0.5, as the app's labels are set up) shrinks a text of several lines until the
// whole of it fits its bounds; only a text that does not fit at half size is cut.
TEST_F(LabelTextTest, ShrinkingLabelsFitSeveralLinesBeforeTheyCut) {
  struct Case {
    const char* name;
    std::string text;
    Rect frame;
    Font font;
    int lines;
    double smallest, largest;  // the size the label draws at lies between
    bool cut;
  };
  const std::string rules =
      "1、Varsk盒子用户每日可免费领取APP专属礼\n     包（时间金币25个+达人虎符20个）一次\n"
      "2、同时仅需花1元钱即可3倍领取礼包\n3、每日00:00刷新礼包\n4、达人虎符每日06:00清空";
  const Case cases[] = {
      {"three lines of bold 15 in a 60-point ribbon", "报\n名\n中", Rect(0, 0, 25, 60),
       Font::boldSystem(15), 3, 15, 15, false},
      {"two lines of 11 on a 30-point badge", "综\r合", Rect(0, 0, 20, 30), Font::system(11), 2, 11,
       11, false},
      {"five rules that wrap, shrunk into 230 x 100", rules, Rect(0, 0, 230, 100), Font::system(17),
       5, 8.5, 16.9, false},
      {"too much even at half size", rules + "\n" + rules, Rect(0, 0, 230, 60), Font::system(17), 0,
       8.5, 8.5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto label = platform::make<Label>(c.frame);
    label->setFont(c.font);
    label->setNumberOfLines(c.lines);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.5);
    label->setText(c.text);
    EXPECT_GE(label->displayFont().size, c.smallest);
    EXPECT_LE(label->displayFont().size, c.largest);
    EXPECT_EQ(label->shownText().cut, c.cut);
  }
}

}  // namespace
