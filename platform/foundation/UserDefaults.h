#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

// The app's user defaults: a dictionary of JSON values kept in one file of the sandbox's
// Library/Preferences. synchronize() writes the whole store atomically. A file that cannot be
// read as a JSON object is moved aside (never overwritten) and the store starts empty.
class UserDefaults {
 public:
  // The store of the current sandbox; reopened when the sandbox's home changes.
  static UserDefaults& standard();
  // Moves on with every change to what any store holds (a value set or removed, a store read
  // from its file): what a reader kept of the defaults is current while it stays the same.
  static std::uint64_t generation();

  explicit UserDefaults(std::filesystem::path file);

  bool has(const std::string& key) const;
  // Null when absent.
  nlohmann::json object(const std::string& key) const;
  std::optional<std::string> string(const std::string& key) const;
  // Absent or non-dictionary values read as null.
  nlohmann::json dictionary(const std::string& key) const;
  long long integer(const std::string& key) const;

  void set(const std::string& key, nlohmann::json value);
  void remove(const std::string& key);
  std::vector<std::string> keys() const;
  bool synchronize();

  const std::filesystem::path& file() const { return file_; }
  // Where a corrupt file was moved, if one was.
  const std::optional<std::filesystem::path>& movedAside() const { return movedAside_; }

 private:
  void load();

  std::filesystem::path file_;
  nlohmann::json store_ = nlohmann::json::object();
  std::optional<std::filesystem::path> movedAside_;
};

}  // namespace platform
