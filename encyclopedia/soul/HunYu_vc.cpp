/*
 * Runs the soul-item page. On load it reads all soul items, types and qualities from the local
 * database and builds the search bar with the grid under it. From then on it filters the grid by
 * name as text changes. A tapped grid item opens its detail page.
 */
#include "encyclopedia/soul/HunYu_vc.h"

#include "app/database/FMDBTool.h"
#include "app/kit/Navigation.h"
#include "app/kit/Skin.h"
#include "app/widgets/ListSearch.h"
#include "encyclopedia/soul/HunQiDetailVC.h"
#include "platform/foundation/Device.h"

namespace varsk {

void HunYu_vc::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setEdgesForExtendedLayout(platform::kRectEdgeNone);
  view()->setBackgroundColor(Skin::background());
  // The page takes the same size as the container its parent screen makes: the screen less 64
  // points.
  view()->setFrame(
      platform::Rect(0, 0, platform::Device::screenWidth(), platform::Device::screenHeight() - 64));
  serverDataAry_ = platform::Json::array();
  createSearchBar();
  getHunQiData();
}

void HunYu_vc::viewWillAppear(bool animated) {
  BaseNavigationViewController::viewWillAppear(animated);
  // The keyboard is dismissed whenever the page appears or leaves.
  searchBar_->resignFirstResponder();
}

void HunYu_vc::viewWillDisappear(bool animated) {
  BaseNavigationViewController::viewWillDisappear(animated);
  searchBar_->resignFirstResponder();
}

void HunYu_vc::getHunQiData() {
  auto& database = FMDBTool::instance();
  serverTempDataAry_ = database.queryAllHunQiData();
  // The search reads serverDataAry_, while serverTempDataAry_ is what the grid was built with.
  serverDataAry_ = serverTempDataAry_;
  createCollectionViewWithAry(serverTempDataAry_, database.queryAllTypes(),
                              database.queryAllQuals());
}

void HunYu_vc::createCollectionViewWithAry(const platform::Json& records,
                                           const std::vector<std::string>& typeAry,
                                           const std::vector<std::string>& qualAry) {
  // The grid starts below the 44-point search bar and is 320 points wide. Its height is the page's
  // less 44.
  hunQiView_ =
      platform::make<HunQiView>(platform::Rect(0, 44, 320, platform::Device::screenHeight() - 108),
                                records, typeAry, qualAry);
  hunQiView_->setDelegate(sharedAs<HunYu_vc>());
  view()->addSubview(hunQiView_);
}

void HunYu_vc::createSearchBar() {
  searchBar_ = makeListSearchBar(sharedAs<HunYu_vc>());
  view()->addSubview(searchBar_);
}

void HunYu_vc::hunQiViewCollectionCell(const platform::Json& record) {
  auto detail = platform::make<HunQiDetailVC>();
  // The detail page gets the whole record before it is pushed.
  detail->setTmpDic(record);
  pushPage(*this, detail);
}

bool HunYu_vc::searchBarShouldBeginEditing(platform::SearchBar& searchBar) {
  showListSearchCancel(searchBar);
  return true;
}

void HunYu_vc::searchBarCancelButtonClicked(platform::SearchBar& searchBar) {
  // The text is cleared before resigning, so an end-of-editing check that follows finds it empty.
  searchBar.setText("");
  searchBar.resignFirstResponder();
  hideListSearchCancel(searchBar);
}

bool HunYu_vc::searchBarShouldEndEditing(platform::SearchBar& searchBar) {
  hideListSearchCancel(searchBar);
  // Leaving the search with nothing typed brings the filtered list back.
  if (searchBar.text().empty() && hunQiView_) hunQiView_->refreshCollectionViewWithAry();
  return true;
}

void HunYu_vc::searchBarSearchButtonClicked(platform::SearchBar& searchBar) {
  searchBar.resignFirstResponder();
  hideListSearchCancel(searchBar);
  showMatches(searchBar.text());
}

// Every change of text filters again, with no wait for the search button.
void HunYu_vc::searchBarTextDidChange(platform::SearchBar&, const std::string& text) {
  showMatches(text);
}

void HunYu_vc::showMatches(const std::string& text) {
  // Matches are looked for in each record's name. Before the grid exists nothing happens.
  if (hunQiView_)
    hunQiView_->refreshCollectionViewWithAry(listRecordsMatching(serverDataAry_, "name", text));
}

}  // namespace varsk
