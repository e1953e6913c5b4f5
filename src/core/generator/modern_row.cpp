/*
 * Assembles the HTML of table rows, one for a file or one for a subdirectory, in a single string
 * that is reused from row to row. Both row methods restart that string and return a reference to
 * it, so a returned row holds only until the next call on the same builder. Cells without a value
 * are still written, empty, which keeps the columns lined up.
 */
#include "generator/modern_row.h"

#include <utility>

#include "generator/clock_texts.h"
#include "generator/html_text.h"
#include "generator/link_address.h"
#include "generator/size_text.h"
#include "text/decimal.h"

namespace mp3tohtml {

ModernRowBuilder::ModernRowBuilder(std::string addressPrefix, bool playButtons)
    : addressPrefix_(std::move(addressPrefix)), playButtons_(playButtons) {}

void ModernRowBuilder::appendTextCell(std::string_view text) {
  row_ += "<td>";
  appendTagText(row_, text);
  row_ += "</td>";
}

const std::string& ModernRowBuilder::fileRow(std::string_view name, std::uint64_t number, const ModernRowFacts& facts) {
  row_.assign("<tr><td>");
  if (facts.playable && playButtons_) row_ += R"(<button type="button" aria-label="Play"></button>)";
  row_ += "</td><td>";
  // Taken before the digits go in, so it is the offset of the first digit. directoryRow() leaves
  // it as it was.
  numberAt_ = row_.size();
  appendDecimal(row_, number);
  row_ += R"(</td><th scope="row"><a href=")";
  row_ += addressPrefix_;
  appendLinkSegment(row_, name, true);
  row_ += "\">";
  appendNameText(row_, name);
  row_ += "</a></th>";

  appendTextCell(facts.artist);
  appendTextCell(facts.title);
  appendTextCell(facts.album);
  appendTextCell(facts.year);
  appendTextCell(facts.genre);
  row_ += "<td>";
  if (facts.seconds) appendPlayTime(row_, *facts.seconds);
  row_ += "</td><td>";
  if (facts.bitrateKbps) {
    appendDecimal(row_, static_cast<std::uint64_t>(*facts.bitrateKbps));
    row_ += " kbit/s";
  }
  row_ += R"(</td><td title=")";
  appendSizeText(row_, facts.bytes, true);
  row_ += facts.bytes == 1 ? " byte\">" : " bytes\">";
  appendDesktopSize(row_, facts.bytes);
  row_ += "</td><td>";
  if (const std::optional<UtcMinute> when = utcMinuteOf(facts.modified)) {
    row_ += R"(<time datetime=")";
    appendMachineTime(row_, *when);
    row_ += "\">";
    appendShownUtcTime(row_, *when);
    row_ += "</time>";
  }
  row_ += "</td></tr>";
  return row_;
}

const std::string& ModernRowBuilder::directoryRow(std::string_view name, std::string_view address) {
  row_.assign(R"(<tr><td></td><td></td><th scope="row"><a href=")");
  // Goes in as given, without addressPrefix_ or encoding, so the caller passes it whole and
  // already encoded.
  row_ += address;
  row_ += "\">";
  appendNameText(row_, name);
  row_ += "/</a></th>";
  // Three cells are written above, so 12 columns leave 9 empty ones.
  for (int column = 3; column < kModernColumns; ++column) row_ += "<td></td>";
  row_ += "</tr>";
  return row_;
}

}  // namespace mp3tohtml
