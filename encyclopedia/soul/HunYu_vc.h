#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "encyclopedia/soul/HunQiView.h"
#include "platform/foundation/Json.h"
#include "platform/ui/SearchBar.h"

namespace varsk {

// The soul-item page of the soul-item and material screen: a search bar over the filtered
// grid of every soul item in the local database, read once when the page loads. A tapped item
// opens its detail page.
class HunYu_vc : public BaseNavigationViewController,
                 public HunQiViewDelegate,
                 public platform::SearchBarDelegate {
 public:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void getHunQiData();
  void createCollectionViewWithAry(const platform::Json& records,
                                   const std::vector<std::string>& typeAry,
                                   const std::vector<std::string>& qualAry);
  void createSearchBar();

  void hunQiViewCollectionCell(const platform::Json& record) override;

  bool searchBarShouldBeginEditing(platform::SearchBar& searchBar) override;
  void searchBarCancelButtonClicked(platform::SearchBar& searchBar) override;
  bool searchBarShouldEndEditing(platform::SearchBar& searchBar) override;
  void searchBarSearchButtonClicked(platform::SearchBar& searchBar) override;
  void searchBarTextDidChange(platform::SearchBar& searchBar, const std::string& text) override;

  const std::shared_ptr<platform::SearchBar>& searchBar() const { return searchBar_; }
  void setSearchBar(std::shared_ptr<platform::SearchBar> bar) { searchBar_ = std::move(bar); }
  const std::shared_ptr<HunQiView>& hunQiView() const { return hunQiView_; }
  void setHunQiView(std::shared_ptr<HunQiView> view) { hunQiView_ = std::move(view); }
  const platform::Json& serverTempDataAry() const { return serverTempDataAry_; }
  void setServerTempDataAry(platform::Json records) { serverTempDataAry_ = std::move(records); }
  const platform::Json& serverDataAry() const { return serverDataAry_; }
  void setServerDataAry(platform::Json records) { serverDataAry_ = std::move(records); }

 private:
  // The search result for the text, handed to the grid.
  void showMatches(const std::string& text);

  std::shared_ptr<platform::SearchBar> searchBar_;
  std::shared_ptr<HunQiView> hunQiView_;
  platform::Json serverTempDataAry_ = platform::Json::array();
  platform::Json serverDataAry_ = platform::Json::array();
};

}  // namespace varsk
