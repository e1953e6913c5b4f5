// The row builder on a fuzzed name, a fuzzed 128-byte tag and fuzzed options. Input: one byte
// of option flags, eight bytes of file length (little-endian), the first four bytes of the file,
// its last 128 bytes, then the name. The row must stay two lines whose markup no name or tag
// can change: the checks below parse it as a browser would.
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "generator/escape_name.h"
#include "generator/layout/file_row.h"
#include "metadata/id3v1_reader.h"
#include "metadata/mp3_header.h"
#include "metadata/unicode_tag.h"
#include "options/page_options.h"
#include "text/codepage_1252.h"
#include "text/shown_text.h"
#include "text/utf8.h"

namespace {

using mp3tohtml::fuzzing::check;

// Flags at 0, length at 1 to 8, head at 9 to 12, tag at 13 to 140, so the name starts at 141. The
// entry function reads with these offsets as plain numbers; change both together.
constexpr std::size_t kHeaderBytes = 1 + 8 + 4 + 128;

// All eight bits of the flags byte are taken: one more flag needs a second input byte, which moves
// every offset after it.
enum Flag : std::uint8_t {
  kMarkLinks = 1 << 0,
  kBlackMarker = 1 << 1,
  kJavascript = 1 << 2,
  kAdditionalInfo = 1 << 3,
  kBitrate = 1 << 4,
  kCommas = 1 << 5,
  kShortTagRead = 1 << 6,  // the tag read failed part-way
  kHeaderRead = 1 << 7,
};

mp3tohtml::PageOptions optionsFor(std::uint8_t flags) {
  mp3tohtml::PageOptions options;
  options.markLinks = (flags & kMarkLinks) != 0;
  options.markerColour = (flags & kBlackMarker) ? mp3tohtml::MarkerColour::black : mp3tohtml::MarkerColour::red;
  options.javascript = (flags & kJavascript) != 0;
  options.id3Popup = (flags & kAdditionalInfo) != 0;
  options.bitrate = (flags & kBitrate) != 0;
  options.commas = (flags & kCommas) != 0;
  options.markedExtensions.entries = {{"html", true}, {"htm", true}, {"shtml", false}, {"cgi", false},
                                      {"xml", false}, {"mp3", true}, {"%3F", true}};
  return options;
}

// One level of character references, as the HTML parser resolves them in text and attributes.
std::string decodeReferences(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] != '&') {
      out += text[pos++];
      continue;
    }
    const std::size_t end = text.find(';', pos);
    check(end != std::string_view::npos, "& that starts no reference", text);
    const std::string_view name = text.substr(pos + 1, end - pos - 1);
    if (name == "amp") out += '&';
    else if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "quot") out += '"';
    else {
      // Only decimal references pass: "&#39;" gives the name "#39" and the value 39, while
      // "&#x27;" stops at the x and fails the check.
      std::uint32_t value = 0;
      const auto [ptr, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), value);
      check(name.size() > 1 && name[0] == '#' && ec == std::errc() && ptr == name.data() + name.size(),
            "unknown reference", text);
      mp3tohtml::appendUtf8(out, static_cast<char32_t>(value));
    }
    // The output is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<". A second pass
    // would hide text that was escaped once too often or too seldom.
    pos = end + 1;
  }
  return out;
}

// The name as the link's text must show it: C1 controls, NUL and the bidirectional formatting
// characters as U+FFFD, other characters and the bytes of ill-formed sequences as they are.
std::string shownName(std::string_view name) {
  std::string out;
  for (std::size_t pos = 0; pos < name.size();) {
    const mp3tohtml::Utf8Step step = mp3tohtml::decodeUtf8At(name, pos);
    // The value is tested only for valid sequences; the bytes of an ill-formed one are copied
    // unchanged below.
    if (step.valid &&
        (step.value == 0 || (step.value >= 0x80 && step.value < 0xA0) || mp3tohtml::isBidiControl(step.value))) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(name, pos, step.length);
    }
    pos += step.length;
  }
  return out;
}

// First the raw text, where no tag may start and no control may stand, then the decoded text
// against the name. A line feed in the name therefore has to arrive as a reference: raw it fails
// the first loop, dropped it fails the comparison.
void checkLinkText(std::string_view text, std::string_view name) {
  for (std::size_t pos = 0; pos < text.size();) {
    const mp3tohtml::Utf8Step step = mp3tohtml::decodeUtf8At(text, pos);
    check(step.value != '<', "< in the link text", text);
    check(!step.valid || (step.value >= 0x20 && step.value != 0x7F && !(step.value >= 0x80 && step.value < 0xA0)),
          "raw control character in the link text", text);
    pos += step.length;
  }
  const std::string shown = decodeReferences(text);
  check(shown == shownName(name), "link text shows another name", text);
  // Run on the decoded text, because a character written as a reference, such as U+202E as
  // "&#8238;", is plain ASCII in the raw text and gets through the first loop.
  for (std::size_t pos = 0; pos < shown.size();) {
    const mp3tohtml::Utf8Step step = mp3tohtml::decodeUtf8At(shown, pos);
    check(!step.valid || !mp3tohtml::isBidiControl(step.value), "link text that reorders itself", text);
    pos += step.length;
  }
}

// A tag field inside the pop-up's script string, as it stands in the attribute.
void checkPopupField(std::string_view field) {
  // Checked before and after decoding, because the browser resolves references in the attribute
  // before it runs the script. "&#39;" holds no quote here, yet would end the script string once
  // decoded.
  check(field.find_first_of("'\"<>") == std::string_view::npos, "quote or angle bracket in a pop-up field", field);
  const std::string script = decodeReferences(field);  // what the script string holds
  check(script.find_first_of("'\"<>") == std::string::npos, "quote or angle bracket after the attribute", script);
  for (std::size_t pos = 0; pos < script.size();) {
    if (script[pos] != '\\') {
      check(static_cast<unsigned char>(script[pos]) >= 0x20 && script[pos] != 0x7F, "control in a pop-up field",
            script);
      ++pos;
      continue;
    }
    const std::size_t run = script.find_first_not_of('\\', pos);
    const std::size_t count = (run == std::string::npos ? script.size() : run) - pos;
    // Two backslashes stand for one literal backslash. In a run of three the last would escape
    // whatever follows, and at the end of the argument that is the closing quote.
    check(count % 2 == 0, "backslash that escapes the next character", script);
    pos += count;
  }
}

// A field as a page in UTF-8 or with accurate details shows it, quotes and apostrophes kept: in
// the attribute no double quote or angle bracket; in the script string each apostrophe escaped,
// no other backslash escaping anything, no control or bidirectional formatting character.
void checkUnicodePopupField(std::string_view field) {
  check(field.find_first_of("\"<>") == std::string_view::npos, "double quote or angle bracket in a pop-up field",
        field);
  const std::string script = decodeReferences(field);
  check(script.find_first_of("<>") == std::string::npos, "angle bracket after the attribute", script);
  for (std::size_t pos = 0; pos < script.size();) {
    if (script[pos] == '\\') {
      const std::size_t run = script.find_first_not_of('\\', pos);
      const std::size_t count = (run == std::string::npos ? script.size() : run) - pos;
      const bool apostrophe = run != std::string::npos && script[run] == '\'';
      check(count % 2 == (apostrophe ? 1 : 0), "backslash that escapes what it should not", script);
      pos = apostrophe ? run + 1 : pos + count;
      continue;
    }
    check(script[pos] != '\'', "apostrophe that ends the script string", script);
    const mp3tohtml::Utf8Step step = mp3tohtml::decodeUtf8At(script, pos);
    check(step.valid && !mp3tohtml::isControlCharacter(step.value) && !mp3tohtml::isBidiControl(step.value),
          "control, bidirectional character or ill-formed byte in a pop-up field", script);
    pos += step.length;
  }
}

// The argument of pop(3,'...'): labelled pieces between fixed markup, the size last.
void checkPopupArgument(std::string_view arg, std::string_view size, bool unicode) {
  static constexpr std::string_view kBreak = "</TD></TR><TR><TD>";
  static constexpr std::array<std::string_view, 4> kLabels = {"Artist: ", "Album: ", "Date: ", "Comment: "};
  if (arg.starts_with("No additional information")) {
    check(arg == std::string("No additional information</TD></TR><TR><TD><HR>Filesize:<B>") + std::string(size) +
                     "bytes</B></FONT>",
          "no-tag pop-up", arg);
    return;
  }
  std::size_t pos = 0;
  std::size_t nextLabel = 0;
  const auto field = [&] {
    const std::size_t end = arg.find(kBreak, pos);
    check(end != std::string_view::npos, "pop-up piece without its end", arg);
    if (unicode) {
      checkUnicodePopupField(arg.substr(pos, end - pos));
    } else {
      checkPopupField(arg.substr(pos, end - pos));
    }
    pos = end;
  };
  if (arg.starts_with("<font size=2>Title: ")) {
    pos = std::strlen("<font size=2>Title: ");
    field();
  }
  for (;;) {
    check(arg.substr(pos).starts_with(kBreak), "pop-up piece not followed by a row break", arg);
    pos += kBreak.size();
    if (arg.substr(pos).starts_with("<HR>")) break;
    for (; nextLabel < kLabels.size() && !arg.substr(pos).starts_with(kLabels[nextLabel]); ++nextLabel) {
    }
    check(nextLabel < kLabels.size(), "pop-up piece with an unknown label", arg);
    pos += kLabels[nextLabel++].size();
    field();
  }
  check(arg.substr(pos) == std::string("<HR>Filesize: <B>") + std::string(size) + "bytes</B></FONT>", "pop-up end",
        arg);
}

void checkRow(const mp3tohtml::FileRow& row, std::string_view name, std::uint64_t v, std::string_view size,
              bool unicode) {
  check(row.numberLine == "<TR><TD ALIGN=LEFT>" + std::to_string(v) + "</TD><TD>", "number line", row.numberLine);
  const std::string_view link = row.linkLine;
  check(link.find_first_of("\r\n") == std::string_view::npos, "line break inside the link line", link);
  // The encoded line too: the page holds its Windows-1252 bytes.
  check(mp3tohtml::encodeWindows1252(link).find_first_of("\r\n") == std::string::npos, "line break after encoding",
        link);

  const std::string href = "<a class=\"three\" HREF=\"/" + mp3tohtml::escapeName(name, true) + "\"";
  const std::size_t anchor = link.find("<a class=\"three\" HREF=\"");
  check(anchor != std::string_view::npos && link.substr(anchor).starts_with(href), "anchor and its href", link);
  check(std::string_view(href).substr(23, href.size() - 24).find_first_of("\"<>") == std::string_view::npos,
        "quote or angle bracket in the href", href);
  check(anchor == 0 || link.substr(0, anchor) == "@" || link.substr(0, anchor) == "<font color=red>@</font>", "marker",
        link);

  std::size_t textStart = anchor + href.size();
  if (link.substr(textStart).starts_with("onMouseOver=\"pop(3,'")) {
    static constexpr std::string_view kClose = "');\" onMouseOut = \"kill();\">";
    const std::size_t argStart = textStart + std::strlen("onMouseOver=\"pop(3,'");
    const std::size_t argEnd = link.find(kClose, argStart);
    check(argEnd != std::string_view::npos, "pop-up attribute without its end", link);
    checkPopupArgument(link.substr(argStart, argEnd - argStart), size, unicode);
    textStart = argEnd + kClose.size();
  } else {
    check(link.substr(textStart).starts_with(">"), "start tag end", link);
    textStart += 1;
  }
  const std::size_t textEnd = link.rfind("</A>");
  check(textEnd != std::string_view::npos && textEnd >= textStart, "link end", link);
  checkLinkText(link.substr(textStart, textEnd - textStart), name);
  check(link.ends_with(std::string("</TD><TD ALIGN=RIGHT>") + std::string(size) + "</TD></TR>"), "size cell", link);
}

// Lives for the whole run, so a difference found with it can depend on earlier inputs and may not
// show when the failing input is run alone.
mp3tohtml::FileRowBuilder& warmBuilder() {
  static mp3tohtml::FileRowBuilder builder;
  return builder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderBytes) return -1;  // not kept in the corpus
  const std::uint8_t flags = data[0];
  std::uint64_t length = 0;
  std::memcpy(&length, data + 1, sizeof length);
  std::array<std::uint8_t, 4> head{};
  std::memcpy(head.data(), data + 9, head.size());
  const std::span<const std::uint8_t> tagBytes(data + 13, 128);
  const std::string_view name(reinterpret_cast<const char*>(data + kHeaderBytes), size - kHeaderBytes);

  const std::size_t tailCount = (flags & kShortTagRead) ? data[1] % 128 : 128;
  const mp3tohtml::Id3v1Tag tag = mp3tohtml::decodeId3v1Tag(length | 128, tagBytes.first(tailCount));

  mp3tohtml::RowFacts facts;
  facts.length = length;
  facts.tag = &tag;
  if ((flags & kHeaderRead) != 0) facts.bitrateKbps = mp3tohtml::decodeMp3Header(head).bitrateKbps;

  mp3tohtml::PageOptions options = optionsFor(flags);
  const std::uint64_t v = length >> 40;
  mp3tohtml::FileRowBuilder fresh;
  const mp3tohtml::FileRow row = fresh.build(name, v, facts, options);

  std::string sizeText = std::to_string(length);
  if (options.commas) {
    for (std::size_t at = sizeText.size(); at > 3; at -= 3) sizeText.insert(at - 3, ",");
  }
  checkRow(row, name, v, sizeText, false);

  // The same tag as a page in UTF-8 or with accurate details shows it.
  const mp3tohtml::Id3v1Tag unicode = mp3tohtml::unicodeTag(tagBytes.first(tailCount), nullptr);
  mp3tohtml::RowFacts unicodeFacts = facts;
  unicodeFacts.tag = &unicode;
  unicodeFacts.unicodeTag = true;
  mp3tohtml::FileRowBuilder unicodeBuilder;
  checkRow(unicodeBuilder.build(name, v, unicodeFacts, options), name, v, sizeText, true);

  // A builder that has built other rows gives the same bytes.
  mp3tohtml::PageOptions again = optionsFor(flags);
  const mp3tohtml::FileRow& warm = warmBuilder().build(name, v, facts, again);
  check(warm.numberLine == row.numberLine && warm.linkLine == row.linkLine, "warm builder differs", warm.linkLine);
  return 0;
}
