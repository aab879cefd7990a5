#include "im/chat/ChatMsgCell.h"

#include <cmath>
#include <utility>

#include "app/toolbox/ToolForCoding.h"
#include "platform/ui/LayoutConstraint.h"

namespace varsk {

namespace {

constexpr const char* kToImage = "chatto_bg_normal.png";
constexpr const char* kFromImage = "chatfrom_bg_normal.png";

std::shared_ptr<platform::ImageView> headImageView(const platform::Rect& frame) {
  auto view = platform::make<platform::ImageView>(frame);
  view->setBackgroundColor(platform::Color::lightGray());
  view->setClipsToBounds(true);
  view->setHidden(true);
  return view;
}

}  // namespace

ChatMsgCell::ChatMsgCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier)) {
  addSubviews();
}

void ChatMsgCell::addSubviews() {
  setBackgroundColor(platform::Color::clear());
  contentView()->setBackgroundColor(platform::Color::clear());

  lab_top_ = platform::make<platform::Label>();
  ToolForCoding::initWihtLabel(*lab_top_, platform::Color::whiteColor(), 12, 1,
                               platform::TextAlignment::Center);
  lab_top_->setBackgroundColor(platform::Color::lightGray());
  lab_top_->layer().setCornerRadius(5);
  lab_top_->setClipsToBounds(true);
  addSubview(lab_top_);
  lab_top_->makeConstraints([](platform::ConstraintMaker& make) {
    make.top().equalToSuperview().offset(2);
    make.centerX().equalToSuperview();
    make.size().equalTo(platform::Size{80, 16});
  });

  lab_bottom_ = platform::make<platform::Label>();
  ToolForCoding::initWihtLabel(*lab_bottom_, platform::Color::whiteColor(), 10, 1,
                               platform::TextAlignment::Center);
  lab_bottom_->setBackgroundColor(platform::Color::lightGray());
  lab_bottom_->layer().setCornerRadius(5);
  lab_bottom_->setClipsToBounds(true);
  addSubview(lab_bottom_);
  lab_bottom_->makeConstraints([](platform::ConstraintMaker& make) {
    make.bottom().equalToSuperview();
    make.centerX().equalToSuperview().offset(75);
    make.size().equalTo(platform::Size{50, 15});
  });

  imageView_left_ = headImageView({5, 25, 40, 40});
  addSubview(imageView_left_);
  imageView_right_ = headImageView({270, 25, 40, 40});
  addSubview(imageView_right_);

  imageView_chat_ = platform::make<platform::ImageView>();
  imageView_chat_->setBackgroundColor(platform::Color::clear());
  imageView_chat_->setClipsToBounds(true);
  addSubview(imageView_chat_);
  imageView_chat_->makeConstraints([](platform::ConstraintMaker& make) {
    make.top().equalToSuperview().offset(25);
    make.bottom().equalToSuperview().offset(-15);
    make.centerX().equalToSuperview();
    make.width().equalTo(kBubbleWidth);
  });

  textView_chat_ = platform::make<platform::TextView>();
  ToolForCoding::initWithTextView(*textView_chat_, kFontSize, platform::Color::black());
  textView_chat_->setUserInteractionEnabled(false);
  textView_chat_->setBackgroundColor(platform::Color::clear());
  textView_chat_->setScrollEnabled(false);
  textView_chat_->setShowsVerticalScrollIndicator(false);
  textView_chat_->setShowsHorizontalScrollIndicator(false);
  textView_chat_->setClipsToBounds(true);
  textView_chat_->setTextAlignment(platform::TextAlignment::Left);
  imageView_chat_->addSubview(textView_chat_);
  textView_chat_->makeConstraints([](platform::ConstraintMaker& make) {
    make.edges().equalToSuperview().insets({0, 6, 0, 6});
  });
}

std::string ChatMsgCell::statusText(int status) {
  switch (status) {
    case 0:
      return "发送中...";
    case 2:
      return "发送失败";
    case 3:
      return "离线消息";
    default:
      return "";
  }
}

void ChatMsgCell::refreshCellWithString(const std::string& text, int type, int status) {
  // Not in the constructor: the cell is not shared yet there.
  if (!textView_chat_->textViewDelegate())
    textView_chat_->setDelegate(
        std::shared_ptr<platform::TextViewDelegate>(sharedAs<ChatMsgCell>()));
  textView_chat_->setText(text);
  const bool mine = type == kSentByMe;
  imageView_right_->setHidden(!mine);
  imageView_left_->setHidden(mine);
  const std::string state = mine ? statusText(status) : std::string();
  lab_bottom_->setHidden(state.empty());
  lab_bottom_->setText(state);
  // Stretched from caps of half its width across and 0.6 of its width (not height) down.
  const auto bubble = platform::Image::named(mine ? kToImage : kFromImage);
  const double width = bubble->size().width;
  imageView_chat_->setImage(
      bubble->stretchableImage(std::trunc(width * 0.5), std::trunc(width * 0.6)));
}

bool ChatMsgCell::textViewShouldBeginEditing(platform::TextView& textView) {
  return textView.isFirstResponder();
}

}  // namespace varsk
