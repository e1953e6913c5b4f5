#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mp3tohtml::testing {

// A tolerant reading of a page as a browser's tokenizer would see it: tags, attributes
// (quoted either way or bare), text, comments, and script contents skipped as raw text.
struct HtmlTag {
  std::string name;                               // lower case
  std::map<std::string, std::string> attributes;  // lower-case names, values with entities decoded
  std::vector<std::string> attributeOrder;        // as written, repeats included
};

struct HtmlAnchor {
  HtmlTag tag;
  std::string text;  // the text up to </a>, entities decoded
};

struct HtmlScan {
  std::vector<HtmlTag> tags;  // start tags in page order
  std::vector<HtmlAnchor> anchors;
};

// page: UTF-8 text.
HtmlScan scanHtml(std::string_view page);

// &amp; &lt; &gt; &quot; &apos; &#N; &#xN; decoded into UTF-8; anything else kept as it stands.
std::string decodeEntities(std::string_view text);

}  // namespace mp3tohtml::testing
