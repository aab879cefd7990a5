#include "platform/foundation/Keychain.h"

#include <sys/stat.h>

#include <memory>

#include "platform/foundation/Files.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Text.h"

namespace platform {

namespace fs = std::filesystem;

Keychain& Keychain::standard() {
  static std::unique_ptr<Keychain> keychain;
  auto folder = Sandbox::library() / "Keychains";
  if (!keychain || keychain->folder() != folder) keychain = std::make_unique<Keychain>(folder);
  return *keychain;
}

Keychain::Keychain(fs::path folder) : folder_(std::move(folder)) {}

fs::path Keychain::itemPath(const std::string& service, const std::string& account) const {
  // Item names never come from outside as paths: both parts are hex-encoded.
  return folder_ / (hexString(service) + "-" + hexString(account) + ".item");
}

bool Keychain::set(const std::string& service, const std::string& account,
                   const std::string& secret) {
  createPrivateFolders(folder_);
  ::chmod(folder_.c_str(), kPrivateFolderMode);
  return writeFileAtomically(itemPath(service, account), secret, kPrivateFileMode);
}

std::optional<std::string> Keychain::get(const std::string& service,
                                         const std::string& account) const {
  return readFile(itemPath(service, account));
}

bool Keychain::remove(const std::string& service, const std::string& account) {
  std::error_code ec;
  return fs::remove(itemPath(service, account), ec);
}

bool Keychain::contains(const std::string& service, const std::string& account) const {
  std::error_code ec;
  return fs::exists(itemPath(service, account), ec);
}

}  // namespace platform
