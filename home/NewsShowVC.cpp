/*
 * Shows a web page full screen under its own 64-point bar, which holds a back button, the title
 * and a reload button. viewDidLoad builds the bar first and then hands the area below it to page_
 * (a NewsWebPage), passing this screen along. The reload button and the web view's load callbacks
 * all go to page_, which is given the root view to work in. What back does depends on isAds_: it
 * either dismisses this screen or presents tabBarVC_ over it.
 */
#include "home/NewsShowVC.h"

#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TabBarController.h"

namespace varsk {

namespace {

constexpr double kBarHeight = 64;

// Copies the first n characters and lowercases only A to Z, so the scheme check ignores case. If
// the text is shorter than n, the whole text is copied.
std::string lowerPrefix(std::string_view url, std::size_t n) {
  std::string out(url.substr(0, n));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

bool NewsShowVC::isWebAddress(std::string_view url) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")})
    if (url.size() > scheme.size() && lowerPrefix(url, scheme.size()) == scheme) return true;
  return false;
}

void NewsShowVC::viewDidLoad() {
  // The bar and its buttons go in before the page, which is then placed at y = kBarHeight.
  createBar();
  addSubViews();
}

void NewsShowVC::createBar() {
  using platform::make;
  const auto& root = view();
  double width = platform::Device::screenWidth();

  auto bar = make<platform::View>();
  bar->setBackgroundColor(platform::Color::rgb(53, 58, 64));
  root->addSubview(bar);
  // The bar runs the full screen width from the top-left corner and does not depend on the safe
  // area.
  bar->makeConstraints([&](platform::ConstraintMaker& m) {
    m.left().equalToSuperview();
    m.top().equalToSuperview();
    m.width().equalTo(width);
    m.height().equalTo(kBarHeight);
  });

  auto title = make<platform::Label>();
  ToolForCoding::initWihtLabel(*title, platform::Color::whiteColor(), 17, 1,
                               platform::TextAlignment::Center);
  // A long title is cut at its end, never shrunk.
  title->setMinimumScaleFactor(1);
  title->setAdjustsFontSizeToFitWidth(false);
  title->setFont(platform::Font::boldSystem(17));
  title->setText(titleStr_);
  bar->addSubview(title);
  title->makeConstraints([&](platform::ConstraintMaker& m) {
    m.centerX().equalTo(bar);
    // The title's centre sits 10 points below the bar's middle, at 32 + 10 = 42. Its 44-point
    // height therefore spans y 20 to 64, the lower part of the bar.
    m.centerY().equalTo(bar).offset(10);
    m.size().equalTo(platform::Size{220, 44});
  });

  const auto screen = sharedAs<NewsShowVC>();
  auto back = make<platform::Button>();
  back->setBackgroundColor(platform::Color::clear());
  back->setTintColor(platform::Color::whiteColor());
  back->setImage(platform::Image::named("back2.png"), platform::kControlStateNormal);
  // Back and reload are added to the root view, not to the bar, but are constrained to the bar.
  // The bar must already be in the root view before these constraints are made.
  back->addTarget(platform::kControlEventTouchUpInside,
                  platform::weakCall(screen, &NewsShowVC::leftBtnAction));
  root->addSubview(back);
  back->makeConstraints([&](platform::ConstraintMaker& m) {
    m.size().equalTo(platform::Size{30, 30});
    m.centerY().equalTo(bar).offset(10);
    m.left().equalTo(bar).offset(10);
  });

  auto reload = make<platform::Button>();
  reload->setBackgroundColor(platform::Color::clear());
  reload->setImage(platform::Image::named("navRefresh.png"), platform::kControlStateNormal);
  reload->addTarget(platform::kControlEventTouchUpInside,
                    platform::weakCall(screen, &NewsShowVC::rightBtnAction));
  root->addSubview(reload);
  reload->makeConstraints([&](platform::ConstraintMaker& m) {
    m.size().equalTo(platform::Size{30, 30});
    m.centerY().equalTo(bar).offset(10);
    m.right().equalTo(bar).offset(-10);
  });
}

void NewsShowVC::addSubViews() {
  double width = platform::Device::screenWidth();
  double height = platform::Device::screenHeight();
  // The page fills the screen below the bar. On a 667-point-high screen it starts at y 64 and is
  // 603 high.
  page_.addTo(*view(), platform::Rect(0, kBarHeight, width, height - kBarHeight), urlStr_,
              sharedAs<NewsShowVC>());
}

void NewsShowVC::leftBtnAction() {
  // When the page was not opened as an advert, back only closes this screen.
  if (!isAds_) {
    dismissViewController(true);
    return;
  }
  // For an advert with no tab shell set, back does nothing.
  if (!tabBarVC_) return;
  tabBarVC_->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
  presentViewController(tabBarVC_, true);
}

void NewsShowVC::rightBtnAction() { page_.reload(*view()); }

void NewsShowVC::webViewDidStartLoad(platform::WebView&) { page_.loadStarted(*view()); }

// A failed load ends through the same call as a finished one, so page_ leaves its loading state
// either way.
void NewsShowVC::webViewDidFinishLoad(platform::WebView&) { page_.loadEnded(); }

void NewsShowVC::webViewDidFailLoad(platform::WebView&, const std::string&) { page_.loadEnded(); }

}  // namespace varsk
