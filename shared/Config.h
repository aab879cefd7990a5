#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varsk {

// One setting a deployment may change: its key in the settings file, its default, and whether
// it is a secret (never printed). Modules declare their own settings next to the code that
// reads them; the simulated services read the same declarations, so both sides share defaults.
struct Setting {
  const char* key;
  const char* defaultValue;
  bool secret = false;
  // When set, a value it refuses is a deployment error; `shape` says in words what it takes.
  bool (*accepts)(std::string_view value) = nullptr;
  const char* shape = nullptr;
};

// A setting whose value does not have the shape the setting takes. The message names the
// setting and where the value came from, never a secret value.
class InvalidSetting : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The app's settings: defaults, then the settings file (JSON object of key -> value; the path
// in VARSK_SETTINGS, else settings.json in the sandbox's home), then environment variables
// (VARSK_ and the key in upper case: "service_host" -> VARSK_SERVICE_HOST), then values set
// in code by tests and the device console. Settings registered with checkAtStartUp are
// checked each time the file and environment are read: a value of the wrong shape stops
// start-up with InvalidSetting.
class Config {
 public:
  // Throws InvalidSetting when a registered setting has a value of the wrong shape.
  static Config& shared();
  // Forgets file, environment and in-code values; they are read again on next use.
  static void reset();
  // Moves on with every value set or cleared in code and every reset: what a reader kept of
  // the settings is current while it stays the same.
  static std::uint64_t generation();

  std::string string(const Setting& setting) const;
  long long integer(const Setting& setting) const;
  unsigned long long unsignedInteger(const Setting& setting) const;
  bool flag(const Setting& setting) const;
  // Throws InvalidSetting when the setting refuses the value.
  void set(const Setting& setting, std::string value);
  void clear(const Setting& setting);

  // Every known value with secrets masked, for the console's display.
  static std::string masked(const Setting& setting, const std::string& value);

  // Registers a setting with an `accepts` rule to be checked whenever the settings are read.
  // Returns true, so that the module declaring the setting can register it from a
  // namespace-scope initializer and every program that links the module checks it.
  static bool checkAtStartUp(const Setting& setting);

 private:
  Config();
  std::optional<std::string> lookup(const std::string& key) const;
  // Where the value of `key` comes from, for a refusal.
  std::string source(const std::string& key) const;
  void check(const Setting& setting, const std::string& value, const std::string& from) const;

  std::filesystem::path filePath_;
  std::map<std::string, std::string> file_;
  std::map<std::string, std::string> overrides_;
};

}  // namespace varsk
