/*
 * Exercises a table view and a collection view's flow layout, each driven by a test source inside
 * a key, visible window. Rows acts as the table's data source and delegate at once. It counts cell
 * requests and cells it had to build, and records selections and deletions, so each test can check
 * what the table asked for, reused and kept. The TableTest fixture gives every test a 320 by 400
 * table. The table has no sources until attach() is called, so a test can shape rows before the
 * table first reads it. Strip does the same job for a collection view whose cells come from a
 * registered identifier, and the later tests check the flow layout's frames number by number.
 */
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/support/SandboxTest.h"

using namespace platform;
using ::testing::ElementsAre;

namespace {

// A table source of numbered rows that counts what the table asks.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  // One row count per section; numberOfSections reports its size, so the default is a single
  // section of 30 rows.
  std::vector<int> counts{30};
  // cellRequests counts every cellForRow call. cellsMade counts only cells built because the table
  // had none to hand back, so the two part ways once scrolling starts reusing cells.
  int cellRequests = 0;
  int cellsMade = 0;
  std::vector<IndexPath> selected;
  std::vector<IndexPath> deleted;
  bool deletable = true;

  int numberOfSections(TableView&) override { return static_cast<int>(counts.size()); }
  int numberOfRows(TableView&, int section) override {
    // The section index goes straight into counts with no bound of its own.
    return counts[static_cast<std::size_t>(section)];
  }
  std::shared_ptr<TableViewCell> cellForRow(TableView& table, const IndexPath& p) override {
    ++cellRequests;
    // Reuse comes first: a new cell is built and counted only when the table has no spare one with
    // this identifier.
    auto cell = table.dequeueReusableCell("row");
    if (!cell) {
      ++cellsMade;
      cell = make<TableViewCell>(TableViewCellStyle::Default, "row");
    }
    // The label reads "row " plus the path's description, so section 0 row 20 shows "row 0.20",
    // the text the tests compare against.
    cell->textLabel()->setText("row " + p.describe());
    return cell;
  }
  std::optional<std::string> titleForHeader(TableView&, int section) override {
    return "section " + std::to_string(section);
  }
  std::vector<std::string> index;
  std::vector<std::string> sectionIndexTitles(TableView&) override { return index; }
  // deletable answers for every row at once; the swipe test turns it off to see a swipe refused.
  bool canEditRow(TableView&, const IndexPath&) override { return deletable; }
  void commitEditingStyle(TableView&, TableViewCellEditingStyle, const IndexPath& p) override {
    deleted.push_back(p);
  }
  // Every row is 50 points high, the figure the tests' offsets are computed from.
  double heightForRow(TableView&, const IndexPath&) override { return 50; }
  int logouts = 0;
  bool logoutFooter = false;
  // With logoutFooter off, the table picks its own footer height. With it on, section 1 gets 90
  // points to hold the 90-point box built below, and every other section gets 10.
  double heightForFooter(TableView&, int section) override {
    if (!logoutFooter) return kTableViewAutomaticDimension;
    return section == 1 ? 90 : 10;
  }
  // Only section 1 of a table with logoutFooter set gets a footer view: a 320 by 90 box holding a
  // 50-point-high button at y 20.
  std::shared_ptr<View> viewForFooter(TableView&, int section) override {
    if (!logoutFooter || section != 1) return nullptr;
    auto box = make<View>(Rect(0, 0, 320, 90));
    auto button = make<Button>(Rect(0, 20, 320, 50));
    button->setTitle(std::string("退出登录"));
    // The target captures this Rows, which the fixture's shared_ptr keeps alive for the whole
    // test; each touch-up inside counts one logout.
    button->addTarget(kControlEventTouchUpInside, [this](Control&) { ++logouts; });
    box->addSubview(button);
    return box;
  }
  // Every selection is recorded, so tests can show that a delete tap or a footer tap selects
  // nothing.
  void didSelectRow(TableView&, const IndexPath& p) override { selected.push_back(p); }
};

class TableTest : public testsupport::SandboxTest {
 protected:
  // The table is added to the window before attach(), and it holds no data source until then.
  void SetUp() override {
    SandboxTest::SetUp();
    window = make<Window>();
    window->makeKeyAndVisible();
    table = make<TableView>(Rect(0, 0, 320, 400));
    rows = std::make_shared<Rows>();
    window->addSubview(table);
  }
  void attach() {
    // The same Rows object serves both roles, so fields set on rows before this call shape the
    // first layout.
    table->setDataSource(rows);
    table->setDelegate(rows);
  }
  std::shared_ptr<Window> window;
  std::shared_ptr<TableView> table;
  std::shared_ptr<Rows> rows;
};

TEST_F(TableTest, AsksForCellsOnlyForTheVisibleRowsAndOnlyOnLayout) {
  rows->counts = {30};
  attach();
  // Attaching alone asks for no cells; they wait for the layout that the run loop's advance
  // brings.
  EXPECT_EQ(rows->cellRequests, 0) << "nothing is asked before layout";
  RunLoop::main().advance(0);
  // 400 points: a 22-point header and rows of 50 from y = 22: rows 0...7 are visible.
  EXPECT_EQ(rows->cellRequests, 8);
  EXPECT_EQ(table->indexPathsForVisibleRows().size(), 8u);
  // A 22-point header plus 30 rows of 50 points gives a content height of 1522.
  EXPECT_EQ(table->contentSize().height, 22 + 30 * 50);
  // Row 20 starts at 22 + 1000 = 1022, far below the 400-point view, so the table keeps no cell
  // for it.
  EXPECT_EQ(table->cellForRow({0, 20}), nullptr);
}

TEST_F(TableTest, ScrollingReusesCellsThatLeftTheScreen) {
  attach();
  table->layoutIfNeeded();
  const int made = rows->cellsMade;
  // An offset of 1022 puts row 20 at the top, so every cell from the first layout leaves the
  // screen and can serve rows 20 to 27.
  table->setContentOffset({0, 22 + 20 * 50});
  table->layoutIfNeeded();
  EXPECT_EQ(rows->cellsMade, made) << "cells scrolled out come back for the new rows";
  auto cell = table->cellForRow({0, 20});
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->textLabel()->text(), "row 0.20");
  // The frame is in content coordinates: y is 1022, not 0.
  EXPECT_EQ(cell->frame(), Rect(0, 22 + 20 * 50, 320, 50));
}

TEST_F(TableTest, ReloadDataForgetsCellsAndAsksAgain) {
  attach();
  table->layoutIfNeeded();
  rows->counts = {2};
  // The row count is read again at reloadData, while cells are only asked for at the next layout.
  table->reloadData();
  EXPECT_EQ(table->numberOfRows(0), 2);
  table->layoutIfNeeded();
  EXPECT_EQ(table->visibleCells().size(), 2u);
  EXPECT_EQ(table->cellForRow({0, 0})->textLabel()->text(), "row 0.0");
  // Eight requests came from the first layout and two from the layout after the reload.
  EXPECT_EQ(rows->cellRequests, 8 + 2);
}

TEST_F(TableTest, BuildsAnyCellOnDemandWithoutKeepingIt) {
  attach();
  // Row 25 is off screen, yet buildCell asks the data source for it and sizes the cell to the
  // table's width and the row's 50 points.
  auto cell = table->buildCell({0, 25});
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->textLabel()->text(), "row 0.25");
  EXPECT_EQ(cell->bounds().size, (Size{320, 50}));
  EXPECT_EQ(cell->superview(), nullptr);
  // Row 30 is one past the last of 30 rows, so nothing is built.
  EXPECT_EQ(table->buildCell({0, 30}), nullptr);
}

TEST_F(TableTest, TappingARowSelectsThroughTheDelegate) {
  attach();
  // The tap at y = 22 + 100 + 10 lands 10 points into row 2.
  window->sendTap({100, 22 + 50 * 2 + 10});
  EXPECT_THAT(rows->selected, ElementsAre(IndexPath{0, 2}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
  EXPECT_TRUE(table->cellForRow({0, 2})->isSelected());
  table->deselectRow({0, 2}, true);
  EXPECT_FALSE(table->cellForRow({0, 2})->isSelected());
}

TEST_F(TableTest, SwipeToDeleteCommitsOnlyWhenConfirmed) {
  attach();
  table->layoutIfNeeded();
  ASSERT_TRUE(table->swipeToDelete({0, 1}));
  auto button = table->cellForRow({0, 1})->deleteConfirmationButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->currentTitle(), "删除");
  // The button's centre is converted to window points before the tap. The tap commits through
  // commitEditingStyle and does not reach didSelectRow.
  window->sendTap(button->convertPointToWindow(button->bounds().center()));
  EXPECT_THAT(rows->deleted, ElementsAre(IndexPath{0, 1}));
  EXPECT_TRUE(rows->selected.empty()) << "the delete tap selects nothing";

  ASSERT_TRUE(table->swipeToDelete({0, 3}));
  // With row 3 swiped open, this tap on row 5 only closes the swipe.
  table->tapRow({0, 5});
  EXPECT_FALSE(table->swipedRow());
  EXPECT_TRUE(rows->selected.empty()) << "a tap elsewhere only closes the swipe";
  rows->deletable = false;
  // canEditRow now answers false, so swipeToDelete refuses and returns false.
  EXPECT_FALSE(table->swipeToDelete({0, 3}));
}

TEST_F(TableTest, TheSectionIndexJumpsToItsSection) {
  rows->counts = {5, 5, 5};
  rows->index = {"A", "B", "C"};
  attach();
  ASSERT_TRUE(tapSectionIndex("C"));
  // Each section takes 22 + 5 × 50 = 272 points, so C starts at 544, while the largest offset is
  // 816 − 400 = 416; the jump stops at 416.
  EXPECT_EQ(table->contentOffset().y, table->maximumContentOffset().y) << "as far as it goes";
  ASSERT_TRUE(tapSectionIndex("B"));
  // B starts at 272, which is within reach, so the offset lands exactly on the section's top.
  EXPECT_EQ(table->contentOffset().y, table->rectForSection(1).y());
  EXPECT_EQ(tapSectionIndex("Z").error, "the section index has no \"Z\"");
}

// The index's search symbol is drawn as a magnifier: a ring with an empty middle and a handle
// to its lower right, where a font would draw the emoji as a box for a glyph it lacks.
TEST_F(TableTest, TheIndexDrawsItsSearchSymbolAsAMagnifier) {
  rows->counts = {1};
  rows->index = {TableView::kIndexSearch, "A"};
  attach();
  table->layoutIfNeeded();
  // The snapshot is at scale 2, so `at` doubles point coordinates to find a pixel.
  ImagePtr picture = table->snapshot(2);
  auto at = [&](double x, double y) {
    return picture->pixels().pixel(static_cast<int>(x * 2), static_cast<int>(y * 2));
  };
  // This pixel serves as the background colour that every other probe is compared with.
  const std::uint32_t blank = at(312, 150);  // the strip above its titles
  auto ink = [&](double x, double y) {
    const std::uint32_t p = at(x, y);
    // A pixel counts as ink when any one of its four 8-bit channels differs from the blank by more
    // than 60.
    for (int shift : {24, 16, 8, 0})
      if (std::abs(static_cast<int>((p >> shift) & 0xff) -
                   static_cast<int>((blank >> shift) & 0xff)) > 60)
        return true;
    return false;
  };
  // Two titles 14 points apart in the middle of 400 points: the first from y = 186, centred at
  // x = 312.5; the ring has a radius of 3 about (311.7, 192.2).
  EXPECT_FALSE(ink(311.7, 192.2)) << "the ring's middle is empty";
  EXPECT_TRUE(ink(308.7, 192.2)) << "its left edge";
  EXPECT_TRUE(ink(314.7, 192.2)) << "its right edge";
  EXPECT_TRUE(ink(315.4, 195.9)) << "the handle";
  EXPECT_FALSE(ink(308.5, 197.5)) << "nothing at the lower left, where a box would be";
  EXPECT_TRUE(tapSectionIndex(TableView::kIndexSearch));
}

TEST_F(TableTest, AButtonInASectionFooterCanBeTappedByItsTitle) {
  // The grouped table is added after the fixture's plain one, so it lies above it in the window
  // and receives the tap.
  table = make<TableView>(Rect(0, 0, 320, 400), TableViewStyle::Grouped);
  window->addSubview(table);
  rows->counts = {2, 2};
  rows->logoutFooter = true;
  attach();
  // The button is found by its title; its target counts one logout, and no row is selected.
  ASSERT_TRUE(tap("退出登录"));
  EXPECT_EQ(rows->logouts, 1);
  EXPECT_TRUE(rows->selected.empty());
}

TEST_F(TableTest, PlainSectionHeadersShowTheirTitles) {
  rows->counts = {2, 2};
  attach();
  table->layoutIfNeeded();
  auto header = table->headerViewForSection(1);
  ASSERT_NE(header, nullptr);
  // Section 1's header lies below section 0's 22-point header and its two 50-point rows, at y =
  // 122.
  EXPECT_EQ(header->frame().y(), 22 + 100);
}

// A horizontal strip of titles like the app's title strips: three items filling 200 points.
class Strip : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
 public:
  // count is what numberOfItems reports for every section; requests counts cellForItem calls.
  int count = 3;
  int requests = 0;
  std::vector<IndexPath> selected;
  int numberOfItems(CollectionView&, int) override { return count; }
  std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, const IndexPath& p) override {
    ++requests;
    // Cells come only from the identifier registered on the view; this source never builds one
    // itself.
    return cv.dequeueReusableCell("title", p);
  }
  void didSelectItem(CollectionView&, const IndexPath& p) override { selected.push_back(p); }
};

TEST_F(TableTest, FlowLayoutFillsLinesAndBuildsCellsWithTheirFrames) {
  auto layout = std::make_shared<CollectionViewFlowLayout>();
  // Three items of a third of 200 each, with no spacing, fill one 200-point line exactly.
  layout->setItemSize({200.0f / 3, 40});
  layout->setMinimumInteritemSpacing(0);
  layout->setMinimumLineSpacing(0);
  layout->setScrollDirection(ScrollDirection::Horizontal);
  auto strip = make<CollectionView>(Rect(60, 0, 200, 40), layout);
  auto source = std::make_shared<Strip>();
  strip->registerCell<CollectionViewCell>("title");
  strip->setDataSource(source);
  strip->setDelegate(source);
  window->addSubview(strip);
  // Adding the strip to the window asks for no cells yet.
  EXPECT_EQ(source->requests, 0);
  // Item 2 starts after two items, at 2 × 66.67 = 133.33.
  EXPECT_NEAR(strip->frameForItem({0, 2}).x(), 2 * 200.0 / 3, 1e-3);
  EXPECT_EQ(strip->contentSize().height, 40);
  auto cell = strip->cellForItem({0, 1});
  ASSERT_NE(cell, nullptr);
  EXPECT_NEAR(cell->bounds().width(), 200.0 / 3, 1e-3);
  // Window x 210 is strip x 150, which lies inside item 2 (from 133.33 to 200).
  window->sendTap({60 + 150, 20});
  EXPECT_THAT(source->selected, ElementsAre(IndexPath{0, 2}));
}

TEST_F(TableTest, FlowLayoutSharesTheRoomLeftInALineAndLeavesTheLastOneAtTheLeft) {
  auto layout = std::make_shared<CollectionViewFlowLayout>();
  layout->setItemSize({90, 90});
  layout->setMinimumInteritemSpacing(10);
  layout->setMinimumLineSpacing(5);
  layout->setSectionInset({10, 10, 10, 10});
  auto grid = make<CollectionView>(Rect(0, 0, 320, 400), layout);
  auto source = std::make_shared<Strip>();
  grid->registerCell<CollectionViewCell>("title");
  grid->setDataSource(source);
  window->addSubview(grid);
  // Three items of 90 fit in 300 points with 15 left: in a full line each gap grows to 15. The
  // last line starts at the left with the gaps of the line above, whether it holds one item or
  // two; a section of one short line keeps the minimum gap.
  struct Case {
    int count;
    std::vector<Rect> frames;
  };
  const Case cases[] = {
      {4,
       {Rect(10, 10, 90, 90), Rect(115, 10, 90, 90), Rect(220, 10, 90, 90), Rect(10, 105, 90, 90)}},
      {5, {Rect(10, 105, 90, 90), Rect(115, 105, 90, 90)}},
      {6, {Rect(10, 105, 90, 90), Rect(115, 105, 90, 90), Rect(220, 105, 90, 90)}},
      {2, {Rect(10, 10, 90, 90), Rect(110, 10, 90, 90)}},
  };
  for (const auto& c : cases) {
    source->count = c.count;
    grid->reloadData();
    // Only the last c.frames.size() items are checked: for 5 items, checking starts at item 5 − 2
    // = 3.
    const int first = c.count - static_cast<int>(c.frames.size());
    for (int i = first; i < c.count; ++i)
      EXPECT_EQ(grid->frameForItem({0, i}), c.frames[static_cast<std::size_t>(i - first)])
          << c.count << " items, item " << i;
  }
  // The last case, two items on one line, gives insets of 10 above and below one 90-point row.
  EXPECT_EQ(grid->contentSize().height, 10 + 90 + 10);
  source->count = 4;
  grid->reloadData();
  // Four items make two lines with one line spacing of 5 between them.
  EXPECT_EQ(grid->contentSize().height, 10 + 90 + 5 + 90 + 10);

  // Where one item fills a line, the lines above the last are centred.
  layout->setItemSize({200, 40});
  source->count = 3;
  grid->reloadData();
  // A 200-wide item leaves 100 of the 300 usable points, and half of that centres it at x = 10 +
  // 50 = 60. The last line, item 2, starts at the inset x 10 and at y = 10 + 2 × (40 + 5) = 100.
  EXPECT_EQ(grid->frameForItem({0, 0}), Rect(60, 10, 200, 40));
  EXPECT_EQ(grid->frameForItem({0, 2}), Rect(10, 100, 200, 40));
}

TEST_F(TableTest, DequeueOfAnUnregisteredIdentifierIsAProgrammingError) {
  auto grid = make<CollectionView>(Rect(0, 0, 320, 400), nullptr);
  // Both kinds of view throw logic_error for an identifier no one registered; this collection view
  // has no layout at all.
  EXPECT_THROW(grid->dequeueReusableCell("nothing", {0, 0}), std::logic_error);
  EXPECT_THROW(table->dequeueReusableCell("nothing", {0, 0}), std::logic_error);
}

}  // namespace
