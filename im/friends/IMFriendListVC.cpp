/*
 * Shows the IM account's friends in collated sections with a side index and a search bar. Friends
 * come from the IM store into dataAry_, and collate groups them into ICU alphabetic-index sections
 * sorted by name. sectionIndexSet stores those sections with titles that carry an extra leading
 * search entry, so each table section sits one behind its index title. IM statuses arrive through
 * statusForIM and either refill the list or show and hide the wait view. Swipe-deletes go to the
 * IM client and taps open the chat page. viewDidLoad must run before any refill, because refills
 * reload tableView_.
 */
#include "im/friends/IMFriendListVC.h"

#include <algorithm>
#include <map>

#include <unicode/alphaindex.h>
#include <unicode/coll.h>
#include <unicode/unistr.h>

#include "app/kit/Navigation.h"
#include "app/kit/Skin.h"
#include "app/login/SessionRecords.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/widgets/ListSearch.h"
#include "im/IMDravTool.h"
#include "im/IMFMDBTool.h"
#include "im/chat/ChatMsgVC.h"
#include "im/friends/FriendListCell.h"
#include "im/friends/FriendSearchPage.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace varsk {

namespace {

constexpr const char* kBackImage = "back.png";
// Names that fall outside the letters.
constexpr const char* kOtherTitle = "#";
// The Chinese locale gives the index its A-to-Z labels and gives the collator its name order.
constexpr const char* kCollationLocale = "zh_CN";

// Converts ICU text to a UTF-8 std::string for the table's titles.
std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Friends in the sections of the Chinese index: A to Z by reading, then "#"; each section
// sorted by name.
struct Collated {
  std::vector<std::string> titles;
  std::vector<std::vector<Person>> sections;
};

Collated collate(const std::vector<Person>& people) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale(kCollationLocale);
  icu::AlphabeticIndex index(locale, status);
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
  // One status covers both the index and the collator. On any failure no titles or sections come
  // back, so the list shows only the search index entry and no rows.
  if (U_FAILURE(status)) return {};

  // Section of each of the index's buckets: its letter, or the trailing "#".
  std::vector<std::string> titles;
  // Maps each bucket, in iteration order, to a section. Underflow, overflow and inflow buckets get
  // npos first and are pointed at "#" once its position is known.
  std::vector<std::size_t> sectionOfBucket;
  index.resetBucketIterator(status);
  while (index.nextBucket(status)) {
    if (index.getBucketLabelType() == U_ALPHAINDEX_NORMAL) {
      sectionOfBucket.push_back(titles.size());
      titles.push_back(utf8(index.getBucketLabel()));
    } else {
      sectionOfBucket.push_back(std::string::npos);
    }
  }
  // "#" is always the last title, so every non-letter bucket and every unplaced name ends up
  // there.
  titles.push_back(kOtherTitle);
  for (auto& section : sectionOfBucket)
    if (section == std::string::npos) section = titles.size() - 1;

  std::vector<std::vector<Person>> sections(titles.size());
  for (const auto& person : people) {
    const auto name = icu::UnicodeString::fromUTF8(person.userName.value_or(""));
    // A name missing from the record is looked up as an empty string. Any bucket index outside the
    // bucket list, including a negative one, goes to "#".
    const std::int32_t bucket = index.getBucketIndex(name, status);
    const std::size_t section =
        bucket >= 0 && static_cast<std::size_t>(bucket) < sectionOfBucket.size()
            ? sectionOfBucket[static_cast<std::size_t>(bucket)]
            : titles.size() - 1;
    sections[section].push_back(person);
  }

  Collated out;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    // Empty sections are dropped, so titles and sections stay the same length and hold only
    // letters that have friends. Example: friends under B and "#" only give titles {B, #}.
    if (sections[i].empty()) continue;
    // The stable sort keeps the store's order for names the collator calls equal.
    std::stable_sort(sections[i].begin(), sections[i].end(), [&](const Person& a, const Person& b) {
      UErrorCode compareStatus = U_ZERO_ERROR;
      return collator->compare(icu::UnicodeString::fromUTF8(a.userName.value_or("")),
                               icu::UnicodeString::fromUTF8(b.userName.value_or("")),
                               compareStatus) == UCOL_LESS;
    });
    out.titles.push_back(titles[i]);
    out.sections.push_back(std::move(sections[i]));
  }
  return out;
}

}  // namespace

void IMFriendListVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  navigationItem()->setTitle(kTitle);
  setLeftBtnWithImgName(kBackImage);
  dataAry_.clear();
  // The account's session record; its "id" selects this account's friends in the store.
  accountDic_ = platform::UserDefaults::standard().dictionary(SessionRecords::kImSession);

  searchBar_ = makeFriendSearchBar(
      std::static_pointer_cast<platform::SearchBarDelegate>(sharedAs<IMFriendListVC>()),
      kPlaceholder);
  view()->addSubview(searchBar_);

  tableView_ = makeFriendTable(view()->bounds(), kRowHeight);
  tableView_->setSectionIndexColor(platform::Color::black());
  tableView_->setSectionIndexBackgroundColor(platform::Color::clear());
  tableView_->setDataSource(sharedAs<IMFriendListVC>());
  tableView_->setDelegate(sharedAs<IMFriendListVC>());
  view()->addSubview(tableView_);
  // Runs on the empty list so sectionTitleAry_ holds at least the search entry before the table
  // first asks for sections. If it were empty, the section count would be -1.
  sectionIndexSet();
}

void IMFriendListVC::viewWillAppear(bool animated) {
  BaseNavigationViewController::viewWillAppear(animated);
  searchBar_->resignFirstResponder();
  // Registers on every appearance, so this page receives IM statuses whenever it is shown again.
  // The list is then refilled without a key, whatever text the bar holds.
  IMDravTool::sharedInstance().setStatusIMDelegate(
      std::static_pointer_cast<IMStatusDelegate>(sharedAs<IMFriendListVC>()));
  getDataFromLoalWithKey(std::nullopt);
}

void IMFriendListVC::viewWillDisappear(bool animated) {
  BaseNavigationViewController::viewWillDisappear(animated);
  searchBar_->resignFirstResponder();
}

// Needs tableView_, so it only works after viewDidLoad. A key narrows the store query; nullopt
// returns every friend of the account.
void IMFriendListVC::getDataFromLoalWithKey(const std::optional<std::string>& key) {
  auto& store = IMFMDBTool::instance();
  const std::string myId = platform::jsonText(accountDic_, "id");
  dataAry_ =
      key ? store.queryFriendAllDataWithMyId(myId, *key) : store.queryFriendAllDataWithMyId(myId);
  sectionIndexSet();
  tableView_->reloadData();
}

void IMFriendListVC::sectionIndexSet() {
  Collated collated = collate(dataAry_);
  sectionIndexAry_ = std::move(collated.sections);
  // The search entry leads the titles and the collated letters follow, so title i + 1 belongs to
  // section i.
  sectionTitleAry_ = {kSearchIndexTitle};
  for (auto& title : collated.titles) sectionTitleAry_.push_back(std::move(title));
}

void IMFriendListVC::statusForIM(int code, const std::optional<Bytes>&,
                                 const std::optional<std::string>& otherStr) {
  switch (code) {
    // These statuses leave the friend list by returning to the navigation root.
    case imstatus::kLookupStarted:
    case imstatus::kLoggedInElsewhere:
      if (auto* navigation = navigationController()) navigation->popToRootViewController(true);
      break;
    case imstatus::kFriendListRequested:
    case imstatus::kFriendDeletionBuilt:
      // The wait view stays up until a stored, no-friends or deletion-result status hides it.
      replyWait_.showOverWindow();
      break;
    case imstatus::kFriendListStored:
      getDataFromLoalWithKey(std::nullopt);
      replyWait_.hideOverWindow();
      break;
    case imstatus::kNoFriends:
      // Clears the list locally, without a store query, and rebuilds the sections so the table
      // shows none.
      dataAry_.clear();
      sectionIndexSet();
      tableView_->reloadData();
      replyWait_.hideOverWindow();
      break;
    case imstatus::kFriendDeletionResult:
      getDataFromLoalWithKey(std::nullopt);
      replyWait_.hideOverWindow();
      // Shows the text the status carries, or an empty message when it has none.
      ToolForCoding::showHUD(otherStr.value_or(""), *view());
      break;
    case imstatus::kDeletedByFriend:
    case imstatus::kFriendOnlineChanged:
      getDataFromLoalWithKey(std::nullopt);
      break;
    default:
      break;
  }
}

const Person& IMFriendListVC::personAt(const platform::IndexPath& path) const {
  // at() throws on a path outside the current sections rather than reading past them.
  return sectionIndexAry_.at(static_cast<std::size_t>(path.section))
      .at(static_cast<std::size_t>(path.row));
}

int IMFriendListVC::numberOfSections(platform::TableView&) {
  // One less than the titles, to account for the leading search entry. Example: titles {🔍, A, #}
  // give 2 sections.
  return static_cast<int>(sectionTitleAry_.size()) - 1;
}

int IMFriendListVC::numberOfRows(platform::TableView&, int section) {
  return static_cast<int>(sectionIndexAry_.at(static_cast<std::size_t>(section)).size());
}

std::optional<std::string> IMFriendListVC::titleForHeader(platform::TableView&, int section) {
  // Skips the search entry, so section 0 gets title 1.
  return sectionTitleAry_.at(static_cast<std::size_t>(section) + 1);
}

std::vector<std::string> IMFriendListVC::sectionIndexTitles(platform::TableView&) {
  return sectionTitleAry_;
}

int IMFriendListVC::sectionForSectionIndexTitle(platform::TableView& table, const std::string&,
                                                int index) {
  // The search entry scrolls the table to the bar's frame and returns -1 instead of a section.
  // Every other entry maps to the section one before it.
  if (index == 0) {
    table.scrollRectToVisible(searchBar_->frame(), false);
    return -1;
  }
  return index - 1;
}

std::shared_ptr<platform::TableViewCell> IMFriendListVC::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<FriendListCell>(
      table.dequeueReusableCell(FriendListCell::kReuseIdentifier));
  if (!cell)
    cell = platform::make<FriendListCell>(platform::TableViewCellStyle::Default,
                                          FriendListCell::kReuseIdentifier);
  const Person& person = personAt(path);
  // The head image URL is looked up in the store by user ID, with the placeholder image passed
  // alongside it.
  cell->imageView_friend()->setImageWithURL(
      IMFMDBTool::instance().queryUserHeadImg(person.userID.value_or("")),
      platform::Image::named(kPlaceholderImage));
  cell->lab_name()->setText(person.userName.value_or(""));
  return cell;
}

void IMFriendListVC::commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle,
                                        const platform::IndexPath& path) {
  // The row is not removed here. Only a send that finds no connection reports failure at once;
  // otherwise the list is refilled when the deletion-result status arrives.
  if (IMDravTool::sharedInstance().deleteFriendAction(personAt(path)) == IMSendResult::NotConnected)
    ToolForCoding::showHUD(kDeleteFailedText, *view());
}

void IMFriendListVC::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                     const platform::IndexPath&) {
  cell.setAccessoryType(platform::TableViewCellAccessoryType::None);
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  cell.setBackgroundColor(platform::Color::clear());
}

void IMFriendListVC::didSelectRow(platform::TableView& table, const platform::IndexPath& path) {
  table.deselectRow(path, true);
  auto chat = platform::make<ChatMsgVC>();
  // Hands the selected friend to the chat page before the page is pushed.
  chat->setPerson(personAt(path));
  pushPage(*this, chat);
}

void IMFriendListVC::searchBarTextDidBeginEditing(platform::SearchBar& bar) {
  showListSearchCancel(bar);
  bar.cancelButton()->setTitleColor(Skin::accent(true), platform::kControlStateNormal);
}

void IMFriendListVC::searchBarTextDidChange(platform::SearchBar&, const std::string& text) {
  // Queries the store on every change. An emptied bar passes an empty key, not nullopt.
  getDataFromLoalWithKey(text);
}

void IMFriendListVC::searchBarSearchButtonClicked(platform::SearchBar& bar) {
  bar.resignFirstResponder();
  hideListSearchCancel(bar);
  getDataFromLoalWithKey(bar.text());
}

void IMFriendListVC::searchBarCancelButtonClicked(platform::SearchBar& bar) {
  // Clears the text but does not refill the list itself.
  bar.setText("");
  bar.resignFirstResponder();
  hideListSearchCancel(bar);
}

void IMFriendListVC::searchBarTextDidEndEditing(platform::SearchBar& bar) {
  bar.resignFirstResponder();
  hideListSearchCancel(bar);
  // Only an empty bar brings back every friend; otherwise the last filter stays.
  if (bar.text().empty()) getDataFromLoalWithKey(std::nullopt);
}

}  // namespace varsk
