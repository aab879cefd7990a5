#include "platform/foundation/UserDefaults.h"

#include <atomic>
#include <memory>

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
constexpr const char* kStoreName = "app.varsk.box.json";

std::atomic<std::uint64_t>& generationSlot() {
  static std::atomic<std::uint64_t> generation{0};
  return generation;
}
}  // namespace

std::uint64_t UserDefaults::generation() { return generationSlot().load(); }

UserDefaults& UserDefaults::standard() {
  static std::unique_ptr<UserDefaults> store;
  static unsigned checkedHome = 0;
  // Building the path costs more than most callers' own work; it can change only with the home.
  if (store && checkedHome != 0 && checkedHome == Sandbox::homeGeneration()) return *store;
  auto file = Sandbox::preferences() / kStoreName;
  checkedHome = Sandbox::homeGeneration();
  if (!store || store->file() != file) store = std::make_unique<UserDefaults>(file);
  return *store;
}

UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)) { load(); }

void UserDefaults::load() {
  ++generationSlot();
  auto bytes = readFile(file_);
  if (!bytes) return;
  auto parsed = parseJson(*bytes);
  if (parsed && parsed->is_object()) {
    store_ = std::move(*parsed);
    return;
  }
  auto aside = file_;
  aside += ".corrupt-" + std::to_string(static_cast<long long>(SystemClock().now()));
  std::error_code ec;
  fs::rename(file_, aside, ec);
  if (!ec) movedAside_ = aside;
  log("UserDefaults: unreadable store moved aside to " + aside.string());
}

bool UserDefaults::has(const std::string& key) const { return store_.contains(key); }

nlohmann::json UserDefaults::object(const std::string& key) const {
  auto it = store_.find(key);
  return it == store_.end() ? nlohmann::json() : *it;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
  auto it = store_.find(key);
  if (it == store_.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number() || it->is_boolean()) return jsonText(*it);
  return std::nullopt;
}

nlohmann::json UserDefaults::dictionary(const std::string& key) const {
  auto it = store_.find(key);
  return (it != store_.end() && it->is_object()) ? *it : nlohmann::json();
}

long long UserDefaults::integer(const std::string& key) const {
  auto it = store_.find(key);
  return it == store_.end() ? 0 : jsonInteger(*it).value_or(0);
}

void UserDefaults::set(const std::string& key, nlohmann::json value) {
  if (value.is_null()) {
    remove(key);
    return;
  }
  store_[key] = std::move(value);
  ++generationSlot();
}

void UserDefaults::remove(const std::string& key) {
  store_.erase(key);
  ++generationSlot();
}

std::vector<std::string> UserDefaults::keys() const {
  std::vector<std::string> out;
  for (auto it = store_.begin(); it != store_.end(); ++it) out.push_back(it.key());
  return out;
}

bool UserDefaults::synchronize() { return writeFileAtomically(file_, store_.dump(2), 0600); }

}  // namespace platform
