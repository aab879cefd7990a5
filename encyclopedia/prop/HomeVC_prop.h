#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "encyclopedia/prop/PropView.h"
#include "platform/foundation/Json.h"
#include "platform/ui/SearchBar.h"

namespace varsk {

// The encyclopedia's item page: a search bar over the grid of every item of the game, fetched
// once with "itemlist" and filtered by type and shop on the phone. A tapped item opens its
// detail page.
class HomeVC_prop : public BaseNavigationViewController,
                    public PropViewDelegate,
                    public platform::SearchBarDelegate {
 public:
  static constexpr const char* kTitle = "物品";
  static constexpr const char* kFailedText = "获取道具列表失败";
  static const std::vector<std::string>& typeTexts();
  static const std::vector<std::string>& shopTexts();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void getToolListFromServer();
  void createCollectionViewWithAry(const platform::Json& records,
                                   const std::vector<std::string>& shopAry,
                                   const std::vector<std::string>& typeAry);
  void createSearchBar();

  void propViewCollectionCell(const platform::Json& record) override;
  void scrollViewyChange(float offsetY) override;

  bool searchBarShouldBeginEditing(platform::SearchBar& searchBar) override;
  void searchBarCancelButtonClicked(platform::SearchBar& searchBar) override;
  bool searchBarShouldEndEditing(platform::SearchBar& searchBar) override;
  void searchBarSearchButtonClicked(platform::SearchBar& searchBar) override;
  void searchBarTextDidChange(platform::SearchBar& searchBar, const std::string& text) override;

  const std::shared_ptr<platform::SearchBar>& searchBar() const { return searchBar_; }
  const std::shared_ptr<PropView>& propView() const { return propView_; }
  const platform::Json& serverDataAry() const { return serverDataAry_; }

 private:
  void listArrived(const platform::Json& content, bool ok);
  // The search result for the text, handed to the grid.
  void showMatches(const std::string& text);

  std::shared_ptr<platform::SearchBar> searchBar_;
  std::shared_ptr<PropView> propView_;
  platform::Json serverDataAry_ = platform::Json::array();
};

}  // namespace varsk
