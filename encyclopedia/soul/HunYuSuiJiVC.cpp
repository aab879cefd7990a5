/*
 * Shows the table of values a soul item's random attributes can take. A backdrop view drawn from
 * an image holds a heading and a table. The rows come from tmpAry_, which HunQiDetailVC fills with
 * the item's kind-2 rows. Each row shows the row's "attrtypename" and the bracketed value part of
 * its "explain", with colors alternating by row. The section header has two bordered column titles
 * pinned to the left and right edges.
 */
#include "encyclopedia/soul/HunYuSuiJiVC.h"

#include "app/toolbox/ToolForCoding.h"
#include "encyclopedia/soul/HunYuTypeCell.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Text.h"

namespace varsk {

namespace {

constexpr const char* kBackdrop = "img_hunyubottom.png";
// The table is laid out inside this height: from y 55 with a height of 505 - 55 - 20 = 430, so it
// ends 20 points above the backdrop's bottom.
constexpr double kBackdropHeight = 505;
// Six spaces set both columns' texts off their left border.
constexpr const char* kIndent = "      ";
const platform::Color kHeaderColor = platform::Color::rgb(53, 58, 64);
const platform::Color kOddRow = platform::Color::rgb(87, 76, 60, 0.8);
const platform::Color kEvenRow = platform::Color::rgb(42, 33, 25, 0.8);

// Column titles are centered, bold and bordered, so the two columns read as separate cells.
std::shared_ptr<platform::Label> headerLabel(const std::string& text) {
  auto label = platform::make<platform::Label>();
  ToolForCoding::initWihtLabel(*label, platform::Color::lightGray(), 15, 1,
                               platform::TextAlignment::Center);
  label->setFont(platform::Font::boldSystem(15));
  label->layer().setBorderWidth(1);
  label->layer().setBorderColor(platform::Color::lightGray());
  label->setText(text);
  return label;
}

}  // namespace

void HunYuSuiJiVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  view()->setBackgroundColor(platform::Color::whiteColor());
  setTitle("随机属性表");
  setLeftBtnWithImgName("back.png");
  setRightBtnWithImgName("backToRoot2.png");

  const double width = platform::Device::screenWidth();
  backdrop_ = platform::make<platform::View>(platform::Rect(0, 0, width, kBackdropHeight));
  backdrop_->layer().setContents(platform::Image::named(kBackdrop));
  view()->addSubview(backdrop_);

  auto heading = platform::make<platform::Label>(platform::Rect(20, 20, width - 40, 25));
  ToolForCoding::initWihtLabel(*heading, platform::Color::whiteColor(), 15, 1,
                               platform::TextAlignment::Center);
  heading->setFont(platform::Font::boldSystem(15));
  heading->setText("重铸第2、3条属性，可随机改变为以下的一种属性");
  backdrop_->addSubview(heading);

  createTableView();
}

void HunYuSuiJiVC::createTableView() {
  const double width = platform::Device::screenWidth();
  // The table is inset 30 points from each side of the screen.
  tableView_ = platform::make<platform::TableView>(
      platform::Rect(30, 55, width - 60, kBackdropHeight - 55 - 20),
      platform::TableViewStyle::Plain);
  // Bouncing is turned off, so the table does not bounce past its ends.
  tableView_->setBounces(false);
  tableView_->setBackgroundColor(platform::Color::clear());
  tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  tableView_->setDataSource(sharedAs<HunYuSuiJiVC>());
  tableView_->setDelegate(sharedAs<HunYuSuiJiVC>());
  backdrop_->addSubview(tableView_);
}

void HunYuSuiJiVC::rightBtnAction(platform::BarButtonItem&) { changeNav(); }

int HunYuSuiJiVC::numberOfRows(platform::TableView&, int) {
  // A non-array tmpAry_ gives an empty table rather than a failed size() call.
  return tmpAry_.is_array() ? static_cast<int>(tmpAry_.size()) : 0;
}

// Keeps only the part from the single "[" onward. For example, "Attack [10-20]" splits into
// "Attack " and "10-20]" and returns "[10-20]". Text with no "[" or with more than one comes back
// unchanged.
std::string HunYuSuiJiVC::valueText(const std::string& explain) {
  auto parts = platform::split(explain, "[");
  return parts.size() == 2 ? "[" + parts[1] : explain;
}

std::shared_ptr<platform::TableViewCell> HunYuSuiJiVC::cellForRow(platform::TableView& table,
                                                                  const platform::IndexPath& path) {
  // The cast yields null when nothing was dequeued or the cell is of another type, and in both
  // cases a new cell is made.
  auto cell = std::dynamic_pointer_cast<HunYuTypeCell>(table.dequeueReusableCell(kCellIdentifier));
  if (!cell)
    cell = platform::make<HunYuTypeCell>(platform::TableViewCellStyle::Default, kCellIdentifier);
  const platform::Json& row = tmpAry_.at(static_cast<std::size_t>(path.row));
  cell->lab1()->setText(kIndent + platform::jsonText(row, "attrtypename"));
  cell->lab2()->setText(kIndent + valueText(platform::jsonText(row, "explain")));
  // Rows 1, 3 and so on get white text on kOddRow, and the others get light gray on kEvenRow. Both
  // colors are set every time because cells are reused.
  const bool odd = path.row % 2 == 1;
  const platform::Color text = odd ? platform::Color::whiteColor() : platform::Color::lightGray();
  cell->lab1()->setTextColor(text);
  cell->lab2()->setTextColor(text);
  cell->bgImageView()->setBackgroundColor(odd ? kOddRow : kEvenRow);
  return cell;
}

void HunYuSuiJiVC::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                   const platform::IndexPath&) {
  // Clears the accessory, selection style and background on each display, so only the cell's own
  // background view shows through.
  cell.setAccessoryType(platform::TableViewCellAccessoryType::None);
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  cell.setBackgroundColor(platform::Color::clear());
  cell.setClipsToBounds(true);
}

// Builds a new header on every call. The two titles have fixed widths of 130 and 131 points and
// are pinned to the header's left and right edges.
std::shared_ptr<platform::View> HunYuSuiJiVC::viewForHeader(platform::TableView&, int) {
  auto header =
      platform::make<platform::View>(platform::Rect(0, 0, platform::Device::screenWidth(), 40));
  header->setClipsToBounds(true);
  header->setBackgroundColor(kHeaderColor);
  auto name = headerLabel("属性");
  header->addSubview(name);
  name->makeConstraints([](platform::ConstraintMaker& make) {
    make.left().equalToSuperview();
    make.top().equalToSuperview();
    make.bottom().equalToSuperview();
    make.width().equalTo(130);
  });
  auto range = headerLabel("LV15属性值范围");
  header->addSubview(range);
  range->makeConstraints([](platform::ConstraintMaker& make) {
    make.right().equalToSuperview();
    make.top().equalToSuperview();
    make.bottom().equalToSuperview();
    make.width().equalTo(131);
  });
  return header;
}

}  // namespace varsk
