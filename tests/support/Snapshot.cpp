#include "tests/support/Snapshot.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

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

// One line of a text; the last one may lack its newline, which then counts as a difference.
struct Line {
  std::string text;
  bool ended = true;
  bool operator==(const Line&) const = default;
};

std::vector<Line> splitLines(const std::string& text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back({text.substr(start), false});
      break;
    }
    lines.push_back({text.substr(start, end - start), true});
    start = end + 1;
  }
  return lines;
}

enum class Op { kSame, kRemoved, kAdded };

// The edit script of a longest common subsequence; only the part between the common head and
// tail is tabled, which keeps a change in a long screen cheap.
std::vector<Op> editScript(const std::vector<Line>& a, const std::vector<Line>& b) {
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
    ++tail;
  const std::size_t n = a.size() - head - tail, m = b.size() - head - tail;
  // lcs[i][j]: the longest common run of a's middle from i and b's middle from j.
  std::vector<std::vector<std::size_t>> lcs(n + 1, std::vector<std::size_t>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      lcs[i][j] = a[head + i] == b[head + j] ? lcs[i + 1][j + 1] + 1
                                             : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  std::vector<Op> ops(head, Op::kSame);
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[head + i] == b[head + j]) {
      ops.push_back(Op::kSame);
      ++i, ++j;
    } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
      ops.push_back(Op::kRemoved);
      ++i;
    } else {
      ops.push_back(Op::kAdded);
      ++j;
    }
  }
  ops.insert(ops.end(), tail, Op::kSame);
  return ops;
}

}  // namespace

std::string lineDiff(const std::string& expected, const std::string& actual, int context) {
  const auto a = splitLines(expected), b = splitLines(actual);
  const auto ops = editScript(a, b);
  const auto reach = static_cast<std::size_t>(std::max(context, 0));
  // Which steps are shown: every change and the unchanged lines within reach of one.
  std::vector<bool> shown(ops.size(), false);
  for (std::size_t k = 0; k < ops.size(); ++k) {
    if (ops[k] == Op::kSame) continue;
    const std::size_t from = k > reach ? k - reach : 0;
    for (std::size_t s = from; s < std::min(ops.size(), k + reach + 1); ++s) shown[s] = true;
  }
  std::string out;
  std::size_t i = 0, j = 0;  // the next line of each text
  bool inHunk = false;
  for (std::size_t k = 0; k < ops.size(); ++k) {
    if (!shown[k]) {
      inHunk = false;
    } else {
      if (!inHunk) out += "@@ line " + std::to_string(i + 1) + " @@\n";
      inHunk = true;
      const Line& line = ops[k] == Op::kAdded ? b[j] : a[i];
      out += ops[k] == Op::kSame ? "  " : ops[k] == Op::kRemoved ? "- " : "+ ";
      out += line.text + "\n";
      if (!line.ended) out += "\\ no newline at the end\n";
    }
    if (ops[k] != Op::kAdded) ++i;
    if (ops[k] != Op::kRemoved) ++j;
  }
  return out;
}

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
  return ::testing::AssertionFailure()
         << "the screen differs from " << path
         << " (VARSK_UPDATE_SNAPSHOTS=1 rewrites it); - expected, + actual:\n"
         << lineDiff(stored.str(), text);
}

}  // namespace testsupport
