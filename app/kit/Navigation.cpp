#include "app/kit/Navigation.h"

#include <string>
#include <vector>

#include "app/login/LoginVC.h"
#include "platform/ui/AlertView.h"

namespace varsk {

namespace {

constexpr const char* kPromptTitle = "提示";
constexpr const char* kPromptText = "请您先登录";

// Answers one prompt, and lives as long as its alert shows.
class LoginPrompt : public platform::AlertViewDelegate,
                    public std::enable_shared_from_this<LoginPrompt> {
 public:
  explicit LoginPrompt(std::weak_ptr<platform::ViewController> from) : from_(std::move(from)) {}

  void show(int tag) {
    self_ = shared_from_this();
    auto alert = std::make_shared<platform::AlertView>(kPromptTitle, kPromptText, self_, "取消",
                                                       std::vector<std::string>{"确定"});
    alert->setTag(tag);
    alert->show();
  }
  void alertViewClickedButton(platform::AlertView&, int index) override {
    auto from = from_.lock();
    if (index == 1 && from) pushLogin(*from);
  }
  void alertViewDidDismiss(platform::AlertView&, int) override { self_.reset(); }

 private:
  std::weak_ptr<platform::ViewController> from_;
  std::shared_ptr<LoginPrompt> self_;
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
  std::make_shared<LoginPrompt>(from.sharedAs<platform::ViewController>())->show(tag);
}

void pushLogin(platform::ViewController& from) { pushPage(from, platform::make<LoginVC>()); }

}  // namespace varsk
