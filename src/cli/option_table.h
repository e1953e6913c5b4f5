#pragma once

#include <array>
#include <climits>
#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

#include "cli/command_line.h"
#include "generator/link_address.h"
#include "options/record_of.h"
#include "text/utf8.h"

// Every option of the command line, once: what getopt_long is given, the help and the messages
// for values it refuses are made from this table, and so can shell completions and a manual page.

namespace mp3tohtml {

// What an option is given, which is also what a shell can complete after it.
enum class OptionKind {
  command,   // another job instead of a run: --help, --version
  flag,      // --x turns a setting on; nothing turns it off, as it is off by default
  flagPair,  // --x turns a setting on, the generated --no-x off; the last one given wins
  choice,    // one word of a fixed list
  text,      // any text
};

// The one operand, the directory whose page is written: what a shell completes with directories.
inline constexpr std::string_view kOperandName = "DIRECTORY";

struct OptionName {
  constexpr OptionName(const char* longName, char letter = 0) : longName(longName), letter(letter) {}
  std::string_view longName;  // without "--"
  char letter;                // the short name, 0 for none
};

struct CommandLineOption {
  OptionName name;
  OptionKind kind;
  std::string_view help = {};                    // a flag pair's and a choice's default are appended to it
  std::string_view argument = {};                // what the help calls a text's value: NAME, TEXT...
  std::span<const std::string_view> words = {};  // a choice's, in the order the help lists them
  std::string_view rule = {};     // why a text's value may be refused; a choice's words say it themselves
  std::string_view refusal = {};  // when set, a refused value's whole message: this, then the value
  CliCommand command = CliCommand::generate;
  void (*setFlag)(CommandLine&, bool on) = nullptr;
  bool (*isOn)(const CommandLine&) = nullptr;
  // Stores a choice's or a text's value, or leaves everything as it was and returns false.
  bool (*store)(CommandLine&, std::string_view value) = nullptr;
  std::string_view (*chosen)(const CommandLine&) = nullptr;  // a choice's word for its field
};

struct OptionSection {
  std::string_view heading;
  std::span<const CommandLineOption> options;
};

namespace option_table {

// The part of a command line that holds the fields of a Record, const where the line is.
template <typename Record, typename Line>
constexpr auto& partOf(Line& line) {
  if constexpr (std::is_same_v<Record, PageOptions>) {
    return line.options;
  } else if constexpr (std::is_same_v<Record, AdvancedOptions>) {
    return line.options.advanced;
  } else if constexpr (std::is_same_v<Record, PageTexts>) {
    return line.texts;
  } else {
    static_assert(std::is_same_v<Record, CommandLine>);
    return line;
  }
}

template <auto Field, typename Line>
constexpr auto& fieldOf(Line& line) {
  return partOf<typename RecordOf<decltype(Field)>::type>(line).*Field;
}

inline void assign(std::string& field, std::string_view value) { field = value; }
inline void assign(MarkedExtensions& field, std::string_view value) { field = markedExtensionsFrom(value); }

template <typename Enum>
struct ChoiceWord {
  std::string_view word;
  Enum value;
};

template <auto& Words>
inline constexpr auto kWordsOf = [] {
  std::array<std::string_view, std::size(Words)> words{};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = Words[i].word;
  return words;
}();

template <CliCommand Command>
constexpr CommandLineOption command(OptionName name, std::string_view help) {
  return {.name = name, .kind = OptionKind::command, .help = help, .command = Command};
}

template <auto Field, OptionKind Kind>
constexpr CommandLineOption flagOfKind(OptionName name, std::string_view help) {
  return {.name = name,
          .kind = Kind,
          .help = help,
          .setFlag = [](CommandLine& line, bool on) { fieldOf<Field>(line) = on; },
          .isOn = [](const CommandLine& line) { return fieldOf<Field>(line); }};
}

template <auto Field>
constexpr CommandLineOption flag(OptionName name, std::string_view help) {
  return flagOfKind<Field, OptionKind::flag>(name, help);
}

template <auto Field>
constexpr CommandLineOption flagPair(OptionName name, std::string_view help) {
  return flagOfKind<Field, OptionKind::flagPair>(name, help);
}

template <auto Field, auto& Words>
constexpr CommandLineOption choice(OptionName name, std::string_view help = {}) {
  return {.name = name,
          .kind = OptionKind::choice,
          .help = help,
          .words = kWordsOf<Words>,
          .store =
              [](CommandLine& line, std::string_view value) {
                for (const auto& [word, item] : Words) {
                  if (word == value) {
                    fieldOf<Field>(line) = item;
                    return true;
                  }
                }
                return false;
              },
          .chosen =
              [](const CommandLine& line) {
                for (const auto& [word, item] : Words) {
                  if (fieldOf<Field>(line) == item) return word;
                }
                return std::string_view();
              }};
}

// Accepts is a bool(std::string_view), or nullptr for any text.
template <auto Field, auto Accepts = nullptr>
constexpr CommandLineOption text(OptionName name, std::string_view argument, std::string_view help,
                                 std::string_view rule = {}, std::string_view refusal = {}) {
  return {.name = name,
          .kind = OptionKind::text,
          .help = help,
          .argument = argument,
          .rule = rule,
          .refusal = refusal,
          .store = [](CommandLine& line, std::string_view value) {
            if constexpr (!std::is_null_pointer_v<decltype(Accepts)>) {
              if (!Accepts(value)) return false;
            }
            assign(fieldOf<Field>(line), value);
            return true;
          }};
}

inline bool atMostOneCharacter(std::string_view text) { return countCodePoints(text) <= 1; }
inline bool notEmpty(std::string_view text) { return !text.empty(); }

// A name the page can have inside its directory (empty stands for the default one).
inline bool isPlainFileName(std::string_view name) {
  return name.find('/') == std::string_view::npos && name != "." && name != ".." && name.size() <= NAME_MAX;
}

inline constexpr ChoiceWord<HoverColour> kHoverColours[] = {
    {"green", HoverColour::green}, {"blue", HoverColour::blue}, {"red", HoverColour::red}};
inline constexpr ChoiceWord<LinkColour> kLinkColours[] = {
    {"black", LinkColour::black}, {"red", LinkColour::red}, {"blue", LinkColour::blue}};
inline constexpr ChoiceWord<TableKeyColour> kTableKeyColours[] = {{"green", TableKeyColour::green},
                                                                  {"blue", TableKeyColour::blue}};
inline constexpr ChoiceWord<MarqueePosition> kMarqueePositions[] = {{"top", MarqueePosition::top},
                                                                    {"bottom", MarqueePosition::bottom}};
inline constexpr ChoiceWord<MarkerColour> kMarkerColours[] = {{"red", MarkerColour::red},
                                                              {"black", MarkerColour::black}};
inline constexpr ChoiceWord<PageStyle> kPageStyles[] = {{"classic", PageStyle::classic}, {"modern", PageStyle::modern}};

// The help lists the sections, and their options, in this order.

inline constexpr CommandLineOption kPageFileOptions[] = {
    text<&CommandLine::output, isPlainFileName>({"output", 'o'}, "NAME",
                                                "page file name (default index.html; empty means index.html)", {},
                                                "--output takes a file name, not a path: "),
    text<&PageTexts::title>("title", "TEXT", "page title (default \"Shared Files\")"),
    text<&PageTexts::head>("heading", "TEXT", "heading above the table (default \"Complete Directory\")"),
    text<&PageTexts::foot>("footer", "TEXT", "footer below the table; may be empty"),
};

inline constexpr CommandLineOption kScriptOptions[] = {
    flagPair<&PageOptions::javascript>("javascript", "scripts on the page"),
    flagPair<&PageOptions::fadeIn>("fade-in", "fade the background in when the page loads"),
    flagPair<&PageOptions::fadeOut>("fade-out", "fade the background out when the page is left"),
    flagPair<&PageOptions::id3Popup>("id3-popup", "pop-up box with each file's ID3 tag"),
};

inline constexpr CommandLineOption kRowOptions[] = {
    flagPair<&PageOptions::bitrate>("bitrate", "bitrate after each MP3 link"),
    flagPair<&PageOptions::skipPartial>("skip-partial", "leave out names starting with \"_\" or \"&\""),
    flagPair<&PageOptions::commas>("commas", "thousands commas in sizes"),
    flagPair<&PageOptions::markLinks>("mark-links", "marker before links to marked extensions"),
    text<&PageOptions::marker, atMostOneCharacter>("marker", "CHAR", "the marker, zero or one character (default @)",
                                                   "at most one character"),
    choice<&PageOptions::markerColour, kMarkerColours>("marker-colour"),
    text<&PageOptions::markedExtensions>("marked-extensions", "LIST",
                                         "comma-separated extensions to mark (default html,htm)"),
};

inline constexpr CommandLineOption kColourOptions[] = {
    flagPair<&PageOptions::css>("css", "styled links"),
    choice<&PageOptions::hoverColour, kHoverColours>("hover-colour"),
    choice<&PageOptions::linkColour, kLinkColours>("link-colour"),
    choice<&PageOptions::tableKeyColour, kTableKeyColours>("table-key-colour"),
};

inline constexpr CommandLineOption kMarqueeOptions[] = {
    flagPair<&PageOptions::marquee>("marquee", "scrolling text"),
    text<&PageOptions::marqueeText>("marquee-text", "TEXT", "its text"),
    choice<&PageOptions::marqueePosition, kMarqueePositions>("marquee-position"),
    flagPair<&PageOptions::creationTime>("creation-time", "creation date and time at the bottom"),
};

inline constexpr CommandLineOption kAdvancedOptions[] = {
    flag<&AdvancedOptions::standardLinks>("standard-links", "RFC 3986 link addresses (space as %20), charset declared"),
    text<&AdvancedOptions::linkPrefix, isValidLinkPrefix>(
        "link-prefix", "PATH", "links start with PATH, e.g. /music/rock/ (default /)", kLinkPrefixRule),
    flag<&AdvancedOptions::utf8>("utf8", "write the page in UTF-8 instead of Windows-1252"),
    flag<&AdvancedOptions::accurateInfo>("accurate-info", "bitrate, sampling rate and ID3v2 tags from the real stream"),
    flag<&AdvancedOptions::playlist>("playlist", "also write index.m3u and a \"Play all\" link to it"),
    flag<&AdvancedOptions::recursive>("recursive", "a page in every subdirectory too (not hidden, not symlinked)"),
    flag<&AdvancedOptions::force>("force", "with --recursive, replace pages this program did not write"),
    choice<&AdvancedOptions::style, kPageStyles>("style", "modern: a player, tag columns, sorting, a filter"),
};

inline constexpr CommandLineOption kOtherOptions[] = {
    flag<&CommandLine::watch>("watch", "then keep the pages current as files change, until SIGINT or SIGTERM"),
    flag<&CommandLine::open>("open", "open the written page with the desktop's default program"),
    text<&CommandLine::cache, notEmpty>(
        "cache", "FILE", "keep what streams were read as in FILE (default in $XDG_CACHE_HOME or ~/.cache)",
        "a file's path, not empty"),
    flag<&CommandLine::noCache>("no-cache", "read every stream; no cache is read or made"),
    flag<&CommandLine::strictPath>("strict-path",
                                   "refuse a DIRECTORY reached through a symlink or below one others may write"),
    command<CliCommand::help>({"help", 'h'}, "show this help"),
    command<CliCommand::version>("version", "show the version"),
};

}  // namespace option_table

inline constexpr std::array<OptionSection, 7> kOptionSections = {{
    {"Page file and texts", option_table::kPageFileOptions},
    {"Scripts", option_table::kScriptOptions},
    {"Rows", option_table::kRowOptions},
    {"Colours", option_table::kColourOptions},
    {"Marquee and creation time", option_table::kMarqueeOptions},
    {"Today's servers and files (all off by default; without them the page is the classic one)",
     option_table::kAdvancedOptions},
    {"Other", option_table::kOtherOptions},
}};

}  // namespace mp3tohtml
