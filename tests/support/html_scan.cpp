/*
 * Reads a page in one pass from left to right, with pos_ as the shared position that each step
 * moves forward. Scanner::run decides at each '<' whether a comment, end tag, start tag or plain
 * text follows. Start tags are collected in page order, and links are also kept as anchors whose
 * text gathers until their end tag. Entities are decoded only once a whole attribute value or
 * anchor text has been cut out, so a decoded '<' or quote never acts as markup.
 */
#include "support/html_scan.h"

#include <cctype>
#include <charconv>

#include "text/utf8.h"

namespace mp3tohtml::testing {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast matters: std::tolower is undefined for negative values, which bytes of UTF-8 text can
  // be where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

class Scanner {
 public:
  explicit Scanner(std::string_view page) : page_(page) {}

  HtmlScan run() {
    std::string text;
    while (pos_ < page_.size()) {
      if (page_[pos_] != '<') {
        text.push_back(page_[pos_++]);
        continue;
      }
      // Text before a '<' goes to the open anchor, or is dropped outside one. Text left after the
      // last '<' needs no flush, since an anchor's text is stored only at its end tag.
      flushText(text);
      if (page_.substr(pos_, 4) == "<!--") {
        const std::size_t end = page_.find("-->", pos_ + 4);
        // A comment that is never closed takes the rest of the page.
        pos_ = end == std::string_view::npos ? page_.size() : end + 3;
        continue;
      }
      if (pos_ + 1 < page_.size() && page_[pos_ + 1] == '/') {
        const std::size_t end = page_.find('>', pos_);
        const std::string name = lower(page_.substr(pos_ + 2, end == std::string_view::npos ? 0 : end - pos_ - 2));
        pos_ = end == std::string_view::npos ? page_.size() : end + 1;
        // inAnchor_ is set only when an anchor is pushed, so back() exists here. A stray end tag
        // is ignored, and an anchor that is never closed keeps empty text.
        if (name == "a" && inAnchor_) {
          // The pieces around nested tags are joined before decoding: "Rock <b>&amp;</b> Roll"
          // inside a link becomes "Rock & Roll".
          scan_.anchors.back().text = decodeEntities(anchorText_);
          inAnchor_ = false;
        }
        continue;
      }
      if (pos_ + 1 < page_.size() && std::isalpha(static_cast<unsigned char>(page_[pos_ + 1]))) {
        HtmlTag tag = readTag();
        if (tag.name == "a") {
          inAnchor_ = true;
          anchorText_.clear();
          // The anchor takes a copy, because the tag itself is moved into the list of tags below.
          scan_.anchors.push_back(HtmlAnchor{tag, ""});
        }
        // Stops at the closing tag without consuming it, so that the end tag branch reads it on
        // the next round.
        if (tag.name == "script") skipRawText("</script");
        scan_.tags.push_back(std::move(tag));
        continue;
      }
      // A '<' that starts no tag, as in "a < b", is text. A doctype lands here too and is read as
      // text.
      text.push_back(page_[pos_++]);
      continue;
    }
    return scan_;
  }

 private:
  void flushText(std::string& text) {
    if (inAnchor_) anchorText_ += text;
    text.clear();
  }

  // Expects pos_ at the '<' and leaves it past the '>', or at the end of the page, where the tag
  // is returned with what was read so far.
  HtmlTag readTag() {
    HtmlTag tag;
    ++pos_;  // '<'
    const std::size_t start = pos_;
    while (pos_ < page_.size() && !isSpace(page_[pos_]) && page_[pos_] != '>' && page_[pos_] != '/') ++pos_;
    tag.name = lower(page_.substr(start, pos_ - start));
    for (;;) {
      while (pos_ < page_.size() && (isSpace(page_[pos_]) || page_[pos_] == '/')) ++pos_;
      if (pos_ >= page_.size()) return tag;
      if (page_[pos_] == '>') {
        ++pos_;
        return tag;
      }
      // The loop must move on each round: the character here is either part of a name or a '=',
      // which is consumed below with an empty name.
      const std::size_t nameStart = pos_;
      while (pos_ < page_.size() && !isSpace(page_[pos_]) && page_[pos_] != '=' && page_[pos_] != '>' &&
             page_[pos_] != '/') {
        ++pos_;
      }
      const std::string name = lower(page_.substr(nameStart, pos_ - nameStart));
      while (pos_ < page_.size() && isSpace(page_[pos_])) ++pos_;
      std::string value;
      if (pos_ < page_.size() && page_[pos_] == '=') {
        ++pos_;
        while (pos_ < page_.size() && isSpace(page_[pos_])) ++pos_;
        if (pos_ < page_.size() && (page_[pos_] == '"' || page_[pos_] == '\'')) {
          const char quote = page_[pos_++];
          // Only the same quote ends the value, so a '>' or the other quote inside it is kept.
          const std::size_t end = page_.find(quote, pos_);
          const std::size_t stop = end == std::string_view::npos ? page_.size() : end;
          value = std::string(page_.substr(pos_, stop - pos_));
          pos_ = end == std::string_view::npos ? page_.size() : end + 1;
        } else {
          // A '/' does not end a bare value, so href=music/a.mp3 stays in one piece.
          const std::size_t valueStart = pos_;
          while (pos_ < page_.size() && !isSpace(page_[pos_]) && page_[pos_] != '>') ++pos_;
          value = std::string(page_.substr(valueStart, pos_ - valueStart));
        }
      }
      tag.attributeOrder.push_back(name);
      tag.attributes.emplace(name, decodeEntities(value));  // the first of repeats counts
    }
  }

  void skipRawText(std::string_view closing) {
    // Lowering changes no lengths, so an offset found in the copy also fits page_. The closing
    // text must be given in lower case.
    const std::string lowered = lower(page_.substr(pos_));
    const std::size_t end = lowered.find(closing);
    pos_ = end == std::string::npos ? page_.size() : pos_ + end;
  }

  std::string_view page_;
  std::size_t pos_ = 0;
  HtmlScan scan_;
  bool inAnchor_ = false;
  std::string anchorText_;
};

}  // namespace

// Decoded output is not read again, so "&amp;lt;" gives "&lt;" and not "<".
std::string decodeEntities(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] != '&') {
      out.push_back(text[pos++]);
      continue;
    }
    const std::size_t semi = text.find(';', pos);
    if (semi == std::string_view::npos) {
      out.push_back(text[pos++]);
      continue;
    }
    const std::string_view body = text.substr(pos + 1, semi - pos - 1);
    static const std::map<std::string_view, std::string_view> kNamed = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
    if (auto named = kNamed.find(body); named != kNamed.end()) {
      out.append(named->second);
      pos = semi + 1;
      continue;
    }
    if (body.size() >= 2 && body[0] == '#') {
      const bool hex = body[1] == 'x' || body[1] == 'X';
      const std::string_view digits = body.substr(hex ? 2 : 1);
      std::uint32_t value = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
      // The number must fill the whole body: "&#x41;" gives "A", while "&#12z;", "&#x;" and
      // numbers too big for 32 bits stay as written.
      if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty()) {
        appendUtf8(out, static_cast<char32_t>(value));
        pos = semi + 1;
        continue;
      }
    }
    // Only the '&' is copied, so an entity further on is still found. In "R&B &lt;3" the first
    // body is "B &lt", which matches nothing; the later "&lt;" then decodes to give "R&B <3".
    out.push_back(text[pos++]);
  }
  return out;
}

HtmlScan scanHtml(std::string_view page) {
  Scanner scanner(page);
  return scanner.run();
}

}  // namespace mp3tohtml::testing
