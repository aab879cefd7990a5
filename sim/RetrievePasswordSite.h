#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "sim/HttpServer.h"
#include "sim/SimAccounts.h"

namespace sim {

// The user centre's password retrieval, a site of the static host in two forms:
//
//   GET  /h5/retrieve         the account form (Tolven account, mobile number or e-mail)
//   POST /h5/retrieve/verify  `account`: an account the maker knows gets the new-password
//                             form; any other the account form again, with why
//   POST /h5/retrieve/done    `account`, `pwd`, `pwd2`: a new password of 6 to 15 letters
//                             and digits, typed twice alike, is stored and the done page
//                             leads back to the app ("telk://back"); else the form again
//
// Pages are the templates under static/h5/retrieve/ ("{message}", "{account}" filled in); a
// data set without them has no such site.
class RetrievePasswordSite {
 public:
  static constexpr const char* kPath = "/h5/retrieve";
  static constexpr const char* kVerifyPath = "/h5/retrieve/verify";
  static constexpr const char* kDonePath = "/h5/retrieve/done";

  // Reads the accounts of `dataDir` (none when it has no accounts.json) and the templates of
  // `staticDir`.
  void open(const std::filesystem::path& dataDir, const std::filesystem::path& staticDir);
  // Where a new password goes (the login host's accounts); false when it cannot be stored.
  // Without one the site keeps it itself. Any thread.
  void setPasswordStore(std::function<bool(const SimAccount&, const std::string&)> store);
  // The reply for a request of the site, or nothing for any other path. Any thread.
  std::optional<HttpReply> serve(const HttpRequestView& request) const;

  // The new password stored for an account name by this site, if any.
  std::optional<std::string> storedPassword(const std::string& account) const;

 private:
  HttpReply page(const std::string& file, const std::string& message,
                 const std::string& account) const;
  const SimAccount* find(const std::string& text) const;

  std::optional<SimAccounts> accounts_;
  std::filesystem::path templates_;
  mutable std::mutex mutex_;
  std::function<bool(const SimAccount&, const std::string&)> store_;
  mutable std::map<std::string, std::string> stored_;
};

}  // namespace sim
