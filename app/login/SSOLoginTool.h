#pragma once

#include <string>
#include <string_view>

namespace varsk {

// The IM login: the login exchange for the IM server's service, which keeps the IM session
// record `sso_verify_2` and the credentials of its last attempt in `userSavedPwd_2`. One shared
// instance; main loop only.
class SSOLoginTool {
 public:
  static SSOLoginTool& sharedInstance();

  SSOLoginTool(const SSOLoginTool&) = delete;
  SSOLoginTool& operator=(const SSOLoginTool&) = delete;

  // Blocks for the whole exchange (up to its 60-second budget plus the host-name resolution).
  // The login result code: 0 on success. A failure removes the IM session record and logs the
  // IM client out.
  int loginWithAccount(const std::string& account, int type, const std::string& pwd);

  // MD5 of the text's UTF-8 bytes, 32 lower-case hexadecimal digits.
  std::string md5EncryptWithContent(std::string_view content) const;

 private:
  SSOLoginTool() = default;
};

}  // namespace varsk
