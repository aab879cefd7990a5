#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "encyclopedia/skin/SkinTableCell.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Image.h"
#include "platform/services/share/ShareRequest.h"
#include "platform/ui/Label.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

namespace varsk {

// The logged-in player's skins: the totals strip, a search by hero name and one row per hero
// with skins. Each opening refreshes the hero table ("herolist") and then the skin table
// ("skins") of the local database and lists what the database then holds. A tapped thumbnail
// opens that hero's card deck at that skin; the share button shares a picture of the list.
class MySkinVC : public BaseNavigationViewController,
                 public platform::TableViewDataSource,
                 public platform::TableViewDelegate,
                 public platform::SearchBarDelegate,
                 public SkinTableCell_delegate {
 public:
  static constexpr const char* kTitle = "我的皮肤";
  static constexpr const char* kShareImage = "nav_share.png";
  static constexpr double kRowHeight = 130;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void reqAllHero();
  void reqAllSkin();
  // Shows the rows given, or with none the rows the database holds (when it holds any).
  void updateUIForShowWithAry(const std::optional<platform::Json>& rows = std::nullopt);
  void createTableView();
  void createSearchBar();

  int numberOfRows(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath&) override {
    return kRowHeight;
  }
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath&) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

  void SkinTableCellDelegateMethodWithCell(SkinTableCell& cell, std::int32_t index) override;

  bool searchBarShouldBeginEditing(platform::SearchBar& searchBar) override;
  void searchBarCancelButtonClicked(platform::SearchBar& searchBar) override;
  bool searchBarShouldEndEditing(platform::SearchBar& searchBar) override;
  void searchBarSearchButtonClicked(platform::SearchBar& searchBar) override;
  void searchBarTextDidChange(platform::SearchBar& searchBar, const std::string& text) override;

  void rightBtnAction(platform::BarButtonItem& sender) override;
  // The page below its top 44 points, as shared.
  platform::ImagePtr captureSelfView();
  platform::ImagePtr getSubImage(const platform::Image& image, const platform::Rect& pixelRect);
  void shareActionMethodWithImg(const platform::ImagePtr& img);
  platform::ImagePtr snapshot(const platform::View& view);
  // The share sheet's outcome; nothing is done with it.
  void didFinishGetUMSocialDataInViewController(const platform::ShareResponse& response);

  const std::shared_ptr<platform::Label>& showLab() const { return showLab_; }
  const std::shared_ptr<platform::SearchBar>& searchBar() const { return searchBar_; }
  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  const platform::Json& allSkinAry() const { return allSkinAry_; }
  const platform::Json& dataAry() const { return dataAry_; }

 private:
  void skinsArrived(const platform::Json& content, bool ok);
  void showTotals();
  void showMatches(const std::string& text);

  std::shared_ptr<platform::Label> showLab_;
  std::shared_ptr<platform::SearchBar> searchBar_;
  std::shared_ptr<platform::TableView> tableView_;
  platform::Json allSkinAry_ = platform::Json::array();
  platform::Json dataAry_ = platform::Json::array();
};

}  // namespace varsk
