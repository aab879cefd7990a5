/*
 * Settings are looked up in values set in code, then VARSK_ environment variables, then the JSON
 * settings file, and fall back to each Setting's default. shared() builds one Config on first use,
 * reading the file once, and checks every setting registered with checkAtStartUp before keeping
 * it. reset drops that Config so the next shared() reads everything again. A process-wide
 * generation counter moves on with each reset, set and clear. The environment is read on every
 * lookup, not kept.
 */
#include "shared/Config.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"

namespace varsk {

namespace {
std::unique_ptr<Config>& slot() {
  static std::unique_ptr<Config> config;
  return config;
}

// "service.host-name" gives VARSK_SERVICE_HOST_NAME, since dots and dashes become underscores.
std::string envName(const std::string& key) {
  std::string name = "VARSK_";
  for (char c : key)
    name.push_back(c == '.' || c == '-'
                       ? '_'
                       : static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return name;
}

std::atomic<std::uint64_t>& generationSlot() {
  static std::atomic<std::uint64_t> generation{0};
  return generation;
}

// Registered settings, kept as pointers without duplicates, so each Setting must live as long as
// Config reads it.
std::vector<const Setting*>& checkedSettings() {
  static std::vector<const Setting*> settings;
  return settings;
}
}  // namespace

Config& Config::shared() {
  // The new Config is stored only once every check passes. A throw leaves the slot empty, so the
  // next shared() reads and checks again.
  if (!slot()) {
    std::unique_ptr<Config> config(new Config());
    for (const Setting* setting : checkedSettings())
      config->check(*setting, config->string(*setting), config->source(setting->key));
    slot() = std::move(config);
  }
  return *slot();
}

void Config::reset() {
  slot().reset();
  ++generationSlot();
}

std::uint64_t Config::generation() { return generationSlot().load(); }

Config::Config() {
  std::filesystem::path path;
  if (const char* env = std::getenv("VARSK_SETTINGS"); env && *env)
    path = env;
  else
    path = platform::Sandbox::home() / "settings.json";
  auto bytes = platform::readFile(path);
  // With no readable file, there are no file values and filePath_ stays empty.
  if (!bytes) return;
  filePath_ = path;
  auto parsed = platform::parseJson(*bytes);
  // A file that does not parse as an object is logged and adds no values, though filePath_ still
  // names it.
  if (!parsed || !parsed->is_object()) {
    platform::log("Config: settings file is not a JSON object: " + path.string());
    return;
  }
  for (auto it = parsed->begin(); it != parsed->end(); ++it)
    file_[it.key()] = platform::jsonText(it.value());
}

std::optional<std::string> Config::lookup(const std::string& key) const {
  if (auto it = overrides_.find(key); it != overrides_.end()) return it->second;
  if (const char* env = std::getenv(envName(key).c_str()); env) return std::string(env);
  if (auto it = file_.find(key); it != file_.end()) return it->second;
  return std::nullopt;
}

std::string Config::string(const Setting& setting) const {
  return lookup(setting.key).value_or(setting.defaultValue);
}

long long Config::integer(const Setting& setting) const {
  // Parsed through the JSON helpers; text that yields no integer gives 0.
  return platform::jsonInteger(platform::Json(string(setting))).value_or(0);
}

unsigned long long Config::unsignedInteger(const Setting& setting) const {
  auto text = string(setting);
  // Base 0 accepts "0x10" as 16 and "010" as 8; text that is not a number gives 0.
  return std::strtoull(text.c_str(), nullptr, 0);
}

bool Config::flag(const Setting& setting) const {
  auto text = string(setting);
  // Exact matches only: "True" and "Yes" read as false.
  return text == "1" || text == "true" || text == "yes" || text == "YES";
}

void Config::set(const Setting& setting, std::string value) {
  // Checked before storing, so a refused value never replaces the old one.
  check(setting, value, "set in code");
  overrides_[setting.key] = std::move(value);
  ++generationSlot();
}

void Config::clear(const Setting& setting) {
  overrides_.erase(setting.key);
  ++generationSlot();
}

std::string Config::masked(const Setting& setting, const std::string& value) {
  return setting.secret ? std::string("********") : value;
}

bool Config::checkAtStartUp(const Setting& setting) {
  auto& settings = checkedSettings();
  // Registering the same Setting again adds nothing.
  if (std::find(settings.begin(), settings.end(), &setting) == settings.end())
    settings.push_back(&setting);
  return true;
}

std::string Config::source(const std::string& key) const {
  if (overrides_.count(key)) return "set in code";
  if (std::getenv(envName(key).c_str())) return "from the environment variable " + envName(key);
  if (file_.count(key)) return "from the settings file " + filePath_.string();
  return "by default";
}

void Config::check(const Setting& setting, const std::string& value,
                   const std::string& from) const {
  // A setting with no accepts rule takes any value.
  if (!setting.accepts || setting.accepts(value)) return;
  std::string message = "setting " + std::string(setting.key) + " (" + from + ") must be " +
                        (setting.shape ? setting.shape : "of another shape");
  // A secret's value never appears in the message.
  if (!setting.secret) message += ", not \"" + value + "\"";
  throw InvalidSetting(message);
}

}  // namespace varsk
