// The chat's bubbles and its input field are stretched from their caps rather than scaled, so a
// bubble keeps its corners and tail at any height and width: the bubble from half its width
// across and 0.6 of its width down, the field from half its width across and whole down.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "im/chat/ChatMsgCell.h"
#include "im/chat/ChatMsgVC.h"
#include "platform/ui/TextField.h"
#include "tests/support/SandboxTest.h"

namespace {

class ChatArtTest : public testsupport::SandboxTest {};

TEST_F(ChatArtTest, BubblesAndTheInputStretchFromTheirCaps) {
  auto cell = platform::make<varsk::ChatMsgCell>(platform::TableViewCellStyle::Default, "c");
  for (int sender : {1, 2}) {
    SCOPED_TRACE(sender);
    cell->refreshCellWithString("你好", sender, 1);
    const auto& bubble = cell->imageView_chat()->image();
    ASSERT_TRUE(bubble && !bubble->isEmpty());
    ASSERT_TRUE(bubble->capInsets());
    const double w = bubble->size().width, h = bubble->size().height;
    EXPECT_EQ(bubble->capInsets()->left, std::trunc(w * 0.5));
    EXPECT_EQ(bubble->capInsets()->top, std::trunc(w * 0.6));
    EXPECT_EQ(bubble->capInsets()->right, w - std::trunc(w * 0.5) - 1);
    EXPECT_EQ(bubble->capInsets()->bottom, h - std::trunc(w * 0.6) - 1);
  }

  auto chat = platform::make<varsk::ChatMsgVC>();
  chat->view();
  const auto& field = chat->msgField()->background();
  ASSERT_TRUE(field && !field->isEmpty());
  ASSERT_TRUE(field->capInsets());
  EXPECT_EQ(field->capInsets()->left, std::trunc(field->size().width / 2));
  EXPECT_EQ(field->capInsets()->top, 0);
  EXPECT_EQ(field->capInsets()->bottom, 0);
}

}  // namespace
