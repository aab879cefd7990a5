/*
 * Checks that platform::parseUrl splits an absolute URL into a lowercased scheme and host, an
 * optional port, a path that defaults to "/" and a query without its '?'. Any text that is not an
 * absolute URL gives an empty result.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/Url.h"

namespace {

TEST(NetUrl, AbsoluteUrlsSplitIntoTheirParts) {
  struct Case {
    std::string text;
    std::string scheme, host;
    std::optional<int> port;
    std::string path, query;
  };
  for (const auto& c : std::vector<Case>{
           {"http://127.0.0.1:8381/pc/login/confirm?client=pc&key=K1", "http", "127.0.0.1", 8381,
            "/pc/login/confirm", "client=pc&key=K1"},
           {"HTTPS://Login.Example.COM", "https", "login.example.com", std::nullopt, "/", ""},
           {"http://user:pw@evil.example/?&key=K", "http", "evil.example", std::nullopt, "/",
            "&key=K"},
           {"http://127.0.0.1@evil.example/x", "http", "evil.example", std::nullopt, "/x", ""},
           {"ftp://127.0.0.1/f", "ftp", "127.0.0.1", std::nullopt, "/f", ""},
       }) {
    SCOPED_TRACE(c.text);
    auto url = platform::parseUrl(c.text);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, c.scheme);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->path, c.path);
    EXPECT_EQ(url->query, c.query);
  }
}

TEST(NetUrl, TextThatIsNoAbsoluteUrlGivesNothing) {
  // Rejected cases include text with no scheme, a relative path, an empty host, a space in the
  // host and port 99999. The last string is built with an explicit length of 11, so its embedded
  // NUL is kept.
  for (const std::string& text : std::vector<std::string>{
           "", "no key here", "a&key=K1", "/pc/login?&key=K", "http:///?&key=K",
           "http://exa mple.com/", "http://127.0.0.1:99999/", std::string("http://a\0b/", 11)}) {
    EXPECT_FALSE(platform::parseUrl(text)) << text;
  }
}

}  // namespace
