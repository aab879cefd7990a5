// Every picture the code names is in the application package under a name the phone's lookup
// finds ("x.png" as x.png, x@2x.png or x@3x.png; a name without extension as .png or .jpg). The
// names are read from the sources: quoted names ending in .png or .jpg, and the names handed to
// the picture calls, directly or through a constant of the same class.
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Image.h"

namespace {

namespace fs = std::filesystem;

// Folders whose code shows pictures of the package: the app's and the platform's own views.
const char* const kFolders[] = {"app",  "account", "encyclopedia", "activities",
                                "home", "im",      "platform/ui"};

// Files the app writes into its sandbox, not pictures of the package.
const std::set<std::string> kWrittenFiles = {"tmp123.png", "tmp123.jpg", "tmp12345.png",
                                             "tmp12345.jpg"};

// Names the code builds from numbers or keeps in tables without an extension, where no
// reading of the sources can tell them from other words.
std::vector<std::string> builtNames() {
  std::vector<std::string> names;
  for (int level = 1; level <= 9; ++level) names.push_back("VIP" + std::to_string(level) + ".png");
  for (int line = 1; line <= 4; ++line) names.push_back("img_top" + std::to_string(line));
  return names;
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct Source {
  fs::path path;
  std::string text;
  std::map<std::string, std::string> constants;
};

// The argument text of each call of `function` (up to its closing parenthesis).
std::vector<std::string> callArguments(const std::string& text, const std::string& function) {
  std::vector<std::string> out;
  for (std::size_t at = text.find(function + "("); at != std::string::npos;
       at = text.find(function + "(", at + 1)) {
    std::size_t i = at + function.size() + 1;
    int depth = 1;
    std::string argument;
    for (; i < text.size() && depth > 0; ++i) {
      if (text[i] == '(') ++depth;
      if (text[i] == ')' && --depth == 0) break;
      argument += text[i];
    }
    out.push_back(argument);
  }
  return out;
}

// Constants "kName = \"text\"" defined in a file.
std::map<std::string, std::string> constantsIn(const std::string& text) {
  static const std::regex definition(R"re(\b(k[A-Z]\w*)\s*=\s*"([^"]*)")re");
  std::map<std::string, std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), definition), end; it != end; ++it)
    out[(*it)[1]] = (*it)[2];
  return out;
}

class PictureNames {
 public:
  explicit PictureNames(const fs::path& root) {
    for (const char* folder : kFolders)
      for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::string text = readAll(entry.path());
        auto constants = constantsIn(text);
        sources_.push_back({entry.path(), std::move(text), std::move(constants)});
      }
    for (const auto& source : sources_) collect(source);
  }

  const std::map<std::string, std::string>& used() const { return used_; }
  const std::vector<std::string>& unresolved() const { return unresolved_; }

 private:
  void add(const std::string& name, const Source& where) {
    if (!name.empty() && !kWrittenFiles.count(name)) used_.emplace(name, where.path.string());
  }

  // A constant named in `file`: defined in the file, its header or source twin, or the class
  // that qualifies it; else (a base class's) wherever it is defined, when every definition
  // agrees.
  std::optional<std::string> resolve(const std::string& qualifier, const std::string& constant,
                                     const Source& file) {
    std::set<std::string> anywhere;
    for (const auto& source : sources_) {
      auto it = source.constants.find(constant);
      if (it == source.constants.end()) continue;
      const bool twin = source.path.parent_path() == file.path.parent_path() &&
                        source.path.stem() == file.path.stem();
      const bool owner = !qualifier.empty() && source.path.stem() == qualifier;
      if (twin || owner) return it->second;
      anywhere.insert(it->second);
    }
    if (anywhere.size() == 1) return *anywhere.begin();
    return std::nullopt;
  }

  void collect(const Source& source) {
    static const std::regex quotedPicture(R"re("([^"\s/]+\.(png|jpg))")re");
    for (std::sregex_iterator it(source.text.begin(), source.text.end(), quotedPicture), end;
         it != end; ++it)
      add((*it)[1], source);
    static const std::regex literal(R"re("([^"]*)")re");
    static const std::regex constant(R"re(\b(?:(\w+)::)?(k[A-Z]\w*)\b)re");
    for (const char* call : {"Image::named", "setLeftBtnWithImgName", "setRightBtnWithImgName"})
      for (const auto& argument : callArguments(source.text, call)) {
        // A name put together from pieces is none of its pieces (see builtNames).
        if (argument.find('+') != std::string::npos) continue;
        for (std::sregex_iterator it(argument.begin(), argument.end(), literal), end; it != end;
             ++it)
          add((*it)[1], source);
        for (std::sregex_iterator it(argument.begin(), argument.end(), constant), end; it != end;
             ++it) {
          if (auto value = resolve((*it)[1], (*it)[2], source))
            add(*value, source);
          else
            unresolved_.push_back(std::string((*it)[0]) + " in " + source.path.string());
        }
      }
  }

  std::vector<Source> sources_;
  std::map<std::string, std::string> used_;  // name -> a file naming it
  std::vector<std::string> unresolved_;
};

TEST(PictureNames, EveryPictureTheCodeNamesIsInThePackage) {
  const fs::path resources = platform::Sandbox::resources();
  PictureNames names(resources.parent_path());
  EXPECT_TRUE(names.unresolved().empty())
      << "picture constants the test cannot read: " << ::testing::PrintToString(names.unresolved());
  // The reading finds the code's pictures at all: the tab icons and the back button among them.
  ASSERT_GT(names.used().size(), 100u);
  EXPECT_TRUE(names.used().count("back.png"));
  EXPECT_TRUE(names.used().count("chatto_bg_normal.png"));
  EXPECT_TRUE(names.used().count("imfriend")) << "a name through a constant, without extension";
  EXPECT_TRUE(names.used().count("success")) << "a name through a ternary of constants";

  std::vector<std::string> missing;
  for (const auto& [name, file] : names.used())
    if (platform::Image::named(name)->isEmpty()) missing.push_back(name + " (" + file + ")");
  for (const auto& name : builtNames())
    if (platform::Image::named(name)->isEmpty()) missing.push_back(name + " (built)");
  EXPECT_TRUE(missing.empty()) << missing.size() << " pictures missing from " << resources.string()
                               << ": " << ::testing::PrintToString(missing);
}

}  // namespace
