#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

// The answers of the service stand-ins: one dictionary of named values ("payment.resultStatus",
// "location.latitude", ...) that tests and the device console change. Each service reads its
// values when it answers and names its keys and defaults in its header.
class ServiceSettings {
 public:
  static ServiceSettings& shared();
  // Every key the stand-ins read, sorted: what the console's "set" takes.
  static const std::vector<std::string>& knownKeys();
  static bool isKnown(const std::string& key);
  // What a stand-in answers for a key that is not set (null for a key none reads).
  static nlohmann::json defaultValue(const std::string& key);

  void set(const std::string& key, nlohmann::json value);
  void remove(const std::string& key);
  // Every value set so far, for the console's display.
  const nlohmann::json& all() const { return values_; }
  void reset();

  nlohmann::json value(const std::string& key, nlohmann::json fallback = nullptr) const;
  // The value set for the key, else its default.
  nlohmann::json valueInForce(const std::string& key) const;
  std::string text(const std::string& key, const std::string& fallback) const;
  bool flag(const std::string& key, bool fallback) const;
  double number(const std::string& key, double fallback) const;

 private:
  nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace platform
