#pragma once

#include <map>
#include <string>

#include "shared/EncodingSettings.h"
#include "sim/service/ServiceCodec.h"

namespace simtest {

using Fields = std::map<std::string, std::string>;

// A field as the app sends it: AES under the default key and vector, in Base64.
inline std::string aes(const std::string& text) {
  return *sim::ServiceCodec::aesEncrypt(text, varsk::kAesKey.defaultValue,
                                        varsk::kAesIv.defaultValue);
}

// base with extra's fields set over it.
inline Fields with(Fields base, const Fields& extra) {
  for (const auto& [name, value] : extra) base[name] = value;
  return base;
}

}  // namespace simtest
