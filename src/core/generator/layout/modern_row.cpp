/*
 * Writes the table rows of the modern page, as HTML and as JSON entries. One column table drives
 * both kinds of HTML row: a file row calls each column's cell writer, while a directory row fills
 * the name cell alone. The JSON entry has its own fixed order, which must match kModernDataKeys
 * rather than the table. All three row methods build into the same buffer and return a reference
 * to it, so a caller must copy a row before asking for the next.
 */
#include "generator/layout/modern_row.h"

#include <array>
#include <utility>

#include "generator/clock_texts.h"
#include "generator/html_text.h"
#include "generator/link_address.h"
#include "generator/size_text.h"
#include "text/decimal.h"

namespace mp3tohtml {

// What a cell of a file row is written from.
struct ModernCell {
  // The builder's own row buffer, so a cell writer appends straight to the row.
  std::string& out;
  std::string_view name;
  std::uint64_t number;
  const ModernRowFacts& facts;
  const std::string& addressPrefix;
  bool playButtons;
  // Refers to the builder's member, which is how the offset outlives the call that builds the row.
  std::size_t& numberAt;
};

namespace {

void textCell(ModernCell& c, std::string_view text) {
  c.out += '>';
  appendTagText(c.out, text);
}

void playCell(ModernCell& c) {
  c.out += '>';
  if (c.facts.playable && c.playButtons) c.out += R"(<button type="button" aria-label="Play"></button>)";
}

// Notes the offset before the digits go in. ModernLayout builds its rows with number 0 and later
// skips exactly one character at this offset, so that number must stay a single digit there.
void numberCell(ModernCell& c) {
  c.out += '>';
  c.numberAt = c.out.size();
  appendDecimal(c.out, c.number);
}

void nameCell(ModernCell& c) {
  c.out += R"(><a href=")";
  c.out += c.addressPrefix;
  appendLinkSegment(c.out, c.name, true);
  c.out += "\">";
  appendNameText(c.out, c.name);
  c.out += "</a>";
}

void lengthCell(ModernCell& c) {
  c.out += '>';
  if (c.facts.seconds) appendPlayTime(c.out, *c.facts.seconds);
}

void bitrateCell(ModernCell& c) {
  c.out += '>';
  if (!c.facts.bitrateKbps) return;
  appendDecimal(c.out, static_cast<std::uint64_t>(*c.facts.bitrateKbps));
  c.out += " kbit/s";
}

// The exact count in its title, which the script sorts by.
void sizeCell(ModernCell& c) {
  c.out += R"( title=")";
  appendSizeText(c.out, c.facts.bytes, true);
  c.out += c.facts.bytes == 1 ? " byte\">" : " bytes\">";
  appendDesktopSize(c.out, c.facts.bytes);
}

void modifiedCell(ModernCell& c) {
  c.out += '>';
  const std::optional<UtcMinute> when = utcMinuteOf(c.facts.modified);
  // A time that gives no UTC minute leaves the cell empty, and shownMinute then gives null for the
  // same file.
  if (!when) return;
  c.out += R"(<time datetime=")";
  appendMachineTime(c.out, *when);
  c.out += "\">";
  appendShownUtcTime(c.out, *when);
  c.out += "</time>";
}

// The less a column tells beside the name, the wider the window it folds away in: on a phone's
// 390 px the play button, the name and the length stay.
constexpr auto kColumns = std::to_array<ModernColumn>({
    {"play", "Play", ColumnKind::play, 0, playCell},
    {"n", "No.", ColumnKind::number, 1100, numberCell},
    {kModernNameKey, "Name", ColumnKind::text, 0, nameCell},
    {"artist", "Artist", ColumnKind::text, 600, [](ModernCell& c) { textCell(c, c.facts.artist); }},
    {"title", "Title", ColumnKind::text, 600, [](ModernCell& c) { textCell(c, c.facts.title); }},
    {"album", "Album", ColumnKind::text, 800, [](ModernCell& c) { textCell(c, c.facts.album); }},
    {"year", "Year", ColumnKind::text, 800, [](ModernCell& c) { textCell(c, c.facts.year); }},
    {"genre", "Genre", ColumnKind::text, 1100, [](ModernCell& c) { textCell(c, c.facts.genre); }},
    {"length", "Length", ColumnKind::number, 0, lengthCell},
    {"bitrate", "Bitrate", ColumnKind::number, 1100, bitrateCell},
    {"size", "Size", ColumnKind::number, 800, sizeCell},
    {"modified", "Modified", ColumnKind::text, 800, modifiedCell},
});

// Leaves the tag open after the class, so that a cell writer can add attributes, as sizeCell does
// with its title. Whoever fills the cell must therefore write the ">" itself, even for an empty
// one.
void openCell(std::string& row, std::string_view key) {
  row += key == kModernNameKey ? R"(<th scope="row" class="c-)" : R"(<td class="c-)";
  row += key;
  row += '"';
}

// Must test the same key as openCell, or the tags would not pair.
void closeCell(std::string& row, std::string_view key) { row += key == kModernNameKey ? "</th>" : "</td>"; }

}  // namespace

std::span<const ModernColumn> modernColumns() { return kColumns; }

ModernRowBuilder::ModernRowBuilder(std::string addressPrefix, bool playButtons)
    : addressPrefix_(std::move(addressPrefix)), playButtons_(playButtons) {}

const std::string& ModernRowBuilder::fileRow(std::string_view name, std::uint64_t number, const ModernRowFacts& facts) {
  row_.assign("<tr>");
  ModernCell cell{row_, name, number, facts, addressPrefix_, playButtons_, numberAt_};
  for (const ModernColumn& column : kColumns) {
    openCell(row_, column.key);
    column.cell(cell);
    closeCell(row_, column.key);
  }
  row_ += "</tr>";
  return row_;
}

namespace {

void appendJsonString(std::string& out, std::string_view text, void (*append)(std::string&, std::string_view)) {
  out += '"';
  append(out, text);
  out += '"';
}

void appendJsonNumber(std::string& out, std::optional<std::int64_t> value) {
  if (!value) {
    out += "null";
    return;
  }
  if (*value < 0) out += '-';
  // Negating after the cast to unsigned keeps the lowest 64-bit value from overflowing: -5 becomes
  // 2^64 - 5, and 0 minus that wraps to 5.
  appendDecimal(out, *value < 0 ? 0 - static_cast<std::uint64_t>(*value) : static_cast<std::uint64_t>(*value));
}

// The minute a modified cell shows, as seconds since 1970.
std::optional<std::int64_t> shownMinute(std::int64_t modified) {
  if (!utcMinuteOf(modified)) return std::nullopt;
  // Division truncates towards zero, so a negative remainder takes one more minute off to round
  // down: -30 gives 0 - 1, thus -60, while 90 gives 60 and -60 stays as it is.
  const std::int64_t minute = modified / 60 - (modified % 60 < 0 ? 1 : 0);
  return minute * 60;
}

}  // namespace

// Leaves numberAt_ alone, so the offset of the last file row still holds afterwards.
const std::string& ModernRowBuilder::dataRow(std::string_view name, const ModernRowFacts& facts) {
  row_.assign("[\"");
  appendJsonNameText(row_, addressPrefix_);
  // Percent-encoding leaves no quote or backslash in the name, so unlike the prefix it needs no
  // JSON escaping.
  appendLinkSegment(row_, name, true);
  row_ += '"';
  row_ += ',';
  appendJsonString(row_, name, appendJsonNameText);
  for (const std::string_view text : {facts.artist, facts.title, facts.album, facts.year, facts.genre}) {
    row_ += ',';
    appendJsonString(row_, text, appendJsonTagText);
  }
  row_ += ',';
  appendJsonNumber(row_, facts.seconds);
  row_ += ',';
  appendJsonNumber(row_, facts.bitrateKbps);
  row_ += ',';
  appendDecimal(row_, facts.bytes);
  row_ += ",\"";
  // Goes between the quotes unescaped, so the size text must hold no quote or backslash.
  appendDesktopSize(row_, facts.bytes);
  row_ += "\",";
  appendJsonNumber(row_, shownMinute(facts.modified));
  // The same condition as in playCell, so that drawn and written rows agree on the button.
  row_ += facts.playable && playButtons_ ? ",1]" : ",0]";
  return row_;
}

// The address goes into the attribute as given, so it must arrive already encoded; the name is
// escaped here.
const std::string& ModernRowBuilder::directoryRow(std::string_view name, std::string_view address) {
  row_.assign("<tr>");
  for (const ModernColumn& column : kColumns) {
    openCell(row_, column.key);
    // Columns without content still get their cell, which keeps the name under its heading.
    row_ += '>';
    if (column.key == kModernNameKey) {
      row_ += R"(<a href=")";
      row_ += address;
      row_ += "\">";
      appendNameText(row_, name);
      row_ += "/</a>";
    }
    closeCell(row_, column.key);
  }
  row_ += "</tr>";
  return row_;
}

}  // namespace mp3tohtml
