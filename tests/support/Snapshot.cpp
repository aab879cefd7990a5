#include "tests/support/Snapshot.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

namespace fs = std::filesystem;

// The test source's folder under the repository: the compiler may name the file relative to
// the build folder, so only what follows "tests/" is trusted.
fs::path snapshotFolder(const char* testFile) {
  const std::string file = testFile;
  const auto at = file.rfind("tests/");
  const fs::path relative =
      at == std::string::npos ? fs::path(file).filename() : fs::path(file.substr(at));
  return fs::path(VARSK_SOURCE_DIR) / relative.parent_path() / "snapshots";
}

bool updating() {
  const char* value = std::getenv("VARSK_UPDATE_SNAPSHOTS");
  return value && std::string(value) == "1";
}

}  // namespace

::testing::AssertionResult matchesSnapshot(const char* testFile, const std::string& name,
                                           const std::string& text) {
  const fs::path path = snapshotFolder(testFile) / (name + ".txt");
  if (updating()) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return ::testing::AssertionSuccess() << "wrote " << path;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return ::testing::AssertionFailure()
           << "no snapshot " << path << " (run with VARSK_UPDATE_SNAPSHOTS=1 to write it); "
           << "the screen:\n"
           << text;
  std::ostringstream stored;
  stored << in.rdbuf();
  if (stored.str() == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the screen differs from " << path
                                       << " (VARSK_UPDATE_SNAPSHOTS=1 rewrites it)\nexpected:\n"
                                       << stored.str() << "\nactual:\n"
                                       << text;
}

}  // namespace testsupport
