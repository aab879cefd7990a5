#pragma once

#include <string>
#include <string_view>

#include "shared/Config.h"

namespace varsk {

// The salts both logins wrap a password in before hashing; the login host knows the same ones.
inline constexpr Setting kPasswordSalt1{"password_salt_1", "k3!Qw7$mP;v2^Hn8", true};
inline constexpr Setting kPasswordSalt2{"password_salt_2", "t8~Jd=4Fq@Lx7*Rb", true};

// MD5 of salt 1, the password's UTF-8 bytes and salt 2, as 32 lower-case hexadecimal digits:
// what the login exchange sends in place of the password.
std::string passwordDigest(std::string_view password);

}  // namespace varsk
