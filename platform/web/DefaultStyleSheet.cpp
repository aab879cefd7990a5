/*
 * Builds the style sheet text that page styling starts from: a fixed block of element rules for
 * display, spacing, type, tables and form fields, followed by generated rules for table
 * cellpadding values 0 to 30. Each call assembles and returns a fresh string.
 */
#include "platform/web/DefaultStyleSheet.h"

namespace platform {

namespace {

// The rules after `td, th { padding: 1px }` win where they match, by specificity rather than
// order. For example, `input[type="checkbox"]` (one attribute, one element) beats `input` for
// width and height, and the button rule's `width: auto` beats `input`'s 150px for submit inputs.
// `table[border]` cell borders skip tables whose border attribute is exactly "0".
const char* const kDefaultStyleSheet = R"css(
html { display: block; position: relative; }
head, title, meta, link, style, script, base, template, noscript, datalist, [hidden] {
  display: none;
}
body { display: block; margin: 8px; line-height: 1.2; }
address, article, aside, blockquote, center, dd, details, dir, div, dl, dt, fieldset,
figcaption, figure, footer, form, header, hgroup, hr, legend, main, menu, nav, ol, p, pre,
section, summary, ul { display: block; }
p, dl, blockquote, figure, ul, ol, menu, dir { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
h1, h2, h3, h4, h5, h6 { display: block; font-weight: bold; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; }
h4 { margin-top: 1.33em; margin-bottom: 1.33em; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; }
ul, menu, dir { list-style-type: disc; padding-left: 40px; }
ol { list-style-type: decimal; padding-left: 40px; }
ul ul, ol ul { list-style-type: circle; }
ul ul, ul ol, ol ol, ol ul { margin-top: 0; margin-bottom: 0; }
li { display: list-item; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
caption { display: table-caption; text-align: center; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { font-weight: bold; text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
hr {
  margin: 0.5em auto; border-style: solid; border-width: 1px;
  border-color: #9a9a9a #eeeeee #eeeeee #9a9a9a;
}
pre, code, kbd, samp, tt { font-family: monospace; }
pre { white-space: pre; margin-top: 1em; margin-bottom: 1em; }
b, strong { font-weight: bold; }
i, em, cite, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: smaller; }
big { font-size: larger; }
sub { position: relative; top: 0.25em; font-size: smaller; }
sup { position: relative; top: -0.45em; font-size: smaller; }
center { text-align: center; }
a:link, a[href] { color: #0000ee; text-decoration: underline; cursor: pointer; }
img { display: inline-block; }
table[border] { border-style: outset; border-color: #808080; }
table[border]:not([border="0"]) > * > tr > td, table[border]:not([border="0"]) > * > tr > th {
  border: 1px inset #808080;
}
br { display: block; }
label { cursor: default; }
input, select, textarea, button {
  display: inline-block; font-size: 13px; color: black; vertical-align: middle;
}
input, select, textarea {
  border: 1px solid #767676; background-color: white; padding: 1px 2px;
  width: 150px; height: 18px;
}
textarea { width: 180px; height: 36px; }
select { width: 120px; }
option, optgroup { display: none; }
input[type="hidden"] { display: none; }
input[type="checkbox"], input[type="radio"] { width: 13px; height: 13px; padding: 0; margin: 3px; }
button, input[type="submit"], input[type="button"], input[type="reset"] {
  width: auto; height: auto; padding: 1px 6px; border: 1px solid #767676;
  border-radius: 3px; background-color: #efefef; text-align: center; white-space: nowrap;
}
)css";

}  // namespace

// The fixed sheet comes first and the generated cellpadding rules follow it.
std::string defaultStyleSheet() {
  std::string css = kDefaultStyleSheet;
  // A rule for each cellpadding pages use.
  for (int padding = 0; padding <= 30; ++padding) {
    // Each value gives one rule. For 5 that rule is `table[cellpadding="5"] > * > tr > td,
    // table[cellpadding="5"] > * > tr > th { padding: 5px; }`. The attribute must match exactly,
    // so "5px", " 5" or 31 match no rule, and their cells keep the sheet's 1px.
    const std::string n = std::to_string(padding);
    // The `> * >` step requires one wrapping element between the table and its rows. The
    // selector's specificity (one attribute, three elements) outranks the plain `td, th` padding.
    css += "table[cellpadding=\"" + n + "\"] > * > tr > td, table[cellpadding=\"" + n +
           "\"] > * > tr > th { padding: " + n + "px; }\n";
  }
  // The result is about 31 rules longer than the fixed sheet.
  return css;
}

}  // namespace platform
