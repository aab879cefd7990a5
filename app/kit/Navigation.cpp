#include "app/kit/Navigation.h"

#include <string>
#include <vector>

#include "app/kit/ShellEntries.h"
#include "platform/ui/AlertView.h"

namespace varsk {

namespace {

constexpr const char* kPromptTitle = "提示";
constexpr const char* kPromptText = "请您先登录";

// The prompt is its own alert's delegate: the window keeps the alert while it shows, so the
// prompt goes with it however the alert ends, even when it is never answered.
class LoginPrompt : public platform::AlertView, public platform::AlertViewDelegate {
 public:
  explicit LoginPrompt(std::weak_ptr<platform::ViewController> from)
      : AlertView(kPromptTitle, kPromptText, {}, "取消", std::vector<std::string>{"确定"}),
        from_(std::move(from)) {}

  void present(int tag) {
    setDelegate(std::static_pointer_cast<LoginPrompt>(shared_from_this()));
    setTag(tag);
    AlertView::show();
  }
  void alertViewClickedButton(platform::AlertView&, int index) override {
    auto from = from_.lock();
    if (index == 1 && from) pushLogin(*from);
  }

 private:
  std::weak_ptr<platform::ViewController> from_;
};

}  // namespace

void pushPage(platform::ViewController& from, std::shared_ptr<platform::ViewController> page,
              bool animated) {
  auto* navigation = from.navigationController();
  if (!navigation || !page) return;
  page->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(std::move(page), animated);
}

void promptLogin(platform::ViewController& from, int tag) {
  std::make_shared<LoginPrompt>(from.sharedAs<platform::ViewController>())->present(tag);
}

void pushLogin(platform::ViewController& from) { pushPage(from, shell::makeLoginScreen()); }

}  // namespace varsk
