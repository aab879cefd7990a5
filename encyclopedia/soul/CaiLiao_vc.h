#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/SearchBar.h"

namespace varsk {

// The material page of the soul-item and material screen: a search bar over the grid of every
// material in the local database, read once when the page is first shown. A tapped material
// opens its detail page.
class CaiLiao_vc : public BaseNavigationViewController,
                   public platform::SearchBarDelegate,
                   public platform::CollectionViewDataSource,
                   public platform::CollectionViewDelegate {
 public:
  static constexpr const char* kCellIdentifier = "CaiLiaoVCCell_ID";

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void createSearchBar();
  void createCollectionView();
  void getDataListFromDataBase();
  // Shows the records given, in their order, or with none every material; the grid goes back
  // to its top.
  void refreshCollectionViewWithAry(const std::optional<platform::Json>& records = std::nullopt);

  bool searchBarShouldBeginEditing(platform::SearchBar& searchBar) override;
  void searchBarCancelButtonClicked(platform::SearchBar& searchBar) override;
  bool searchBarShouldEndEditing(platform::SearchBar& searchBar) override;
  void searchBarSearchButtonClicked(platform::SearchBar& searchBar) override;
  void searchBarTextDidChange(platform::SearchBar& searchBar, const std::string& text) override;

  int numberOfItems(platform::CollectionView& view, int section) override;
  std::shared_ptr<platform::CollectionViewCell> cellForItem(
      platform::CollectionView& view, const platform::IndexPath& path) override;
  void didSelectItem(platform::CollectionView& view, const platform::IndexPath& path) override;

  const std::shared_ptr<platform::SearchBar>& searchBar() const { return searchBar_; }
  void setSearchBar(std::shared_ptr<platform::SearchBar> bar) { searchBar_ = std::move(bar); }
  const std::shared_ptr<platform::CollectionView>& collectionView() const {
    return collectionView_;
  }
  void setCollectionView(std::shared_ptr<platform::CollectionView> view) {
    collectionView_ = std::move(view);
  }
  const platform::Json& serverTempDataAry() const { return serverTempDataAry_; }
  void setServerTempDataAry(platform::Json records) { serverTempDataAry_ = std::move(records); }
  const platform::Json& serverDataAry() const { return serverDataAry_; }
  void setServerDataAry(platform::Json records) { serverDataAry_ = std::move(records); }

 private:
  void showMatches(const std::string& text);

  std::shared_ptr<platform::SearchBar> searchBar_;
  std::shared_ptr<platform::CollectionView> collectionView_;
  platform::Json serverTempDataAry_ = platform::Json::array();
  platform::Json serverDataAry_ = platform::Json::array();
};

}  // namespace varsk
