/*
 * Builds one hero's card deck from the row given through setDataDic. viewDidLoad reads the row's
 * "skin" array into skinAry_, passes the skin names, encoded picture URLs and records to a
 * CardsView, and makes the controller that deck's data source and delegate. The deck then calls
 * numberOfCards and cardView to build its cards, and calls updateCard while it scrolls to tilt and
 * fade the current card's neighbours. viewDidLoad reads the row and setNum_skin only once, so both
 * setters must be called before the view loads.
 */
#include "encyclopedia/skin/SkinDetailVC.h"

#include <string>
#include <vector>

#include "app/toolbox/ToolForCoding.h"
#include "app/toolbox/Tools.h"
#include "encyclopedia/skin/SkinPagePicture.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace varsk {

namespace {

using platform::Json;

constexpr const char* kBackImage = "back.png";
const platform::Color kBackground = platform::Color::rgb(238, 239, 240);
constexpr double kTurnAngle = 3.14159265358979323846 / 3.5;
constexpr double kPerspective = 0.002;

// A skin counts as owned when its "disabletime" is at least 1; a missing value reads as 0, which
// means not owned.
bool owned(const Json& skin) { return platform::jsonInteger(skin, "disabletime").value_or(0) >= 1; }

}  // namespace

// Starts from identity, sets m34 to the perspective and then turns pi / 3.5 about the y axis,
// roughly 51 degrees; the negated value mirrors the depth for the card before the current one.
platform::Transform3D SkinDetailVC::turnedTransform(double perspective) {
  platform::Transform3D t = platform::Transform3D::identity().scaled(1, 1, 1);
  t.m34 = perspective;
  return t.rotated(kTurnAngle, 0, 1, 0);
}

void SkinDetailVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setEdgesForExtendedLayout(platform::kRectEdgeNone);
  const double w = platform::Device::screenWidth(), h = platform::Device::screenHeight();
  view()->setFrame(platform::Rect(0, 0, w, h - 64));
  // A row that is not an object, or that has no "skin" array, gives an empty deck and does not
  // fail.
  const Json row = dataDic_.is_object() ? dataDic_ : Json::object();
  const auto skins = row.find("skin");
  skinAry_ = skins != row.end() && skins->is_array() ? *skins : Json::array();
  navigationItem()->setTitle(platform::jsonText(row.value("hero", Json::object()), "hname"));
  setLeftBtnWithImgName(kBackImage);
  setRightBtnWithImgName(kShareImage);
  view()->setBackgroundColor(kBackground);

  std::vector<std::string> names, urls;
  for (const auto& skin : skinAry_) {
    names.push_back(platform::jsonText(skin, "sname"));
    urls.push_back(Tools::UTF8EncodedString(platform::jsonText(skin, "simg")));
  }
  cardScrollView_ = platform::make<CardsView>(platform::Rect(0, 0, w, h - 64));
  cardScrollView_->setSkinNameAry(std::move(names));
  cardScrollView_->setSkinImgAry(std::move(urls));
  cardScrollView_->setDataAry(skinAry_);
  cardScrollView_->setCardDataSource(sharedAs<SkinDetailVC>());
  cardScrollView_->setCardDelegate(sharedAs<SkinDetailVC>());
  view()->addSubview(cardScrollView_);
  cardScrollView_->loadAllCards();
  // The deck starts at index 0, so it scrolls only when a later skin was tapped.
  if (num_skin_ != 0) cardScrollView_->scrollToIndex(num_skin_, true);
}

void SkinDetailVC::leftBtnAction(platform::BarButtonItem&) {
  if (auto* navigation = navigationController()) navigation->popViewController(false);
}

std::int32_t SkinDetailVC::numberOfCards() { return static_cast<std::int32_t>(skinAry_.size()); }

std::shared_ptr<platform::View> SkinDetailVC::cardView(std::shared_ptr<platform::View>,
                                                       std::int32_t index) {
  const platform::Size size = cardScrollView_->cardSize();
  auto card = platform::make<platform::View>(platform::Rect(0, 0, size.width, size.height));
  card->layer().setBackgroundColor(platform::Color::clear());
  card->setClipsToBounds(true);
  // An index outside skinAry_ still gets a blank, clipped card of the deck's card size.
  if (index < 0 || static_cast<std::size_t>(index) >= skinAry_.size()) return card;
  const Json& skin = skinAry_[static_cast<std::size_t>(index)];

  // The picture is inset 9 points at the sides and 14 at top and bottom, so the frame drawn as the
  // layer's contents shows around it.
  auto picture =
      platform::make<platform::ImageView>(platform::Rect(9, 14, size.width - 18, size.height - 28));
  picture->setClipsToBounds(true);
  picture->setBackgroundColor(platform::Color::whiteColor());
  picture->setContentMode(platform::ContentMode::ScaleAspectFill);
  picture->setImageWithURL(Tools::UTF8EncodedString(platform::jsonText(skin, "simg")),
                           platform::Image::named(kPlaceholder));
  card->addSubview(picture);

  const auto frame = platform::Image::named(kCardFrame);
  // A skin that is not owned gets a grey copy of the frame and no badge; if the frame image is
  // missing, the layer gets no contents.
  if (!owned(skin)) {
    card->layer().setContents(frame ? ToolForCoding::getGrayImage(*frame) : nullptr);
  } else {
    auto badge = platform::make<platform::ImageView>(platform::Rect(20, 0, 37, 64));
    badge->setImage(platform::Image::named(kOwnedBadge));
    card->addSubview(badge);
    card->layer().setContents(frame);
  }
  return card;
}

void SkinDetailVC::updateCard(platform::View& card, float progress, std::int32_t direction) {
  // The card's tag less kCardTagBase is its index in the deck, which is compared with the current
  // card.
  const std::int32_t k = card.tag() - CardsView::kCardTagBase;
  const std::int32_t c = cardScrollView_->currentCard();
  // Neighbours fade as progress grows: 0 keeps them opaque, 1 gives 0.75 and 2 gives 0.5.
  const double faded = 1 - progress / 4;
  auto set = [&](const platform::Transform3D& transform, double opacity) {
    card.layer().setTransform(transform);
    card.layer().setOpacity(opacity);
  };
  // With direction 0 every other card gets the positive turn; otherwise only the cards just before
  // and after the current one change, and cards farther away keep their last transform and
  // opacity.
  if (k == c) {
    set(platform::Transform3D::identity(), 1);
  } else if (direction == 0) {
    set(turnedTransform(kPerspective), faded);
  } else if (k == c - 1) {
    set(turnedTransform(-kPerspective), faded);
  } else if (k == c + 1) {
    set(turnedTransform(kPerspective), faded);
  }
}

void SkinDetailVC::rightBtnAction(platform::BarButtonItem&) {
  auto img = captureSelfView();
  if (img) shareActionMethodWithImg(img);
}

platform::ImagePtr SkinDetailVC::captureSelfView() {
  const double w = platform::Device::screenWidth(), h = platform::Device::screenHeight();
  // The rectangle is in pixels of a drawing at scale 2, so it covers the whole drawing: on a 375
  // by 667 point screen it is 750 by 1206 pixels.
  return skinPagePicture(*view(), platform::Rect(0, 0, 2 * w, 2 * (h - 64)));
}

platform::ImagePtr SkinDetailVC::getSubImage(const platform::Image& image,
                                             const platform::Rect& pixelRect) {
  return skinSubImage(image, pixelRect);
}

void SkinDetailVC::shareActionMethodWithImg(const platform::ImagePtr& img) {
  presentSkinShare(img,
                   platform::weakCall(sharedAs<SkinDetailVC>(),
                                      &SkinDetailVC::didFinishGetUMSocialDataInViewController));
}

platform::ImagePtr SkinDetailVC::snapshot(const platform::View& view) { return skinSnapshot(view); }

void SkinDetailVC::didFinishGetUMSocialDataInViewController(const platform::ShareResponse&) {}

}  // namespace varsk
