#pragma once

// Pages written to take the engine past what a page may cost, each under the fetching caps, one
// a class of fault, with the sheets and pictures they name. The hostile pages test shows how each
// ends; the page benchmark measures what the app's own thread and memory do while each loads.

#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "tests/platform/page_processes.h"
#include "tests/platform/web_pictures.h"

namespace pagetest {

// One address of the hostile pages, as a server hands it out.
struct HostileResource {
  std::string path, body;
  const char* type = "text/html; charset=utf-8";
  double delaySeconds = 0;
};

// The pages by name ("/" and the name is the page's address).
inline const std::vector<std::string>& hostilePageNames() {
  static const std::vector<std::string> names{
      "tables", "selector", "imports", "media",     "not",          "sheets",    "attributes",
      "divs",   "divs20",   "spans20", "misnested", "slow-picture", "slow-sheet"};
  return names;
}

// Every page and what it names.
inline std::vector<HostileResource> hostileResources() {
  const char* css = "text/css";
  std::vector<HostileResource> served{
      {"/tables", copies("<table><tr><td>", 18) + "表" + copies("</td></tr></table>", 18)},
      {"/selector", "<style>.c0 div div div div {color:red}</style>" + copies("<div>", 200) +
                        "选择器" + copies("</div>", 200)},
      // Two sheets that import each other, one that imports itself, and one imported by a
      // quoted address.
      {"/imports", "<link rel=stylesheet href=a.css><link rel=stylesheet href=c.css><p>导入</p>"},
      {"/a.css", "@import url(b.css); @import \"q.css\"; p{color:#f00}", css},
      {"/b.css", "@import url(a.css);", css},
      {"/c.css", "@import url(c.css);", css},
      {"/q.css", "p{font-size:30px}", css},
      {"/media", "<style>" + copies("@media screen{", 10000) + "p{color:red}" + copies("}", 10000) +
                     "</style><p>媒体</p>"},
      {"/not", "<style>p" + copies(":not(", 20000) + "a" + copies(")", 20000) +
                   "{color:red}</style><p>否定</p>"},
      {"/sheets", copies("<link rel=stylesheet href=big.css>", 12) + "<p>样式</p>"},
      {"/divs", copies("<div>", 99000) + "深层"},
      {"/divs20", "<html><body>" + copies("<div>", 20000) + "deep</body></html>"},
      {"/spans20", "<html><body>" + copies("<span>", 20000) + "deep</body></html>"},
      {"/misnested", copies("<b><p>", 1000) + "错套"},
      {"/slow.png", webtest::solidPng(10, 10, platform::Color::red()), "image/png", 30},
      {"/slow-picture", "<p>慢图</p><img src=slow.png>"},
      {"/slow.css", "p{color:red}", css, 30},
      {"/slow-sheet", "<link rel=stylesheet href=slow.css><p>慢样式</p>"},
  };
  std::string sheet;
  for (int i = 0; sheet.size() < 1990000; ++i)
    sheet += ".r" + std::to_string(i) + " div p{color:#123456;margin:1px 2px}\n";
  served.push_back({"/big.css", sheet, css});
  std::string attributes = "<div";
  for (int i = 0; i < 50000; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
  served.push_back({"/attributes", attributes + ">属性</div>"});
  return served;
}

}  // namespace pagetest
