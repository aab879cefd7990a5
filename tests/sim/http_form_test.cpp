/*
 * Checks sim::HttpForm's decoders against literal inputs, each compared with expected pairs, parts
 * or std::nullopt. URL-encoded bodies keep field order and leave malformed escapes as they came.
 * The multipart boundary is read from a Content-Type header within a length bound. Multipart
 * bodies give fields and files, or nothing when cut or past a bound.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/HttpForm.h"

using sim::HttpForm;
using sim::HttpPairs;

namespace {

TEST(HttpFormTest, UrlEncodedFieldsDecodeInOrderAndBrokenOnesStayAsTheyCame) {
  struct Case {
    std::string text;
    HttpPairs fields;
  };
  // Empty segments between '&' give no field, a name without '=' gets an empty value, and '+'
  // becomes a space even beside a bad escape.
  const std::vector<Case> cases{
      {"a=1&b=%E4%B8%AD+%2B&a=2", {{"a", "1"}, {"b", "中 +"}, {"a", "2"}}},
      {"&&x&y=&=z", {{"x", ""}, {"y", ""}, {"", "z"}}},
      {"bad=%zz+1&end=%4", {{"bad", "%zz 1"}, {"end", "%4"}}},
      {"bytes=%FF%FE", {{"bytes", "%FF%FE"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HttpForm::decodeUrlEncoded(c.text), c.fields);
  }

  // Each field here ends in '&', which adds none, so this is exactly kMaxFields fields; one more
  // makes the whole decode nullopt rather than a truncated list.
  std::string most;
  for (std::size_t i = 0; i < HttpForm::kMaxFields; ++i) most += "f=" + std::to_string(i) + "&";
  ASSERT_TRUE(HttpForm::decodeUrlEncoded(most));
  EXPECT_EQ(HttpForm::decodeUrlEncoded(most)->size(), HttpForm::kMaxFields);
  EXPECT_EQ(HttpForm::decodeUrlEncoded(most + "one=more"), std::nullopt);
}

// The parameter name matches in any case, a quoted value may hold ';' and spaces, and an absent,
// empty or over-long (kMaxBoundary + 1) boundary gives nullopt.
TEST(HttpFormTest, TheBoundaryComesFromTheContentTypeWithinItsLength) {
  EXPECT_EQ(HttpForm::multipartBoundary("multipart/form-data; boundary=b0undary"), "b0undary");
  EXPECT_EQ(HttpForm::multipartBoundary("multipart/form-data; charset=utf-8; BOUNDARY=\"a;b c\""),
            "a;b c");
  EXPECT_EQ(HttpForm::multipartBoundary("multipart/form-data"), std::nullopt);
  EXPECT_EQ(HttpForm::multipartBoundary("multipart/form-data; boundary="), std::nullopt);
  EXPECT_EQ(HttpForm::multipartBoundary("multipart/form-data; boundary=" +
                                        std::string(HttpForm::kMaxBoundary + 1, 'b')),
            std::nullopt);
}

// One part: the delimiter line, its head lines, the blank line, then the content and the CRLF that
// belongs to the next delimiter.
std::string formPart(const std::string& head, const std::string& content) {
  return "--b0undary\r\n" + head + "\r\n\r\n" + content + "\r\n";
}

TEST(HttpFormTest, AMultipartBodyGivesItsFieldsAndFilesOrNothingWhenCut) {
  // Preamble and epilogue are skipped, and the file's bytes hold a near-delimiter that must not
  // end it. The "nick" part has no filename but carries a Content-Type, yet it still lands in
  // files; head names match in any case.
  const std::string whole =
      "preamble for no one\r\n" +
      formPart("Content-Disposition: form-data; name=\"command\"", "Upload") +
      formPart(
          "Content-Disposition: form-data; name=\"uploadFile\"; filename=\"a;b.png\"\r\n"
          "Content-Type: image/png",
          std::string("\0\r\n--b0undar", 13)) +
      formPart("content-type: text/plain\r\nCONTENT-DISPOSITION: form-data; name=nick", "玩家") +
      "--b0undary--\r\nepilogue";
  auto form = HttpForm::decodeMultipart(whole, "b0undary");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->fields, (HttpPairs{{"command", "Upload"}}));
  ASSERT_EQ(form->files.size(), 2u);
  EXPECT_EQ(form->files[0].fieldName, "uploadFile");
  EXPECT_EQ(form->files[0].fileName, "a;b.png");
  EXPECT_EQ(form->files[0].contentType, "image/png");
  EXPECT_EQ(form->files[0].bytes, std::string("\0\r\n--b0undar", 13));
  EXPECT_EQ(form->files[1].fieldName, "nick");
  EXPECT_EQ(form->files[1].contentType, "text/plain");
  EXPECT_EQ(form->files[1].bytes, "玩家");

  const std::string field = formPart("Content-Disposition: form-data; name=\"a\"", "1");
  struct Case {
    std::string name, body;
  };
  // Any of these gives nullopt, not the parts read so far, including a body with no closing
  // delimiter.
  const std::vector<Case> refused{
      {"cut in a part",
       field + "--b0undary\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n2"},
      {"cut after a part", field},
      {"a head without its blank line", "--b0undary\r\nContent-Disposition: form-data\r\n"},
      {"a head past its bound",
       formPart("X-Long: " + std::string(HttpForm::kMaxPartHead, 'h'), "1") + "--b0undary--"},
      {"no delimiter at all", "just text"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HttpForm::decodeMultipart(c.body, "b0undary"), std::nullopt);
  }

  // kMaxFields parts pass; one more part refuses the body.
  std::string most;
  for (std::size_t i = 0; i < HttpForm::kMaxFields; ++i) most += field;
  ASSERT_TRUE(HttpForm::decodeMultipart(most + "--b0undary--", "b0undary"));
  EXPECT_EQ(HttpForm::decodeMultipart(most + field + "--b0undary--", "b0undary"), std::nullopt);
}

}  // namespace
