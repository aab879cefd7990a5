#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/database/SqliteConnection.h"
#include "platform/foundation/JsonFwd.h"

namespace varsk {

// The app's local store: the one SQLite file "MyDatabase.db" in Documents with the encyclopedia
// data and its versions, the player's heroes and skins, advert slots, the city list, and the
// device's marks (handled operations, checked-in activities, daily welfare records). Used
// synchronously on the main thread. The IM store keeps its own tables in the same file over
// a connection of its own; nothing here touches them, but their create statements are kept here
// with the others of the file, so that a salvage of the file, whichever store starts it, makes
// them and carries their rows.
//
// Every value is bound as an argument, never written into statement text. A replacement of
// a table's rows runs as one transaction: when any part fails the old rows stay. Without an
// open connection writes do nothing and reads come back empty.
class FMDBTool {
 public:
  static constexpr const char* kFileName = "MyDatabase.db";

  // The shared store of the current sandbox: opened on first use, and opened again on the new
  // Documents folder when the sandbox's home changes.
  static FMDBTool& instance();

  ~FMDBTool();
  FMDBTool(const FMDBTool&) = delete;
  FMDBTool& operator=(const FMDBTool&) = delete;

  // Closes any connection, opens the file (creating it) and creates the missing tables.
  void openDataBase();
  bool isOpen() const { return db_ != nullptr; }
  // The open connection, or null: for what the operations below do not cover (benchmarks ask
  // how the file is kept).
  SqliteConnection* connection() { return db_.get(); }
  std::filesystem::path databasePath() const;

  void createAdvertTable();
  void createWelfareTable();
  void createActivityTable();
  void createNotificationTable();
  void createCitysTable();
  void createHunYuTable();
  void createItemsTable();
  void createTypesTable();
  void createQualsTable();
  void createAttrtypesTable();
  void createAttrshowTable();
  void createHeroTable();
  void createSkinTable();

  // Replacements: the table's rows become the array's elements, in order.
  void insertDataToHeroWithAry(const platform::Json& heroes);
  // Elements carry the skin under `skin` and `disableTime` beside it.
  void insertDataToSkinWithAry(const platform::Json& skins);
  // The skins belong to the player logged in: a session's end takes them away.
  void clearSkinTable();
  void clearAdvert();
  void insertDataToAdWithAry(const platform::Json& adverts);
  // Fills `citys` from the resource city_json3.json while the table holds no name.
  void insertDataToCitys();
  void insertDataToItemsWithAry(const platform::Json& items);
  void insertDataToTypesWithAry(const platform::Json& types);
  void insertDataToQualsWithAry(const platform::Json& quals);
  void insertDataToAttrtypesWithAry(const platform::Json& attrtypes);
  void insertDataToAttrshowWithAry(const platform::Json& attrshow);

  void clearItemsTable();
  void clearTypesTable();
  void clearQualsTable();
  void clearAttrTypesTable();
  void clearAttrShowTable();
  void clearHunYuTable();

  // Data versions of the soul-item exchange, one row per kind: inserting a kind that has rows
  // replaces them.
  void insertHunWithType(const std::string& type, long long typevalue);
  void updateHunWithType(const std::string& type, long long typevalue);
  // The soul-item exchange's reply stored at once: every list it carries (`items`, `types`,
  // `quals`, `attrtypes`, `attrshow`) replaces its table, then each version of `vers` is set
  // for its kind. One transaction: when any part fails, the old lists and versions all stay.
  bool storeHunYuExchange(const platform::Json& content);

  void addNotification(long long uid, long long opId);
  void addActivity(long long acid);
  // Today's record of a welfare gift, unclaimed, unless the user has one for that type today.
  void addWelfare(const std::string& myId, const std::string& myName, const std::string& type);
  void updateWelfare(const std::string& myId, const std::string& type);

  // Closes the connection and deletes the file; later operations do nothing.
  void deleteDataBase();

  // General statements on one of the store's own tables; any other name does nothing.
  void createTableWithName(const std::string& name, const std::string& arguments);
  void deleteTableWithName(const std::string& name);
  void clearTableWithName(const std::string& name, const std::string& arguments);
  void insertTableWithName(const std::string& name, const std::string& arguments);
  void updateTableTableWithName(const std::string& name, const std::string& arguments);

  platform::Json queryAllHero();
  platform::Json queryHeroWithHid(long long hid);
  platform::Json queryAllSkin();
  // [skins owned, all skins]
  platform::Json queryHaveSkinNum();
  // Heroes with their skins, most owned skins first: [{hero, skin: [...]}].
  platform::Json querySkinForType();
  platform::Json queryShidWithSorted();
  long long queryHaveSkinNumWithShid(long long shid);
  platform::Json querySkinWithShid(long long shid);
  platform::Json queryAllAdvert();
  platform::Json queryOneCitysData();
  platform::Json queryTwoCitysDataWithId(long long cityId);
  platform::Json queryAllHunQiData();
  platform::Json queryAllCaiLiaoData();
  platform::Json queryHunQiOrCaiLiaoDetailWithItemId(long long itemId);
  // Filter titles: "全部" first.
  std::vector<std::string> queryAllTypes();
  std::vector<std::string> queryAllQuals();
  long long queryHunyu();
  long long queryHunyuWithtypeStr(const std::string& type);
  long long queryNotificationWithUId(long long uid, long long opId);
  long long queryActivityWithAcId(long long acid);
  // The user name of today's record, if there is one.
  std::optional<std::string> query(const std::string& myId, const std::string& type);
  long long queryStatus(const std::string& myId);
  long long queryStatus(const std::string& myId, const std::string& type);
  long long getTableItemCountWithName(const std::string& name);
  void getTableAllItemWithName(const std::string& name);

  // Debug dumps to the log.
  void queryItemsAllData();
  void queryTypesAllData();
  void queryQualsAllData();
  void queryAttrtypesAllData();
  void queryAttrshowAllData();
  void queryHunyuAllData();

  // Today as the welfare records write it: the short date style of "zh_CN", no time, in the
  // device's time zone, on the platform clock.
  static std::string today();
  // The thirteen tables, in creation order.
  static const std::vector<std::string>& tableNames();
  // The same with their create statements.
  static const std::vector<SqliteConnection::Table>& tables();
  // The IM store's four tables of the same file, as IMFMDBTool makes them.
  static const std::vector<SqliteConnection::Table>& imTables();
  static bool isKnownTable(std::string_view name);

  // Rows per insert statement of a replacement.
  static constexpr std::size_t kRowsPerStatement = 490;

  // What a replacement writes: the table, its columns, and how an element gives their values
  // (defined beside the tables).
  struct RowFormat;

 private:
  using Value = SqliteConnection::Value;
  using Row = SqliteConnection::Row;

  FMDBTool();

  void createTable(const std::string& name);
  // Without an open connection these do nothing and report failure.
  bool execute(const std::string& sql, const std::vector<Value>& args = {});
  // Steps through at most `maxRows` rows.
  bool select(const std::string& sql, const std::vector<Value>& args,
              const std::function<void(const Row&)>& eachRow, std::size_t maxRows = SIZE_MAX);
  bool replaceRows(const RowFormat& format, const platform::Json& elements, bool deleteFirst);
  bool insertChunks(const RowFormat& format, const std::vector<const platform::Json*>& rows);
  platform::Json itemList(const std::string& sql, bool leaveOutHunLiAndBag);
  long long countQuery(const std::string& sql, const std::vector<Value>& args);
  std::optional<std::string> welfareName(const std::string& myId, const std::string& type,
                                         const std::string& date);
  void closeConnection();

  std::unique_ptr<SqliteConnection> db_;
  std::filesystem::path openedIn_;
};

}  // namespace varsk
