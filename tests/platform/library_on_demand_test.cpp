// A library opened on first use that is not there ends the program with the loader's reason,
// as a library missing at start did.
#include <gtest/gtest.h>

#include "platform/foundation/LibraryOnDemand.h"

namespace {

TEST(LibraryOnDemandDeathTest, AMissingLibraryOrFunctionEndsTheProgramSayingWhich) {
  static platform::LibraryOnDemand absent("libvarsk-absent.so.9");
  EXPECT_DEATH(absent.function("anything"), "cannot load libvarsk-absent.so.9: ");
  static platform::LibraryOnDemand zlib("libz.so.1");
  EXPECT_NE(zlib.function("zlibVersion"), nullptr);
  EXPECT_DEATH(zlib.function("varsk_no_such_function"), "cannot load varsk_no_such_function: ");
}

}  // namespace
