/*
 * Shows the material list: a search bar above a grid of every material read from FMDBTool.
 * serverTempDataAry_ keeps the full list and serverDataAry_ the list on screen, and the grid's
 * data source and selection read only the latter. Each search filters the full list by "name" and
 * shows the result. An empty or non-array result path restores the full list. createCollectionView
 * must run before getDataListFromDataBase, because loading reloads collectionView_. Tapping a cell
 * pushes a CaiLiaoDetailVC that holds the tapped record.
 */
#include "encyclopedia/soul/CaiLiao_vc.h"

#include "app/database/FMDBTool.h"
#include "app/kit/Navigation.h"
#include "app/kit/Skin.h"
#include "app/widgets/ListSearch.h"
#include "encyclopedia/ItemGrid.h"
#include "encyclopedia/PropView_CollectionViewCell.h"
#include "encyclopedia/soul/CaiLiaoDetailVC.h"
#include "platform/foundation/Device.h"

namespace varsk {

namespace {
constexpr double kCellHeight = 70;
}  // namespace

void CaiLiao_vc::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setEdgesForExtendedLayout(platform::kRectEdgeNone);
  view()->setBackgroundColor(Skin::background());
  // The page is the screen height minus 64 tall, and the grid's height below is derived from that
  // value.
  view()->setFrame(
      platform::Rect(0, 0, platform::Device::screenWidth(), platform::Device::screenHeight() - 64));
  // The shown list is reset here before loading, so the grid never starts from stale records.
  serverDataAry_ = platform::Json::array();
  createSearchBar();
  createCollectionView();
  getDataListFromDataBase();
}

void CaiLiao_vc::viewWillAppear(bool animated) {
  BaseNavigationViewController::viewWillAppear(animated);
  // Dismisses the keyboard whenever the page appears or disappears, so it never stays up across
  // navigation.
  searchBar_->resignFirstResponder();
}

void CaiLiao_vc::viewWillDisappear(bool animated) {
  BaseNavigationViewController::viewWillDisappear(animated);
  searchBar_->resignFirstResponder();
}

void CaiLiao_vc::createSearchBar() {
  searchBar_ = makeListSearchBar(sharedAs<CaiLiao_vc>());
  view()->addSubview(searchBar_);
}

void CaiLiao_vc::createCollectionView() {
  // The grid starts 44 points down, under the search bar. Its height is the page height minus 44
  // (screenHeight - 64 - 44 = screenHeight - 108). The frame width is a fixed 320, while the cell
  // width scales with the screen at a quarter of its width.
  collectionView_ = makeItemGrid(
      platform::Rect(0, 44, 320, platform::Device::screenHeight() - 108),
      {static_cast<float>(platform::Device::screenWidth() * 0.25), kCellHeight}, kCellIdentifier);
  collectionView_->setDataSource(sharedAs<CaiLiao_vc>());
  collectionView_->setDelegate(sharedAs<CaiLiao_vc>());
  view()->addSubview(collectionView_);
}

void CaiLiao_vc::getDataListFromDataBase() {
  serverTempDataAry_ = FMDBTool::instance().queryAllCaiLiaoData();
  // The shown list starts as a copy, so later filtering never changes the full list.
  serverDataAry_ = serverTempDataAry_;
  collectionView_->reloadData();
}

void CaiLiao_vc::refreshCollectionViewWithAry(const std::optional<platform::Json>& records) {
  // With no argument, or with a non-array value, the full list comes back. The grid also scrolls
  // back to its top on every refresh.
  serverDataAry_ = records && records->is_array() ? *records : serverTempDataAry_;
  collectionView_->setContentOffset({0, 0}, true);
  collectionView_->reloadData();
}

int CaiLiao_vc::numberOfItems(platform::CollectionView&, int) {
  return static_cast<int>(serverDataAry_.size());
}

std::shared_ptr<platform::CollectionViewCell> CaiLiao_vc::cellForItem(
    platform::CollectionView& view, const platform::IndexPath& path) {
  auto cell = std::static_pointer_cast<PropView_CollectionViewCell>(
      view.dequeueReusableCell(kCellIdentifier, path));
  // at() throws if the grid asks for a row beyond the shown list, so the item count must keep
  // matching serverDataAry_.
  const platform::Json& record = serverDataAry_.at(static_cast<std::size_t>(path.row));
  cell->showItem(platform::jsonText(record, "icon"), platform::jsonText(record, "name"));
  return cell;
}

void CaiLiao_vc::didSelectItem(platform::CollectionView&, const platform::IndexPath& path) {
  // Ignores out-of-range taps, which can happen if the list changed under the grid.
  if (path.row < 0 || static_cast<std::size_t>(path.row) >= serverDataAry_.size()) return;
  auto detail = platform::make<CaiLiaoDetailVC>();
  detail->setTmpDic(serverDataAry_[static_cast<std::size_t>(path.row)]);
  pushPage(*this, detail);
}

bool CaiLiao_vc::searchBarShouldBeginEditing(platform::SearchBar& searchBar) {
  showListSearchCancel(searchBar);
  return true;
}

void CaiLiao_vc::searchBarCancelButtonClicked(platform::SearchBar& searchBar) {
  searchBar.setText("");
  searchBar.resignFirstResponder();
  hideListSearchCancel(searchBar);
}

bool CaiLiao_vc::searchBarShouldEndEditing(platform::SearchBar& searchBar) {
  hideListSearchCancel(searchBar);
  // Leaving the bar with no text restores every material. Leaving it with text keeps the current
  // matches.
  if (searchBar.text().empty()) refreshCollectionViewWithAry();
  return true;
}

void CaiLiao_vc::searchBarSearchButtonClicked(platform::SearchBar& searchBar) {
  searchBar.resignFirstResponder();
  hideListSearchCancel(searchBar);
  showMatches(searchBar.text());
}

void CaiLiao_vc::searchBarTextDidChange(platform::SearchBar&, const std::string& text) {
  // Filters live on every keystroke, not only on the search button.
  showMatches(text);
}

void CaiLiao_vc::showMatches(const std::string& text) {
  // Every query runs against the full list, not the currently shown matches, so editing a query
  // never depends on the previous one.
  refreshCollectionViewWithAry(listRecordsMatching(serverTempDataAry_, "name", text));
}

}  // namespace varsk
