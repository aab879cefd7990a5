#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/database/Salvage.h"

namespace SQLite {
class Database;
}  // namespace SQLite

namespace varsk {

class Statement;
class StatementCache;

// The app's one way to talk to an SQLite file: a connection opened together with its schema,
// statements prepared once and kept by their text, values always bound (never written into the
// text), and transactions that commit all or nothing. Main thread only. Failures are logged
// under the owner's name and come back as false or as no rows; nothing is thrown.
class SqliteConnection {
 public:
  using Blob = std::vector<std::uint8_t>;

  // Binds a statement's values in order, from where they lie: texts and blobs are not copied
  // and must outlive the call. Statements of thousands of values (a replacement's chunk of rows)
  // are bound with it straight from their source, with no list of values in between.
  class Binder {
   public:
    explicit Binder(Statement& statement) : statement_(statement) {}
    void integer(long long number);
    void text(std::string_view text);
    void blob(const Blob& bytes);
    void null();
    int bound() const { return next_ - 1; }

   private:
    Statement& statement_;
    int next_ = 1;
  };

  // A bound value: NULL, an integer, a text or a blob. An absent optional binds NULL; a present
  // empty blob stays an empty blob.
  class Value {
   public:
    // A text bound where it lies, without a copy: it must outlive the call it is given to.
    static Value view(const std::string& text) {
      Value value;
      value.value_ = &text;
      return value;
    }

    Value() = default;
    Value(std::nullopt_t) {}
    Value(int number) : value_(static_cast<long long>(number)) {}
    Value(long number) : value_(static_cast<long long>(number)) {}
    Value(long long number) : value_(number) {}
    Value(const char* text) : value_(std::string(text)) {}
    Value(std::string text) : value_(std::move(text)) {}
    Value(const std::optional<std::string>& text);
    Value(Blob bytes) : value_(std::move(bytes)) {}
    Value(const std::optional<Blob>& bytes);

    void bindTo(Binder& binder) const;

   private:
    std::variant<std::monostate, long long, std::string, Blob, const std::string*> value_;
  };

  // The current row of a query, read by column name.
  class Row {
   public:
    explicit Row(const Statement& statement) : statement_(statement) {}
    bool isNull(const char* column) const;
    // NULL reads as 0.
    long long integer(const char* column) const;
    // NULL reads as the empty text.
    std::string text(const char* column) const;
    std::optional<std::string> optionalText(const char* column) const;
    std::optional<Blob> blob(const char* column) const;

   private:
    const Statement& statement_;
  };

  using Table = Salvage::Table;

  // What a connection makes in its file where the file lacks it: `tables`, then what `more`
  // makes (indexes; false when it cannot). `others` are the tables other connections keep in
  // the same file. A salvage started from this connection makes them all in the new file, and
  // gives them the rows of pages its damaged schema no longer leads to, by their shape.
  struct Schema {
    std::vector<Table> tables{};
    std::function<bool(SqliteConnection&)> more{};
    std::vector<Table> others{};
  };

  // How long a statement waits for a lock another connection to the file holds.
  static constexpr std::chrono::milliseconds kBusyTimeout{1000};

  // Opens the file, creating it when missing, and runs `schema` on it. Null when the file cannot
  // be opened or its schema cannot be made; the reason is logged under `owner`, and
  // `lackedSpace`, when given, says whether it was a full disk. The one place a file is opened,
  // so that whatever is decided about an unusable file is decided here. A damaged file, or one
  // that is not a database, is salvaged: what still reads is carried into a new file on the
  // background queue (Salvage), then the damaged one is moved aside with a time suffix and the
  // new one put in its place; every connection to the file waits for it, failing its calls
  // meanwhile (reads give no rows), and opens the new file at its first call after. The end of
  // a salvage is posted as notifications::kStoreSalvaged. Something that is no file is moved
  // aside at once for a fresh file. Opening reads no more than SQLite needs for the schema; the
  // whole file is checked later on the background queue when a check is due (IntegrityCheck).
  // Damage that check or a statement finds has the file salvaged the same way before the next
  // call, and a connection whose file another connection replaced opens the new one.
  static std::unique_ptr<SqliteConnection> open(const std::filesystem::path& path,
                                                const Schema& schema, std::string owner,
                                                bool* lackedSpace = nullptr);

  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  const std::filesystem::path& path() const { return path_; }

  bool execute(const std::string& sql, const std::vector<Value>& values = {});
  // The same, its values bound by `bind`; values it leaves out are NULL.
  bool executeBound(const std::string& sql, const std::function<void(Binder&)>& bind);
  // Steps through at most `maxRows` rows; false when the query fails.
  bool select(const std::string& sql, const std::vector<Value>& values,
              const std::function<void(const Row&)>& eachRow, std::size_t maxRows = SIZE_MAX);
  // The integer in the first column of the first row, if the query gives one.
  std::optional<long long> selectInteger(const std::string& sql,
                                         const std::vector<Value>& values = {});
  bool tableExists(const std::string& name);

  // Runs `work` in one transaction: committed when it returns true, rolled back when it returns
  // false or fails, so either all of its writes stay or none. Called from inside another
  // transaction, its work is undone alone when it fails and committed with the outer one. A
  // failure SQLite answers by undoing the whole transaction itself (a full disk) ends it: the
  // rest of the work's writes are refused, and false comes back.
  bool transaction(const std::function<bool()>& work);

  // Whether the last write, or the opening, failed for lack of space: a full disk, or the file
  // at the size it may grow to. Said once in the log while it lasts; a write that succeeds
  // clears it.
  bool outOfSpace() const { return outOfSpace_; }

 private:
  class Use;
  SqliteConnection(std::filesystem::path path, std::string owner, Schema schema);
  void logFailure(const std::string& what, const std::exception& error);
  // Before a call that is not nested in another: opens the file afresh when a statement or a
  // check found it damaged or another connection replaced it. False when there is no usable
  // file.
  bool ready();
  bool reopen();
  std::unique_ptr<SQLite::Database> openFile(std::string& unusable, bool& fresh, bool& leftBehind);
  // Whether the file is being salvaged: the connection keeps it closed meanwhile.
  bool salvaging() const;
  // Sets the unusable file aside: salvaged (then true: there is no file to open until the
  // salvage ends), or moved aside at once when there is nothing to salvage or the file came
  // back damaged from salvages again and again.
  bool setAside(const std::string& reason);
  // Closes every connection to the file and hands the file to the background queue.
  void startSalvage(const std::string& reason);
  void close();
  // A whole-file check found the file damaged: the first connection to it that is not amid a
  // call sets it aside now.
  static void checkFoundDamage(const std::filesystem::path& path, std::uintmax_t device,
                               std::uintmax_t inode);
  bool fileReplaced() const;
  void rememberFile();
  // Makes the schema's tables the file lacks, then the rest of it.
  bool makeSchema();
  // The app's tables of the file, as the connections to it know them.
  std::vector<Table> tablesOfFile() const;
  // Inside a statement being stepped through, a transaction or the schema's making.
  bool amidCall() const;
  // Inside a transaction SQLite has already undone: nothing more may be written in it.
  bool transactionLost();

  Schema schema_;
  // What found the file damaged, while it waits to be set aside.
  std::optional<std::string> damage_;
  bool buildingSchema_ = false;
  bool outOfSpace_ = false;
  int transactions_ = 0;
  std::uintmax_t device_ = 0;
  std::uintmax_t inode_ = 0;

  std::filesystem::path path_;
  std::string owner_;
  std::unique_ptr<SQLite::Database> db_;
  std::unique_ptr<StatementCache> statements_;  // declared after db_: goes first
  // Statements a caller is stepping through: a nested use of the same text gets a statement of
  // its own instead of resetting theirs.
  std::vector<const std::string*> inUse_;
};

}  // namespace varsk
