/*
 * Keeps the app's local SQLite store in one file under the sandbox's documents directory. FMDBTool
 * is a process-wide singleton, and its connection is opened with both this store's create
 * statements and the IM tables. Server lists are written by replaceRows and storeHunYuExchange.
 * Each checks the JSON shape, then inside one transaction deletes the old rows and calls
 * insertChunks, which binds the values a RowFormat describes into multi-row insert statements.
 * Reads run select with a per-row callback and turn rows into JSON through the Field tables, into
 * string vectors or into counts. Every call goes through db_ and gives up without a connection,
 * and welfare rows are keyed by today's date string.
 */
#include "app/database/FMDBTool.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <utility>

#include "platform/foundation/Dates.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Text.h"

namespace varsk {

using platform::Json;

namespace {

// Name of the bundled resource that insertDataToCitys reads, parses as JSON and stores through
// kCityRows.
constexpr const char* kCityResource = "city_json3.json";
// Placed first in the lists from queryAllTypes and queryAllQuals, ahead of every name read from
// the tables.
constexpr const char* kAllTitle = "全部";

// Create statements, kept as the first versions of the app wrote them so that files made by
// any version carry the same schema.
constexpr std::array<std::pair<const char*, const char*>, 13> kTables = {{
    {"advert",
     "create table advert(ids integer primary key autoincrement not null unique,adid integer "
     "not null,img text not null,url text not null,begin text not null,end text not null,target "
     "text not null,adTxt text not null)"},
    {"welfare",
     "create table welfare(ids integer primary key autoincrement not null unique,myid text not "
     "null,myname text not null,date text not null,type text not null,status integer not null)"},
    {"activity",
     "create table activity(ids integer primary key autoincrement not null unique,acid integer "
     "not null)"},
    {"notification",
     "create table notification(ids integer primary key autoincrement not null unique,uid "
     "integer not null,opid integer not null)"},
    {"citys",
     "create table citys(ids integer primary key autoincrement not null unique,cityid integer "
     "not null,name text not null,pid integer not null,level integer not null,shortname text "
     "not null)"},
    {"hunyu",
     "create table hunyu(ids integer primary key autoincrement not null unique,typestr text not "
     "null,typevalue integer not null)"},
    {"items",
     "create table items(ids integer primary key autoincrement not null unique,itemid integer "
     "not null,name text not null,type integer not null,subtype integer not null,qualid integer "
     "not null,icon text not null,explain text not null)"},
    {"types",
     "create table types(ids integer primary key autoincrement not null unique,type integer not "
     "null,subtype integer not null,name text not null,ishunqi integer not null)"},
    {"quals",
     "create table quals(ids integer primary key autoincrement not null unique,qualid integer "
     "not null,qualname text not null)"},
    {"attrtypes",
     "create table attrtypes(ids integer primary key autoincrement not null unique,attrtypeid "
     "integer not null,name text not null,valuetype integer not null)"},
    {"attrshow",
     "create table attrshow(ids integer primary key autoincrement not null unique,attrid "
     "integer not null,itemid integer not null,type integer not null,attrtype integer not "
     "null,explain text not null)"},
    {"hero",
     "create table hero(ids integer primary key autoincrement not null unique,hid integer not "
     "null,hname text not null,htype integer not null,himage text not null,hforces integer not "
     "null,hmap integer not null,ghid text not null)"},
    {"skin",
     "create table skin(ids integer primary key autoincrement not null unique,shid integer not "
     "null,sname text not null,sid integer not null,shname text not null,sitemid integer not "
     "null,simg text not null,disabletime integer not null)"},
}};

// The IM store's tables of the same file (IMFMDBTool makes them). Known here too, so that a
// salvage of the file, whichever store starts it, makes them and gives them their rows.
constexpr std::array<std::pair<const char*, const char*>, 4> kImTables = {{
    {"myfriend",
     "create table myfriend(ids integer primary key autoincrement not null unique,myid text not "
     "null,groupname text not null,checksum text,userid text not null,username text not "
     "null,userstatus text,userip text,attribute text,status integer)"},
    {"alertmsg",
     "create table alertmsg(msgid integer primary key autoincrement not null unique,myid text not "
     "null,username text not null,userdata blob,msgtime text not null,msgreason text not "
     "null,msgtype text not null,readtag text not null)"},
    {"userdetailmsg",
     "create table userdetailmsg(ids integer primary key autoincrement not null unique,myid text "
     "not null,userid text not null,sendertag integer not null,msgtime text not "
     "null,msgcontentdata "
     "blob,readtag integer not null,sendstatustag integer not null)"},
    {"userheadimg",
     "create table userheadimg(ids integer primary key autoincrement not null unique,userid text "
     "not null,userimg text)"},
}};

// Turns a fixed array of (name, create statement) pairs into the Table list that
// SqliteConnection::open takes, keeping the array's order.
template <std::size_t N>
std::vector<SqliteConnection::Table> tablesOf(
    const std::array<std::pair<const char*, const char*>, N>& statements) {
  std::vector<SqliteConnection::Table> tables;
  for (const auto& [name, statement] : statements) tables.push_back({name, statement});
  return tables;
}

// Looks up a create statement in kTables only, so IM table names and unknown names get an empty
// string; createTable only passes names from kTables.
const char* createStatement(std::string_view table) {
  for (const auto& [name, statement] : kTables)
    if (table == name) return statement;
  return "";
}

// How a column of a result row becomes a dictionary value.
enum class Kind { Integer, Text, TextOrEmpty };
// One result column to read by name, with the way its value becomes JSON.
struct Field {
  const char* name;
  Kind kind;
};

// Keys are the column names themselves, unlike kHeroRows, whose keys are the server's camel-case
// names.
constexpr Field kHeroFields[] = {{"hid", Kind::Integer},     {"hname", Kind::Text},
                                 {"htype", Kind::Integer},   {"himage", Kind::Text},
                                 {"hforces", Kind::Integer}, {"hmap", Kind::Integer},
                                 {"ghid", Kind::Text}};
constexpr Field kSkinFields[] = {{"shid", Kind::Integer},       {"sname", Kind::Text},
                                 {"sid", Kind::Integer},        {"shname", Kind::Text},
                                 {"sitemid", Kind::Integer},    {"simg", Kind::Text},
                                 {"disabletime", Kind::Integer}};
// Read back by queryAllAdvert; adid holds what the server sent as "id".
constexpr Field kAdvertFields[] = {
    {"adid", Kind::Integer}, {"img", Kind::Text},    {"url", Kind::Text},  {"begin", Kind::Text},
    {"end", Kind::Text},     {"target", Kind::Text}, {"adTxt", Kind::Text}};
// Only two fields, because both city queries select just name and cityid.
constexpr Field kCityFields[] = {{"cityid", Kind::Integer}, {"name", Kind::Text}};
// typename comes from the inner join on TYPES and qualname from the left join on QUALS in
// kItemListBase; qualname is read as TextOrEmpty, so it is always a JSON string and never a null
// entry.
constexpr Field kItemFields[] = {
    {"itemid", Kind::Integer},  {"name", Kind::Text},      {"type", Kind::Integer},
    {"subtype", Kind::Integer}, {"qualid", Kind::Integer}, {"icon", Kind::Text},
    {"explain", Kind::Text},    {"typename", Kind::Text},  {"qualname", Kind::TextOrEmpty}};
// attrtypename and attrtypevalue come from the left join on ATTRTYPES; the log line in
// queryHunQiOrCaiLiaoDetailWithItemId reads attrtypename with get_ref<std::string>, which the
// TextOrEmpty kind keeps valid.
constexpr Field kAttrLineFields[] = {
    {"attrid", Kind::Integer},       {"itemid", Kind::Integer}, {"type", Kind::Integer},
    {"attrtype", Kind::Integer},     {"explain", Kind::Text},   {"attrtypename", Kind::TextOrEmpty},
    {"attrtypevalue", Kind::Integer}};

using Row = SqliteConnection::Row;

// Builds one JSON object per row, visiting the fields in table order. Integer stores row.integer.
// Text stores the text, or a JSON null when optionalText gives none. TextOrEmpty always stores a
// string.
template <std::size_t N>
Json readRow(const Row& row, const Field (&fields)[N]) {
  Json out = Json::object();
  for (const Field& field : fields) {
    switch (field.kind) {
      case Kind::Integer:
        out[field.name] = row.integer(field.name);
        break;
      case Kind::Text:
        if (auto value = row.optionalText(field.name))
          out[field.name] = std::move(*value);
        else
          out[field.name] = Json();
        break;
      case Kind::TextOrEmpty:
        out[field.name] = row.text(field.name);
        break;
    }
  }
  return out;
}

// Small readers so that the row callbacks below all fetch columns the same way.
std::string text(const Row& row, const char* name) { return row.text(name); }

// A text of the file as the log may quote it: the file may be damaged.
std::string logged(const Row& row, const char* name) { return platform::loggable(row.text(name)); }

// Used with aliased columns such as "count" and "skinnum" as well as with table columns.
long long integer(const Row& row, const char* name) { return row.integer(name); }

// Column definitions of the general create operation: names, types and constraint words only.
bool plainColumnDefinitions(std::string_view definitions) {
  if (platform::trim(definitions).empty()) return false;
  return std::all_of(definitions.begin(), definitions.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ' ' || c == ',' || c == '(' || c == ')';
  });
}

}  // namespace

// Describes how a server list becomes rows. table and columns name the insert target, and sources
// lists, in the same order as columns, the JSON key to read and whether to bind it as an integer
// or as text. insertStatement emits one placeholder per source, so sources and columns must have
// the same count.
struct FMDBTool::RowFormat {
  struct Source {
    // Key looked up in the element, or in element[within] when within is set.
    std::string_view key;
    bool integer;
    std::string_view within = {};  // the element's nested dictionary holding the key, if any
  };
  const char* table;
  const char* columns;
  std::vector<Source> sources;
};

namespace {

using RowFormat = FMDBTool::RowFormat;

// Maps the server's camel-case hero keys onto the lowercase columns of hero.
const RowFormat kHeroRows{"hero",
                          "hid, hname, htype, himage, hforces, hmap, ghid",
                          {{"hid", true},
                           {"hName", false},
                           {"hType", true},
                           {"hImage", false},
                           {"hForces", true},
                           {"hMap", true},
                           {"gHid", false}}};
// Six values are read from the element's nested "skin" dictionary and disableTime from the element
// itself, for example {"skin":{"sHid":3,...},"disableTime":0}. A missing or non-dictionary "skin"
// makes those six read as missing.
const RowFormat kSkinRows{"skin",
                          "shid, sname, sid, shname, sitemid, simg, disabletime",
                          {{"sHid", true, "skin"},
                           {"sName", false, "skin"},
                           {"sId", true, "skin"},
                           {"sHname", false, "skin"},
                           {"sItemId", true, "skin"},
                           {"sImg", false, "skin"},
                           {"disableTime", true}}};
// The server's "id" is stored as adid.
const RowFormat kAdvertRows{"advert",
                            "adid, img, url, begin, end, target, adTxt",
                            {{"id", true},
                             {"img", false},
                             {"url", false},
                             {"begin", false},
                             {"end", false},
                             {"target", false},
                             {"adTxt", false}}};
// Entries of the bundled city resource: id, parent pid, level and short name.
const RowFormat kCityRows{
    "citys",
    "cityid, name, pid, level, shortname",
    {{"id", true}, {"name", false}, {"pid", true}, {"level", true}, {"short", false}}};
const RowFormat kItemRows{"items",
                          "itemid, name, type, subtype, qualid, icon, explain",
                          {{"itemid", true},
                           {"name", false},
                           {"type", true},
                           {"subtype", true},
                           {"qualid", true},
                           {"icon", false},
                           {"explain", false}}};
const RowFormat kTypeRows{"types",
                          "type, subtype, name, ishunqi",
                          {{"type", true}, {"subtype", true}, {"name", false}, {"ishunqi", true}}};
const RowFormat kQualRows{"quals", "qualid, qualname", {{"qualid", true}, {"qualname", false}}};
const RowFormat kAttrtypeRows{"attrtypes",
                              "attrtypeid, name, valuetype",
                              {{"id", true}, {"name", false}, {"valuetype", true}}};
const RowFormat kAttrshowRows{
    "attrshow",
    "attrid, itemid, type, attrtype, explain",
    {{"attrid", true}, {"itemid", true}, {"type", true}, {"attrtype", true}, {"explain", false}}};

// Builds a multi-row insert for the given row count. For kQualRows and 2 rows it gives "insert
// into quals (qualid, qualname) values(?, ?),(?, ?)". The reserve covers each row's group plus its
// comma.
std::string insertStatement(const RowFormat& format, std::size_t rows) {
  std::string one = "(";
  for (std::size_t i = 0; i < format.sources.size(); ++i) one += i == 0 ? "?" : ", ?";
  one += ")";
  std::string sql = std::string("insert into ") + format.table + " (" + format.columns + ") values";
  sql.reserve(sql.size() + rows * (one.size() + 1));
  for (std::size_t i = 0; i < rows; ++i) {
    if (i > 0) sql += ",";
    sql += one;
  }
  return sql;
}

// Completed with "1" or "0" for tp.ishunqi and then kItemListTail. The inner join drops items
// whose type and subtype pair has no types row, while the left join keeps items with no matching
// qual.
const std::string kItemListBase =
    "select tm.*, tp.name as typename, qs.qualname from ITEMS tm inner join TYPES tp on tm.type "
    "= tp.type and tm.subtype = tp.subtype and tp.ishunqi = ";
const std::string kItemListTail =
    " left join QUALS qs on tm.qualid = qs.qualid order by tm.itemid asc";

}  // namespace

// The static is built once, on the first call, and its constructor opens the file. Every call
// compares the current documents directory with the one in use and reopens when it differs, so the
// connection follows the directory.
FMDBTool& FMDBTool::instance() {
  static FMDBTool tool;
  if (tool.openedIn_ != platform::Sandbox::documents()) tool.openDataBase();
  return tool;
}

// Opens at construction, so the first instance() call already has a connection when the open
// succeeds.
FMDBTool::FMDBTool() { openDataBase(); }

// Releases the connection when the static is destroyed at program exit.
FMDBTool::~FMDBTool() { closeConnection(); }

void FMDBTool::closeConnection() { db_.reset(); }

// Path inside the directory last opened, not necessarily the current documents directory.
std::filesystem::path FMDBTool::databasePath() const { return openedIn_ / kFileName; }

// Closes first, so the old connection is released before a new one opens, possibly on the same
// path. openedIn_ is set before databasePath() reads it.
void FMDBTool::openDataBase() {
  closeConnection();
  openedIn_ = platform::Sandbox::documents();
  db_ = SqliteConnection::open(databasePath(), {tables(), {}, imTables()}, "FMDBTool");
}

// Built once on first use; the returned reference stays valid for the rest of the program.
const std::vector<SqliteConnection::Table>& FMDBTool::tables() {
  static const auto statements = tablesOf(kTables);
  return statements;
}

const std::vector<SqliteConnection::Table>& FMDBTool::imTables() {
  static const auto statements = tablesOf(kImTables);
  return statements;
}

// Only this store's tables: IM tables are not accepted by the by-name operations below.
const std::vector<std::string>& FMDBTool::tableNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& table : kTables) out.emplace_back(table.first);
    return out;
  }();
  return names;
}

// Gate for every method that splices a caller's table name into SQL text; only the fixed names
// pass.
bool FMDBTool::isKnownTable(std::string_view name) {
  const auto& names = tableNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Short date style, no time, zh_CN locale, using the main run loop's clock. The string is stored
// in and matched against welfare.date, so welfare lookups only see rows written on the same day
// under the same format.
std::string FMDBTool::today() {
  return platform::DateFormatter::withStyles(platform::DateFormatter::Style::Short,
                                             platform::DateFormatter::Style::None, "", "zh_CN")
      .format(platform::RunLoop::main().now());
}

// false without a connection; otherwise whatever the connection reports.
bool FMDBTool::execute(const std::string& sql, const std::vector<Value>& args) {
  return db_ && db_->execute(sql, args);
}

bool FMDBTool::select(const std::string& sql, const std::vector<Value>& args,
                      const std::function<void(const Row&)>& eachRow, std::size_t maxRows) {
  return db_ && db_->select(sql, args, eachRow, maxRows);
}

// The query must alias its result column as "count". At most one row is read, and with no row or
// no connection the count stays 0.
long long FMDBTool::countQuery(const std::string& sql, const std::vector<Value>& args) {
  long long count = 0;
  select(
      sql, args, [&](const Row& row) { count = integer(row, "count"); }, 1);
  return count;
}

// Does nothing when the table already exists or there is no connection, so repeated calls are
// harmless.
void FMDBTool::createTable(const std::string& name) {
  if (!db_ || db_->tableExists(name)) return;
  execute(createStatement(name));
}

void FMDBTool::createAdvertTable() { createTable("advert"); }
void FMDBTool::createWelfareTable() { createTable("welfare"); }
void FMDBTool::createActivityTable() { createTable("activity"); }
void FMDBTool::createNotificationTable() { createTable("notification"); }
void FMDBTool::createCitysTable() { createTable("citys"); }
void FMDBTool::createHunYuTable() { createTable("hunyu"); }
void FMDBTool::createItemsTable() { createTable("items"); }
void FMDBTool::createTypesTable() { createTable("types"); }
void FMDBTool::createQualsTable() { createTable("quals"); }
void FMDBTool::createAttrtypesTable() { createTable("attrtypes"); }
void FMDBTool::createAttrshowTable() { createTable("attrshow"); }
void FMDBTool::createHeroTable() { createTable("hero"); }
void FMDBTool::createSkinTable() { createTable("skin"); }

// Each chunk's values are bound straight from the elements, texts where they lie.
bool FMDBTool::insertChunks(const RowFormat& format, const std::vector<const Json*>& rows) {
  // Every chunk but the last has the same statement: its text is made once per table.
  static std::map<const RowFormat*, std::string> fullChunks;
  // Keyed by the format's address, which works because every RowFormat passed in is a namespace
  // constant. The full-size statement is built the first time a full chunk appears and is reused
  // afterwards; only a shorter last chunk builds its own.
  std::string& fullChunk = fullChunks[&format];
  // Texts made from values that are not texts, kept until their chunk is written.
  std::deque<std::string> made;
  // For example, were kRowsPerStatement 50, 120 rows would go as chunks of 50, 50 and 20.
  for (std::size_t start = 0; start < rows.size(); start += kRowsPerStatement) {
    const std::size_t count = std::min(kRowsPerStatement, rows.size() - start);
    // The previous chunk has already been executed, so its made texts are no longer needed. A
    // deque keeps earlier elements in place as new ones are added, so the references handed to
    // binder.text stay valid.
    made.clear();
    // Binds row by row and, within a row, source by source, which matches the order of the
    // placeholders from insertStatement.
    auto bindRows = [&](SqliteConnection::Binder& binder) {
      for (std::size_t i = start; i < start + count; ++i) {
        const Json& element = *rows[i];
        for (const auto& source : format.sources) {
          const Json* dict = &element;
          if (!source.within.empty()) {
            auto nested = element.find(source.within);
            // A missing or non-object nested dictionary leaves dict null, so every key read from
            // it counts as missing.
            dict = nested != element.end() && nested->is_object() ? &*nested : nullptr;
          }
          const Json* value = nullptr;
          if (dict) {
            auto found = dict->find(source.key);
            if (found != dict->end()) value = &*found;
          }
          // A missing integer reads as 0 and a missing text as empty: every column is not null.
          if (source.integer)
            binder.integer(value ? platform::jsonInteger(*value).value_or(0) : 0LL);
          else if (value && value->is_string())
            binder.text(value->get_ref<const std::string&>());
          else
            binder.text(made.emplace_back(value ? platform::jsonText(*value) : std::string()));
        }
      }
    };
    // Built only when a full chunk first shows up for this format.
    if (count == kRowsPerStatement && fullChunk.empty()) fullChunk = insertStatement(format, count);
    // Stops at the first failed chunk and returns false. Both callers run inside a transaction, so
    // the rows of earlier chunks do not stay behind on their own.
    if (!db_ ||
        !db_->executeBound(count == kRowsPerStatement ? fullChunk : insertStatement(format, count),
                           bindRows))
      return false;
  }
  return true;
}

// A non-array input logs, returns false and changes nothing. Elements that are not dictionaries
// are logged and skipped while the rest are stored, so [{..}, 5, {..}] stores two rows. With
// deleteFirst false, rows are added beside the existing ones.
bool FMDBTool::replaceRows(const RowFormat& format, const Json& elements, bool deleteFirst) {
  if (!db_) return false;
  if (!elements.is_array()) {
    platform::log(std::string("FMDBTool: rows for ") + format.table + " are not an array");
    return false;
  }
  std::vector<const Json*> rows;
  rows.reserve(elements.size());
  for (const Json& element : elements) {
    if (element.is_object())
      rows.push_back(&element);
    else
      platform::log(std::string("FMDBTool: skipped a row of ") + format.table +
                    " that is not a dictionary");
  }
  // One transaction: a failure anywhere rolls back to the old rows.
  return db_->transaction([&] {
    // The delete runs inside the transaction, so a failed insert brings the old rows back too.
    if (deleteFirst && !execute(std::string("delete from ") + format.table)) return false;
    return insertChunks(format, rows);
  });
}

// Result of replaceRows is dropped; a failure leaves the previous hero rows in place.
void FMDBTool::insertDataToHeroWithAry(const Json& heroes) { replaceRows(kHeroRows, heroes, true); }
void FMDBTool::insertDataToSkinWithAry(const Json& skins) { replaceRows(kSkinRows, skins, true); }

// An empty array with deleteFirst removes every skin row in one transaction and inserts none.
void FMDBTool::clearSkinTable() { replaceRows(kSkinRows, Json::array(), true); }
// Plain delete, outside any transaction.
void FMDBTool::clearAdvert() { execute("delete from advert"); }
void FMDBTool::insertDataToAdWithAry(const Json& adverts) {
  replaceRows(kAdvertRows, adverts, true);
}
void FMDBTool::insertDataToItemsWithAry(const Json& items) { replaceRows(kItemRows, items, true); }
void FMDBTool::insertDataToTypesWithAry(const Json& types) { replaceRows(kTypeRows, types, true); }
void FMDBTool::insertDataToQualsWithAry(const Json& quals) { replaceRows(kQualRows, quals, true); }
void FMDBTool::insertDataToAttrtypesWithAry(const Json& attrtypes) {
  replaceRows(kAttrtypeRows, attrtypes, true);
}
void FMDBTool::insertDataToAttrshowWithAry(const Json& attrshow) {
  replaceRows(kAttrshowRows, attrshow, true);
}

// Any city row with a non-null name counts as filled, and the table is then left alone. A missing
// or unparsable resource is logged and leaves the table empty, so a later call tries again. A
// resource that is not an array is refused by replaceRows.
void FMDBTool::insertDataToCitys() {
  if (!db_) return;
  bool filled = false;
  select(
      "select name from citys where name is not null", {}, [&](const Row&) { filled = true; }, 1);
  if (filled) return;
  auto bytes = platform::readFile(platform::Sandbox::resource(kCityResource));
  if (!bytes) {
    platform::log("FMDBTool: the city list resource is missing");
    return;
  }
  auto cities = platform::parseJson(*bytes);
  if (!cities) {
    platform::log("FMDBTool: the city list resource is not JSON");
    return;
  }
  // All or nothing: a half-filled table would hold names and never be completed.
  replaceRows(kCityRows, *cities, false);
}

void FMDBTool::clearItemsTable() { execute("delete from items"); }
void FMDBTool::clearTypesTable() { execute("delete from types"); }
void FMDBTool::clearQualsTable() { execute("delete from quals"); }
void FMDBTool::clearAttrTypesTable() { execute("delete from attrtypes"); }
void FMDBTool::clearAttrShowTable() { execute("delete from attrshow"); }
void FMDBTool::clearHunYuTable() { execute("delete from hunyu"); }

// Delete and insert share one transaction, so this path leaves a single row for the type string.
// If either step fails the && stops and the transaction returns false.
void FMDBTool::insertHunWithType(const std::string& type, long long typevalue) {
  if (!db_) return;
  db_->transaction([&] {
    return execute("delete from hunyu where typestr = ?", {type}) &&
           execute("insert into hunyu (typestr, typevalue) values(?, ?)", {type, typevalue});
  });
}

// A type string with no row changes nothing; no row is added.
void FMDBTool::updateHunWithType(const std::string& type, long long typevalue) {
  execute("update hunyu set typevalue = ? where typestr = ?", {typevalue, type});
}

// Lists are written in the fixed order of kLists. A key absent from content leaves its table
// untouched. A key present with a non-array value fails the whole exchange. Non-dictionary
// elements are skipped without a log, unlike replaceRows.
bool FMDBTool::storeHunYuExchange(const Json& content) {
  static const std::pair<const char*, const RowFormat*> kLists[] = {
      {"items", &kItemRows},         {"types", &kTypeRows},        {"quals", &kQualRows},
      {"attrtypes", &kAttrtypeRows}, {"attrshow", &kAttrshowRows},
  };
  if (!db_ || !content.is_object()) return false;
  // Versions last, all or nothing: a reply not stored whole keeps the old versions, so the
  // next exchange asks for it again.
  return db_->transaction([&] {
    for (const auto& [key, format] : kLists) {
      auto list = content.find(key);
      if (list == content.end()) continue;
      if (!list->is_array()) {
        platform::log(std::string("FMDBTool: the exchange's ") + key + " is not a list");
        return false;
      }
      std::vector<const Json*> rows;
      for (const Json& element : *list)
        if (element.is_object()) rows.push_back(&element);
      if (!execute(std::string("delete from ") + format->table) || !insertChunks(*format, rows))
        return false;
    }
    // Each version entry needs an integer "ver" and a string "name", or it is skipped. The update
    // only changes hunyu rows that already exist, so a name with no row stores nothing.
    if (auto vers = content.find("vers"); vers != content.end() && vers->is_array()) {
      for (const Json& version : *vers) {
        auto ver = platform::jsonInteger(version, "ver");
        auto name = platform::jsonString(version, "name");
        if (!ver || !name) continue;
        if (!execute("update hunyu set typevalue = ? where typestr = ?", {*ver, *name}))
          return false;
      }
    }
    return true;
  });
}

// Adds a row on every call, with no check for duplicates; queryNotificationWithUId counts the
// matching rows.
void FMDBTool::addNotification(long long uid, long long opId) {
  execute("insert into notification (uid, opid) values(?, ?)", {uid, opId});
}

// Like addNotification, repeated acids each add a row, and queryActivityWithAcId counts them.
void FMDBTool::addActivity(long long acid) {
  execute("insert into activity (acid) values(?)", {acid});
}

// nullopt when no row matches; otherwise the myname of the first matching row.
std::optional<std::string> FMDBTool::welfareName(const std::string& myId, const std::string& type,
                                                 const std::string& date) {
  std::optional<std::string> name;
  select(
      "select myname from welfare where myid = ? and type = ? and date = ?", {myId, type, date},
      [&](const Row& row) { name = text(row, "myname"); }, 1);
  return name;
}

// Keeps a single row per id, type and day: a second call on the same day returns early. New rows
// start with status 0.
void FMDBTool::addWelfare(const std::string& myId, const std::string& myName,
                          const std::string& type) {
  const std::string date = today();
  if (welfareName(myId, type, date)) return;
  execute("insert into welfare (myid, myname, date, type, status)values(?, ?, ?, ? ,?)",
          {myId, myName, date, type, 0LL});
}

// Sets status 1 on today's row only; with no row for today nothing changes.
void FMDBTool::updateWelfare(const std::string& myId, const std::string& type) {
  execute("update welfare set status = ? where myid = ? and type = ? and date = ?",
          {1LL, myId, type, today()});
}

// An absent file, or an error while checking for it, returns before the connection is closed.
// After removal db_ is empty, and instance() only reopens when the documents directory changes, so
// later calls do nothing until openDataBase runs again.
void FMDBTool::deleteDataBase() {
  std::error_code error;
  const auto path = databasePath();
  if (!std::filesystem::exists(path, error)) return;
  closeConnection();
  std::filesystem::remove(path, error);
  if (error) platform::log("FMDBTool: deleting the database failed: " + error.message());
}

// Both the name and the column definitions must pass their checks; otherwise the refusal is logged
// and nothing runs.
void FMDBTool::createTableWithName(const std::string& name, const std::string& arguments) {
  if (!isKnownTable(name) || !plainColumnDefinitions(arguments)) {
    platform::log("FMDBTool: refused to create a table outside the store's own");
    return;
  }
  if (!db_ || db_->tableExists(name)) return;
  execute("CREATE TABLE " + name + " (" + arguments + ")");
}

// Unknown names, no connection and absent tables all return without running anything.
void FMDBTool::deleteTableWithName(const std::string& name) {
  if (!isKnownTable(name) || !db_ || !db_->tableExists(name)) return;
  execute("DROP table " + name);
}

// Deletes the rows whose name column equals arguments. Only citys, items, types and attrtypes have
// a name column; for the other tables the statement fails and execute's false is dropped.
void FMDBTool::clearTableWithName(const std::string& name, const std::string& arguments) {
  if (!isKnownTable(name)) return;
  execute("DELETE FROM " + name + " where name = ?", {arguments});
}

// Supplies only the name column.
void FMDBTool::insertTableWithName(const std::string& name, const std::string& arguments) {
  if (!isKnownTable(name)) return;
  execute("INSERT INTO " + name + " (name) VALUES (?)", {arguments});
}

void FMDBTool::updateTableTableWithName(const std::string& name, const std::string& arguments) {
  if (!isKnownTable(name)) return;
  execute("UPDATE " + name + " SET name = ? WHERE Name = ?", {arguments, arguments});
}

// Every hero row, in the order the query returns them.
Json FMDBTool::queryAllHero() {
  Json out = Json::array();
  select("select * from hero", {},
         [&](const Row& row) { out.push_back(readRow(row, kHeroFields)); });
  return out;
}

// An empty object when no hero has this hid; if several rows match, the last one read wins.
Json FMDBTool::queryHeroWithHid(long long hid) {
  Json out = Json::object();
  select("select * from hero where hid = ?", {hid},
         [&](const Row& row) { out = readRow(row, kHeroFields); });
  return out;
}

Json FMDBTool::queryAllSkin() {
  Json out = Json::array();
  select("select * from skin", {},
         [&](const Row& row) { out.push_back(readRow(row, kSkinFields)); });
  return out;
}

// Returns [owned, all], where owned counts rows whose disabletime is non-zero; rows with
// disabletime 0, 5, 0 give [1, 3].
Json FMDBTool::queryHaveSkinNum() {
  long long owned = 0, all = 0;
  select("select * from skin", {}, [&](const Row& row) {
    if (integer(row, "disabletime") != 0) ++owned;
    ++all;
  });
  return Json::array({owned, all});
}

// Counts only rows whose disabletime is above 0.
long long FMDBTool::queryHaveSkinNumWithShid(long long shid) {
  long long count = 0;
  select(
      "select count(sid) as skinnum from skin where shid = ? and disabletime > 0", {shid},
      [&](const Row& row) { count = integer(row, "skinnum"); }, 1);
  return count;
}

// One entry per shid, with the total skin count descending. Each entry then gets havenum from a
// separate query per shid.
Json FMDBTool::queryShidWithSorted() {
  Json out = Json::array();
  select("select shid, count(sid) as skinnum from skin group by shid order by skinnum desc", {},
         [&](const Row& row) {
           out.push_back({{"shid", integer(row, "shid")}, {"skinnum", integer(row, "skinnum")}});
         });
  for (Json& entry : out)
    entry["havenum"] = queryHaveSkinNumWithShid(entry["shid"].get<long long>());
  return out;
}

Json FMDBTool::querySkinWithShid(long long shid) {
  Json out = Json::array();
  select("select * from skin where shid = ? order by disabletime desc", {shid},
         [&](const Row& row) { out.push_back(readRow(row, kSkinFields)); });
  return out;
}

// Orders by havenum descending, then skinnum descending. For entries a(skinnum 5, havenum 1), b(4,
// 3), c(2, 3) the swaps give b, c, a. Each entry then gets its hero, an empty object when hero has
// no such hid, and its skins by disabletime descending; entries whose skin list comes back empty
// are dropped.
Json FMDBTool::querySkinForType() {
  Json counts = queryShidWithSorted();
  auto ranksBefore = [](const Json& a, const Json& b) {
    const long long haveA = a["havenum"].get<long long>(), haveB = b["havenum"].get<long long>();
    return haveA > haveB ||
           (haveA == haveB && a["skinnum"].get<long long>() > b["skinnum"].get<long long>());
  };
  // The exchange pass the skins page has always shown; it is not a stable sort.
  for (std::size_t p = 0; p + 1 < counts.size(); ++p)
    for (std::size_t q = p + 1; q < counts.size(); ++q)
      if (ranksBefore(counts[q], counts[p])) std::swap(counts[p], counts[q]);

  Json out = Json::array();
  for (const Json& entry : counts) {
    const long long shid = entry["shid"].get<long long>();
    Json hero = queryHeroWithHid(shid);
    Json skins = querySkinWithShid(shid);
    if (!skins.empty()) out.push_back({{"hero", std::move(hero)}, {"skin", std::move(skins)}});
  }
  return out;
}

Json FMDBTool::queryAllAdvert() {
  Json out = Json::array();
  select("select * from advert", {},
         [&](const Row& row) { out.push_back(readRow(row, kAdvertFields)); });
  return out;
}

// Top-level cities: level 1 rows as {cityid, name}.
Json FMDBTool::queryOneCitysData() {
  Json out = Json::array();
  select("select name,cityid from citys where level = 1", {},
         [&](const Row& row) { out.push_back(readRow(row, kCityFields)); });
  return out;
}

// Level 2 rows whose pid is the given top-level city id.
Json FMDBTool::queryTwoCitysDataWithId(long long cityId) {
  Json out = Json::array();
  select("select name,cityid from citys where level = 2 and pid = ?", {cityId},
         [&](const Row& row) { out.push_back(readRow(row, kCityFields)); });
  return out;
}

// With leaveOutHunLiAndBag set, items whose name is either of the two fixed names are dropped;
// items with a null name are kept.
Json FMDBTool::itemList(const std::string& sql, bool leaveOutHunLiAndBag) {
  Json out = Json::array();
  select(sql, {}, [&](const Row& row) {
    Json item = readRow(row, kItemFields);
    if (leaveOutHunLiAndBag && item["name"].is_string()) {
      const auto& name = item["name"].get_ref<const std::string&>();
      if (name == "魂力" || name == "背包") return;
    }
    out.push_back(std::move(item));
  });
  return out;
}

// Items whose type row has ishunqi 1, in itemid order, with no names left out.
Json FMDBTool::queryAllHunQiData() { return itemList(kItemListBase + "1" + kItemListTail, false); }

// Items whose type row has ishunqi 0, with the two fixed names left out.
Json FMDBTool::queryAllCaiLiaoData() { return itemList(kItemListBase + "0" + kItemListTail, true); }

// One line per attrshow row of the item, ordered by attrid and then type, with the attribute
// type's name and value type from the left join. Each line is logged before it is returned.
Json FMDBTool::queryHunQiOrCaiLiaoDetailWithItemId(long long itemId) {
  Json out = Json::array();
  select(
      "select aw.*, ap.name as attrtypename, ap.valuetype as attrtypevalue from (select * from "
      "ATTRSHOW where itemid = ?)aw left join ATTRTYPES ap on aw.attrtype = ap.attrtypeid order "
      "by aw.attrid,aw.type asc",
      {itemId}, [&](const Row& row) {
        Json line = readRow(row, kAttrLineFields);
        platform::log(platform::formatString(
            "%lld, %lld, %lld, %lld, %s, %s, %lld", line["attrid"].get<long long>(),
            line["itemid"].get<long long>(), line["type"].get<long long>(),
            line["attrtype"].get<long long>(),
            platform::loggable(platform::jsonText(line["explain"])).c_str(),
            platform::loggable(line["attrtypename"].get_ref<const std::string&>()).c_str(),
            line["attrtypevalue"].get<long long>()));
        out.push_back(std::move(line));
      });
  return out;
}

// kAllTitle first, then the name of each type with ishunqi 1, in the order the query returns them.
std::vector<std::string> FMDBTool::queryAllTypes() {
  std::vector<std::string> out{kAllTitle};
  select("select * from types where ishunqi = 1", {},
         [&](const Row& row) { out.push_back(text(row, "name")); });
  return out;
}

// kAllTitle first, then every qual name.
std::vector<std::string> FMDBTool::queryAllQuals() {
  std::vector<std::string> out{kAllTitle};
  select("select * from quals", {}, [&](const Row& row) { out.push_back(text(row, "qualname")); });
  return out;
}

// Number of version rows stored in hunyu.
long long FMDBTool::queryHunyu() { return countQuery("select count(*) as 'count' from hunyu", {}); }

// 0 when there is no row for the type, so a missing version reads the same as a stored 0.
long long FMDBTool::queryHunyuWithtypeStr(const std::string& type) {
  long long version = 0;
  select(
      "select typevalue from hunyu where typestr = ?", {type},
      [&](const Row& row) { version = integer(row, "typevalue"); }, 1);
  return version;
}

// Number of notification rows with this uid and opid pair; 0 means none was recorded.
long long FMDBTool::queryNotificationWithUId(long long uid, long long opId) {
  return countQuery("select count(*) as 'count' from notification where uid = ? and opid = ?",
                    {uid, opId});
}

// Number of activity rows recorded for acid.
long long FMDBTool::queryActivityWithAcId(long long acid) {
  return countQuery("select count(*) as 'count' from activity where acid = ?", {acid});
}

// Today's welfare name for the id and type, or nullopt when none was recorded today.
std::optional<std::string> FMDBTool::query(const std::string& myId, const std::string& type) {
  return welfareName(myId, type, today());
}

// Counts today's rows for the id, across all types, whose status is non-zero.
long long FMDBTool::queryStatus(const std::string& myId) {
  long long claimed = 0;
  select("select * from welfare where myid = ? and date = ?", {myId, today()}, [&](const Row& row) {
    if (integer(row, "status") != 0) ++claimed;
  });
  return claimed;
}

// 0 when today has no row for this id and type.
long long FMDBTool::queryStatus(const std::string& myId, const std::string& type) {
  long long status = 0;
  select(
      "select status from welfare where myid = ? and type = ? and date = ?", {myId, type, today()},
      [&](const Row& row) { status = integer(row, "status"); }, 1);
  return status;
}

// 0 for unknown names and when there is no connection.
long long FMDBTool::getTableItemCountWithName(const std::string& name) {
  if (!isKnownTable(name)) return 0;
  long long sum = 0;
  select("SELECT count(*) as 'count' FROM " + name, {},
         [&](const Row& row) { sum += integer(row, "count"); });
  return sum;
}

void FMDBTool::getTableAllItemWithName(const std::string& name) {
  if (!isKnownTable(name)) return;
  select("SELECT * FROM " + name, {}, [](const Row&) {});
}

// Writes one log line per items row, with the columns comma-separated in order.
void FMDBTool::queryItemsAllData() {
  select("select * from items", {}, [](const Row& row) {
    platform::log(platform::formatString(
        "%lld,%s,%lld,%lld,%lld,%s,%s", integer(row, "itemid"), logged(row, "name").c_str(),
        integer(row, "type"), integer(row, "subtype"), integer(row, "qualid"),
        logged(row, "icon").c_str(), logged(row, "explain").c_str()));
  });
}

// One log line per types row.
void FMDBTool::queryTypesAllData() {
  select("select * from types", {}, [](const Row& row) {
    platform::log(platform::formatString("%lld,%lld,%s,%lld", integer(row, "type"),
                                         integer(row, "subtype"), logged(row, "name").c_str(),
                                         integer(row, "ishunqi")));
  });
}

// One log line per quals row.
void FMDBTool::queryQualsAllData() {
  select("select * from quals", {}, [](const Row& row) {
    platform::log(
        platform::formatString("%lld,%s", integer(row, "qualid"), logged(row, "qualname").c_str()));
  });
}

// One log line per attrtypes row.
void FMDBTool::queryAttrtypesAllData() {
  select("select * from attrtypes", {}, [](const Row& row) {
    platform::log(platform::formatString("%lld,%s,%lld", integer(row, "attrtypeid"),
                                         logged(row, "name").c_str(), integer(row, "valuetype")));
  });
}

void FMDBTool::queryAttrshowAllData() {
  long long rows = 0;
  select(
      "select  attrshow.attrtype,items.itemid, attrshow.attrid, attrshow.type as attype "
      ",items.name from attrshow,items where attrshow.type = 3 or attrshow.type = 4 and "
      "items.itemid = attrshow.itemid",
      {}, [&](const Row& row) {
        platform::log(platform::formatString(
            "%lld,%lld,%lld,%lld,%s", integer(row, "itemid"), integer(row, "attrid"),
            integer(row, "attype"), integer(row, "attrtype"), logged(row, "name").c_str()));
        ++rows;
      });
  // Logs how many rows the query returned, after the per-row lines.
  platform::log(platform::formatString("colum-->%lld", rows));
}

// One log line per hunyu row, giving the type string and its stored version.
void FMDBTool::queryHunyuAllData() {
  select("select * from hunyu", {}, [](const Row& row) {
    platform::log(platform::formatString("typestr-->%s,typevalue-->%lld",
                                         logged(row, "typestr").c_str(),
                                         integer(row, "typevalue")));
  });
}

}  // namespace varsk
