/*
 * Runs the item list page: a search bar above a PropView grid built from one server fetch. The
 * full list is kept in serverDataAry_. Every search filters it afresh by "iName" through
 * listRecordsMatching and hands the result to the grid, and ending a search with no text lets the
 * grid restore its own filtered view. Taps in the grid come back as propViewCollectionCell, which
 * opens PropDetailVC for the record's "itemId".
 */
#include "encyclopedia/prop/HomeVC_prop.h"

#include "app/kit/Analytics.h"
#include "app/kit/Navigation.h"
#include "app/kit/Skin.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/widgets/ListSearch.h"
#include "encyclopedia/prop/PropDetailVC.h"
#include "platform/foundation/Device.h"
#include "platform/ui/NavigationItem.h"

namespace varsk {

namespace {

using platform::Json;

constexpr const char* kBackImage = "back.png";
constexpr double kSearchHeight = 44;
constexpr const char* kListEvent = "event_PropList";
constexpr const char* kListLabel = "道具列表";
constexpr const char* kListSuccessEvent = "event_PropListSuccess";
constexpr const char* kListSuccessLabel = "道具列表成功";
constexpr const char* kRequestFailedText = "请求失败，请稍后重试!";

}  // namespace

const std::vector<std::string>& HomeVC_prop::typeTexts() {
  // Built once on first call and shared by every page; the grid receives these as its type choices
  // and shopTexts as its shop choices.
  static const std::vector<std::string> texts = {"全部", "法术", "物理", "生存",
                                                 "补给", "移动", "防御", "其他"};
  return texts;
}

const std::vector<std::string>& HomeVC_prop::shopTexts() {
  static const std::vector<std::string> texts = {"全部", "玉石", "百宝", "武器", "防具",
                                                 "饰品", "神兵", "神秘", "客栈", "利器"};
  return texts;
}

void HomeVC_prop::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setEdgesForExtendedLayout(platform::kRectEdgeNone);
  // With edges not extended, the view spans the screen height less 64 points, and the grid's
  // height is later taken from this frame.
  view()->setFrame(
      platform::Rect(0, 0, platform::Device::screenWidth(), platform::Device::screenHeight() - 64));
  navigationItem()->setTitle(kTitle);
  setLeftBtnWithImgName(kBackImage);
  createSearchBar();
  getToolListFromServer();
}

void HomeVC_prop::viewWillAppear(bool animated) {
  BaseNavigationViewController::viewWillAppear(animated);
  // The keyboard is dismissed whenever the page shows and again when it leaves.
  searchBar_->resignFirstResponder();
}

void HomeVC_prop::viewWillDisappear(bool animated) {
  BaseNavigationViewController::viewWillDisappear(animated);
  searchBar_->resignFirstResponder();
}

void HomeVC_prop::createSearchBar() {
  searchBar_ = makeListSearchBar(sharedAs<HomeVC_prop>());
  view()->addSubview(searchBar_);
}

void HomeVC_prop::getToolListFromServer() {
  trackEvent(kListEvent, kListLabel);
  auto self = sharedAs<HomeVC_prop>();
  AFNetWorkTool::sharedClient().getToolsListSuccess(
      [self](const Json& content, bool ok) { self->listArrived(content, ok); },
      [self](const std::string&) { ToolForCoding::showHUD(kRequestFailedText, *self->view()); },
      true);
}

void HomeVC_prop::listArrived(const Json& content, bool ok) {
  if (!ok) {
    ToolForCoding::showHUD(kFailedText, *view());
    return;
  }
  trackEvent(kListSuccessEvent, kListSuccessLabel);
  // Content that is not a list shows as an empty grid; entries that are no records are left
  // out, so every cell and tap has a record to read.
  Json records = Json::array();
  if (content.is_array())
    for (const auto& record : content)
      if (record.is_object()) records.push_back(record);
  // Searches always start from this full list, never from a previous result.
  serverDataAry_ = records;
  createCollectionViewWithAry(records, shopTexts(), typeTexts());
}

void HomeVC_prop::createCollectionViewWithAry(const Json& records,
                                              const std::vector<std::string>& shopAry,
                                              const std::vector<std::string>& typeAry) {
  // The grid fills what is below the 44-point search bar, at a fixed width of 320 points.
  const float height = static_cast<float>(view()->frame().height() - kSearchHeight);
  propView_ = platform::make<PropView>(platform::Rect(0, kSearchHeight, 320, height), records,
                                       shopAry, typeAry);
  propView_->setDelegate(sharedAs<HomeVC_prop>());
  view()->addSubview(propView_);
}

void HomeVC_prop::propViewCollectionCell(const Json& record) {
  auto detail = platform::make<PropDetailVC>();
  // A record without "itemId" opens the detail for id 0.
  detail->setItemId(static_cast<std::int32_t>(platform::jsonInteger(record, "itemId").value_or(0)));
  pushPage(*this, detail);
}

// Scroll offsets reported by the grid are ignored.
void HomeVC_prop::scrollViewyChange(float) {}

// Editing is always allowed, and the cancel button is shown as it starts.
bool HomeVC_prop::searchBarShouldBeginEditing(platform::SearchBar& searchBar) {
  showListSearchCancel(searchBar);
  return true;
}

void HomeVC_prop::searchBarCancelButtonClicked(platform::SearchBar& searchBar) {
  searchBar.setText("");
  searchBar.resignFirstResponder();
  hideListSearchCancel(searchBar);
}

bool HomeVC_prop::searchBarShouldEndEditing(platform::SearchBar& searchBar) {
  hideListSearchCancel(searchBar);
  // Leaving the search with nothing typed brings the filtered grid back.
  if (searchBar.text().empty() && propView_) propView_->refreshCollectionViewWithAry();
  return true;
}

void HomeVC_prop::searchBarSearchButtonClicked(platform::SearchBar& searchBar) {
  searchBar.resignFirstResponder();
  hideListSearchCancel(searchBar);
  // The Search button filters by the current text after the keyboard is dismissed.
  showMatches(searchBar.text());
}

void HomeVC_prop::searchBarTextDidChange(platform::SearchBar&, const std::string& text) {
  showMatches(text);
}

void HomeVC_prop::showMatches(const std::string& text) {
  // Before the list has arrived there is no grid, so typing changes nothing.
  if (propView_)
    propView_->refreshCollectionViewWithAry(listRecordsMatching(serverDataAry_, "iName", text));
}

}  // namespace varsk
