/*
 * Lists the player's skins grouped by hero under a totals strip and a search bar, and opens the
 * skin deck for a tapped skin. On load it asks the server for the hero list, then for the player's
 * skins whether or not the hero request worked. Answers are written to the local database, and the
 * table and totals are read back from it, so a failed request still shows what was stored before.
 * A search filters the full stored list by hero name without reading the database, and the share
 * button hands a picture of part of the page to the share sheet.
 */
#include "encyclopedia/skin/MySkinVC.h"

#include "app/database/FMDBTool.h"
#include "app/kit/Navigation.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/Tools.h"
#include "app/widgets/ListSearch.h"
#include "encyclopedia/skin/SkinDetailVC.h"
#include "encyclopedia/skin/SkinPagePicture.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/NavigationItem.h"

namespace varsk {

namespace {

using platform::Json;

constexpr const char* kBackImage = "back.png";
constexpr const char* kHeadPlaceholder = "default_hero@3x";
constexpr const char* kTotalsPrefix = "我的皮肤资产：";
const platform::Color kStripColor = platform::Color::rgb(205, 179, 112);
constexpr double kStripHeight = 30;
constexpr double kSearchHeight = 44;
// The shared picture leaves out the top 44 points: the strip and the search bar's upper part.
constexpr double kSharedTop = 44;

double screenWidth() { return platform::Device::screenWidth(); }
double screenHeight() { return platform::Device::screenHeight(); }

}  // namespace

void MySkinVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setEdgesForExtendedLayout(platform::kRectEdgeNone);
  // The view is made 64 points shorter than the screen; the table's height below subtracts the
  // same 64.
  view()->setFrame(platform::Rect(0, 0, screenWidth(), screenHeight() - 64));
  navigationItem()->setTitle(kTitle);
  setLeftBtnWithImgName(kBackImage);
  setRightBtnWithImgName(kShareImage);
  view()->setBackgroundColor(platform::Color::whiteColor());

  auto strip = platform::make<platform::View>(platform::Rect(0, 0, screenWidth(), kStripHeight));
  strip->setBackgroundColor(kStripColor);
  view()->addSubview(strip);
  showLab_ =
      platform::make<platform::Label>(platform::Rect(15, 0, screenWidth() - 15, kStripHeight));
  showLab_->setTextColor(platform::Color::black());
  showLab_->setFont(platform::Font::system(14));
  showLab_->setNumberOfLines(1);
  showLab_->setTextAlignment(platform::TextAlignment::Left);
  strip->addSubview(showLab_);

  createSearchBar();
  createTableView();
  reqAllHero();
}

void MySkinVC::viewWillAppear(bool animated) {
  BaseNavigationViewController::viewWillAppear(animated);
  // A keyboard left up by the search bar is dismissed when the page shows and when it leaves.
  searchBar_->resignFirstResponder();
}

void MySkinVC::viewWillDisappear(bool animated) {
  BaseNavigationViewController::viewWillDisappear(animated);
  searchBar_->resignFirstResponder();
}

void MySkinVC::createSearchBar() {
  searchBar_ = makeListSearchBar(sharedAs<MySkinVC>());
  // The bar is 320 points wide on every screen.
  searchBar_->setFrame(platform::Rect(0, kStripHeight, 320, kSearchHeight));
  view()->addSubview(searchBar_);
}

void MySkinVC::createTableView() {
  // The table takes what is left below the strip and the bar: on a 568-point screen, 568 − 64 − 44
  // − 30 = 430 points.
  tableView_ = platform::make<platform::TableView>(
      platform::Rect(0, kStripHeight + kSearchHeight, screenWidth(),
                     screenHeight() - 64 - kSearchHeight - kStripHeight),
      platform::TableViewStyle::Plain);
  tableView_->setBackgroundColor(platform::Color::clear());
  tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  tableView_->registerCell<SkinTableCell>(SkinTableCell::kReuseIdentifier);
  tableView_->setDelegate(sharedAs<MySkinVC>());
  tableView_->setDataSource(sharedAs<MySkinVC>());
  view()->addSubview(tableView_);
}

void MySkinVC::reqAllHero() {
  auto self = sharedAs<MySkinVC>();
  AFNetWorkTool::sharedClient().getHeroListSuccess(
      [self](const Json& content, bool ok) {
        // Only a non-empty array is stored; an empty or failed answer keeps the heroes already
        // there.
        if (ok && content.is_array() && !content.empty())
          FMDBTool::instance().insertDataToHeroWithAry(content);
        // Skins are asked for only after the hero answer, on success and failure alike, so the
        // heroes are stored first.
        self->reqAllSkin();
      },
      [self](const std::string&) { self->reqAllSkin(); }, true);
}

void MySkinVC::reqAllSkin() {
  auto self = sharedAs<MySkinVC>();
  AFNetWorkTool::sharedClient().skinOfHeroWithSuccess(
      [self](const Json& content, bool ok) { self->skinsArrived(content, ok); },
      [self](const std::string&) {
        // The stored skins stay, and so do their counts.
        self->updateUIForShowWithAry();
        self->showTotals();
      },
      true);
}

void MySkinVC::skinsArrived(const Json& content, bool ok) {
  if (ok) {
    // An answer without skins means this player has none: what another player left goes.
    const auto found = content.is_object() ? content.find("Skins") : content.end();
    const bool hasList = content.is_object() && found != content.end() && found->is_array();
    // An answer that is not an object, or that has no array under Skins, stores an empty list.
    FMDBTool::instance().insertDataToSkinWithAry(hasList ? *found : Json::array());
  }
  // When ok is false nothing is stored, but the table is still redrawn from the database.
  updateUIForShowWithAry();
  // Counted after the new skins are stored, so the strip agrees with the list.
  showTotals();
}

void MySkinVC::showTotals() {
  const Json counts = FMDBTool::instance().queryHaveSkinNum();
  const auto count = [&](std::size_t i) {
    // A missing or non-numeric entry counts as 0; for example, [12, 340] shows "我的皮肤资产：12/340".
    return counts.is_array() && counts.size() > i ? platform::jsonInteger(counts[i]).value_or(0)
                                                  : 0;
  };
  showLab_->setText(kTotalsPrefix + std::to_string(count(0)) + "/" + std::to_string(count(1)));
}

void MySkinVC::updateUIForShowWithAry(const std::optional<Json>& rows) {
  if (rows) {
    // Given rows replace only the shown list, and rows that are not an array give an empty table.
    // allSkinAry_, which searches read, stays as it is.
    dataAry_ = rows->is_array() ? *rows : Json::array();
  } else {
    Json stored = FMDBTool::instance().querySkinForType();
    // An empty or failed database read leaves both lists as they were, so the table keeps its
    // rows.
    if (stored.is_array() && !stored.empty()) {
      dataAry_ = stored;
      allSkinAry_ = std::move(stored);
    }
  }
  tableView_->reloadData();
}

int MySkinVC::numberOfRows(platform::TableView&, int) { return static_cast<int>(dataAry_.size()); }

std::shared_ptr<platform::TableViewCell> MySkinVC::cellForRow(platform::TableView& table,
                                                              const platform::IndexPath& path) {
  // The cast relies on the identifier that createTableView registered for SkinTableCell.
  auto cell = std::static_pointer_cast<SkinTableCell>(
      table.dequeueReusableCell(SkinTableCell::kReuseIdentifier, path));
  cell->setDelegate(sharedAs<MySkinVC>());
  const Json& row = dataAry_.at(static_cast<std::size_t>(path.row));
  // A row without a hero uses an empty object, and a row without skins uses an empty array.
  const Json hero = row.value("hero", Json::object());
  cell->heroHead()->setImageWithURL(platform::jsonText(hero, "himage"),
                                    platform::Image::named(kHeadPlaceholder));
  cell->heroName()->setText(platform::jsonText(hero, "hname"));
  cell->updateCellWithImageAry(row.value("skin", Json::array()));
  return cell;
}

void MySkinVC::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                               const platform::IndexPath&) {
  cell.setAccessoryType(platform::TableViewCellAccessoryType::None);
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  cell.setBackgroundColor(platform::Color::whiteColor());
  cell.setClipsToBounds(true);
}

void MySkinVC::didSelectRow(platform::TableView& table, const platform::IndexPath& path) {
  table.deselectRow(path, true);
}

void MySkinVC::SkinTableCellDelegateMethodWithCell(SkinTableCell& cell, std::int32_t index) {
  const auto path = tableView_->indexPathForCell(cell);
  // The tapped cell must still be in the table and its row inside the shown list; otherwise the
  // tap is ignored.
  if (!path || path->row < 0 || static_cast<std::size_t>(path->row) >= dataAry_.size()) return;
  auto deck = platform::make<SkinDetailVC>();
  deck->setDataDic(dataAry_[static_cast<std::size_t>(path->row)]);
  // The deck gets the whole hero row and the index of the tapped skin within it.
  deck->setNum_skin(index);
  pushPage(*this, deck);
}

bool MySkinVC::searchBarShouldBeginEditing(platform::SearchBar& searchBar) {
  showListSearchCancel(searchBar);
  return true;
}

void MySkinVC::searchBarCancelButtonClicked(platform::SearchBar& searchBar) {
  searchBar.setText("");
  searchBar.resignFirstResponder();
  hideListSearchCancel(searchBar);
}

bool MySkinVC::searchBarShouldEndEditing(platform::SearchBar& searchBar) {
  hideListSearchCancel(searchBar);
  // Leaving the search with nothing typed reads the rows from the database again.
  if (searchBar.text().empty()) updateUIForShowWithAry();
  return true;
}

void MySkinVC::searchBarSearchButtonClicked(platform::SearchBar& searchBar) {
  searchBar.resignFirstResponder();
  hideListSearchCancel(searchBar);
  showMatches(searchBar.text());
}

void MySkinVC::searchBarTextDidChange(platform::SearchBar&, const std::string& text) {
  // Each change of the text filters again, so the table follows the typing.
  showMatches(text);
}

void MySkinVC::showMatches(const std::string& text) {
  Json rows = Json::array();
  // Matching ignores case and diacritics and looks for the text anywhere in the hero name.
  for (const auto& row : allSkinAry_)
    if (platform::containsIgnoringCaseAndDiacritics(
            platform::jsonText(row.value("hero", Json::object()), "hname"), text))
      rows.push_back(row);
  updateUIForShowWithAry(rows);
}

void MySkinVC::rightBtnAction(platform::BarButtonItem&) {
  auto img = captureSelfView();
  if (img) shareActionMethodWithImg(img);
}

platform::ImagePtr MySkinVC::captureSelfView() {
  const double w = screenWidth(), h = screenHeight();
  // The rectangle uses doubled point sizes: it starts 88 down, which skips the top 44 points. On a
  // 320 by 568 screen it is 640 by 920 from y 88.
  return skinPagePicture(*view(),
                         platform::Rect(0, 2 * kSharedTop, 2 * w, 2 * (h - 64 - kSearchHeight)));
}

platform::ImagePtr MySkinVC::getSubImage(const platform::Image& image,
                                         const platform::Rect& pixelRect) {
  return skinSubImage(image, pixelRect);
}

void MySkinVC::shareActionMethodWithImg(const platform::ImagePtr& img) {
  // The share's outcome goes to a callback that does nothing with it.
  presentSkinShare(img, platform::weakCall(sharedAs<MySkinVC>(),
                                           &MySkinVC::didFinishGetUMSocialDataInViewController));
}

platform::ImagePtr MySkinVC::snapshot(const platform::View& view) { return skinSnapshot(view); }

void MySkinVC::didFinishGetUMSocialDataInViewController(const platform::ShareResponse&) {}

}  // namespace varsk
