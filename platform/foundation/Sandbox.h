#pragma once

#include <filesystem>

namespace platform {

// The app's sandbox: Documents, tmp, Library/Caches and Library/Preferences under one home.
// The home comes from --home, else VARSK_HOME, else the user's data directory.
class Sandbox {
 public:
  static std::filesystem::path home();
  // Makes the folders. Stores opened on the old home (user defaults, keychain) reopen on the
  // new one the next time they are asked for.
  static void setHome(const std::filesystem::path& home);
  // Changes with every setHome (0 before the first): a store asked for on every request
  // checks this instead of building its path again.
  static unsigned homeGeneration();
  // Reads --home DIR (or --home=DIR) from the arguments; falls back as above.
  static void setUpFromArguments(int argc, char** argv);
  static std::filesystem::path defaultHome();

  static std::filesystem::path documents();
  static std::filesystem::path tmp();
  static std::filesystem::path library();
  static std::filesystem::path caches();
  static std::filesystem::path preferences();

  // The application package's resources (pictures, city list, sounds).
  static std::filesystem::path resources();
  static void setResources(const std::filesystem::path& dir);
  static std::filesystem::path resource(const std::string& name);
};

}  // namespace platform
