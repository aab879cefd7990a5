#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace platform {

class TableView;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewCellEditingStyle { None, Delete, Insert };
enum class TableViewCellSeparatorStyle { None, SingleLine };

// Heights a delegate leaves to the table.
inline constexpr double kTableViewAutomaticDimension = -1;

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSections(TableView&) { return 1; }
  virtual int numberOfRows(TableView&, int section) = 0;
  virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath&) = 0;
  virtual std::optional<std::string> titleForHeader(TableView&, int) { return std::nullopt; }
  virtual std::optional<std::string> titleForFooter(TableView&, int) { return std::nullopt; }
  // A phone offers swipe-to-delete where the data source commits edits; here the data source
  // says so by answering true for the rows that can be deleted.
  virtual bool canEditRow(TableView&, const IndexPath&) { return false; }
  virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, const IndexPath&) {}
  // The titles of the index along the right edge (none by default).
  virtual std::vector<std::string> sectionIndexTitles(TableView&) { return {}; }
  virtual int sectionForSectionIndexTitle(TableView&, const std::string&, int index) {
    return index;
  }
};

class TableViewDelegate : public virtual ScrollViewDelegate {
 public:
  // Defaults: the table's rowHeight(); automatic section heights.
  virtual double heightForRow(TableView& table, const IndexPath&);
  virtual double heightForHeader(TableView&, int) { return kTableViewAutomaticDimension; }
  virtual double heightForFooter(TableView&, int) { return kTableViewAutomaticDimension; }
  virtual std::shared_ptr<View> viewForHeader(TableView&, int) { return nullptr; }
  virtual std::shared_ptr<View> viewForFooter(TableView&, int) { return nullptr; }
  virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
  // The row to select instead (or none) when the player taps a row.
  virtual std::optional<IndexPath> willSelectRow(TableView&, const IndexPath& path) { return path; }
  virtual void didSelectRow(TableView&, const IndexPath&) {}
  virtual void didDeselectRow(TableView&, const IndexPath&) {}
  virtual TableViewCellEditingStyle editingStyleForRow(TableView&, const IndexPath&) {
    return TableViewCellEditingStyle::Delete;
  }
  virtual std::string titleForDeleteConfirmation(TableView&, const IndexPath&);
};

// Rows in sections. The table asks its data source lazily: counts and heights when it first
// lays out after reloadData(), cells only for the rows inside its bounds (reusing cells that
// scrolled out, by identifier). reloadData() forgets every cell.
class TableView : public ScrollView {
 public:
  // The index title of the search symbol: the index draws it as a magnifier.
  static constexpr const char* kIndexSearch = "\U0001F50D";

  using CellFactory =
      std::function<std::shared_ptr<TableViewCell>(TableViewCellStyle, const std::string&)>;

  explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);

  TableViewStyle style() const { return style_; }
  void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height);
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height);
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle style);
  Color separatorColor() const { return separatorColor_; }
  void setSeparatorColor(const Color& color) { separatorColor_ = color; }
  EdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const EdgeInsets& inset) { separatorInset_ = inset; }
  EdgeInsets layoutMargins() const { return layoutMargins_; }
  void setLayoutMargins(const EdgeInsets& margins) { layoutMargins_ = margins; }
  const std::shared_ptr<View>& tableHeaderView() const { return tableHeader_; }
  void setTableHeaderView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& tableFooterView() const { return tableFooter_; }
  void setTableFooterView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
  bool isEditing() const { return editing_; }
  void setEditing(bool editing, bool animated = false);
  std::optional<Color> sectionIndexColor() const { return indexColor_; }
  void setSectionIndexColor(std::optional<Color> color) { indexColor_ = color; }
  std::optional<Color> sectionIndexBackgroundColor() const { return indexBackground_; }
  void setSectionIndexBackgroundColor(std::optional<Color> color) { indexBackground_ = color; }

  void reloadData();

  int numberOfSections();
  int numberOfRows(int section);
  Rect rectForRow(const IndexPath& path);
  Rect rectForSection(int section);
  Rect rectForHeader(int section);
  Rect rectForFooter(int section);
  // The row at a point of the content.
  std::optional<IndexPath> indexPathForRow(Point point);
  std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;

  // What shows now (after laying out whatever changed).
  std::vector<IndexPath> indexPathsForVisibleRows();
  std::vector<std::shared_ptr<TableViewCell>> visibleCells();
  // The cell of a visible row, else null.
  std::shared_ptr<TableViewCell> cellForRow(const IndexPath& path);
  std::shared_ptr<View> headerViewForSection(int section);
  std::shared_ptr<View> footerViewForSection(int section);
  const std::vector<std::string>& sectionIndexTitles();

  template <class T>
  void registerCell(const std::string& identifier) {
    registerCell(identifier, [](TableViewCellStyle style, const std::string& id) {
      return std::static_pointer_cast<TableViewCell>(std::make_shared<T>(style, id));
    });
  }
  void registerCell(const std::string& identifier, CellFactory factory);
  // A cell put aside for reuse under the identifier, else null.
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);
  // The same, making one with the registered factory when none is put aside (an unregistered
  // identifier is a programming error).
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier,
                                                     const IndexPath& path);

  void scrollToRow(const IndexPath& path, TableViewScrollPosition position, bool animated);
  // From code: no delegate is told.
  void deselectRow(const IndexPath& path, bool animated);
  std::optional<IndexPath> indexPathForSelectedRow() const;

  // The cell the data source makes for any row, visible or not, sized to its row and shown to
  // the delegate as before display; the table does not keep it.
  std::shared_ptr<TableViewCell> buildCell(const IndexPath& path);

  // What the player's finger does: tap a row (selection through the delegate), swipe a row to
  // show its delete button (false when the row cannot be deleted), tap that button, tap a title
  // of the section index.
  void tapRow(const IndexPath& path);
  bool swipeToDelete(const IndexPath& path);
  void confirmDelete();
  std::optional<IndexPath> swipedRow() const { return swiped_; }
  void tapSectionIndex(int index);

  Size contentSize() const override;
  void layoutSubviews() override;
  void touchesBegan(const std::vector<Touch>& touches) override;
  void touchesEnded(const std::vector<Touch>& touches) override;
  void draw(BitmapContext& context) const override;

 protected:
  void contentOffsetDidChange() override;
  void boundsDidChange(const Rect& oldBounds) override;

 private:
  struct Section {
    double headerY = 0, headerHeight = 0;
    double footerY = 0, footerHeight = 0;
    std::vector<double> rowY, rowHeight;
    std::optional<std::string> headerTitle, footerTitle;
  };
  void ensureData() const;
  void invalidate(bool keepSelection);
  void enqueue(const std::shared_ptr<TableViewCell>& cell);
  void prepareCell(const std::shared_ptr<TableViewCell>& cell, const IndexPath& path);
  std::shared_ptr<View> makeSectionView(int section, bool header);
  void cancelSwipe();

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  double rowHeight_ = 44;
  double sectionHeaderHeight_;
  double sectionFooterHeight_;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  Color separatorColor_ = Color::rgb(200, 199, 204);
  EdgeInsets separatorInset_{0, 15, 0, 0};
  EdgeInsets layoutMargins_{8, 8, 8, 8};
  std::shared_ptr<View> tableHeader_, tableFooter_, backgroundView_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  bool editing_ = false;
  std::optional<Color> indexColor_, indexBackground_;

  mutable bool dataValid_ = false;
  mutable std::vector<Section> sections_;
  mutable std::vector<std::string> indexTitles_;
  mutable double contentHeight_ = 0;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  std::map<int, std::shared_ptr<View>> headers_, footers_;
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
  std::map<std::string, CellFactory> factories_;
  std::set<IndexPath> selected_;
  std::optional<IndexPath> swiped_;
  bool building_ = false;
};

}  // namespace platform
