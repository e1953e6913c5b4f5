#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include <getopt.h>

#include "app/startup.h"
#include "generator/link_address.h"
#include "text/utf8.h"

namespace mp3tohtml {

namespace {

enum Code : int {
  kOutput = 'o',
  kHelp = 'h',
  kFirstLong = 1000,
  kVersion,
  kTitle,
  kHeading,
  kFooter,
  kJavascript,
  kNoJavascript,
  kFadeIn,
  kNoFadeIn,
  kFadeOut,
  kNoFadeOut,
  kPopup,
  kNoPopup,
  kBitrate,
  kNoBitrate,
  kSkipPartial,
  kNoSkipPartial,
  kCommas,
  kNoCommas,
  kCss,
  kNoCss,
  kHoverColour,
  kLinkColour,
  kTableKeyColour,
  kMarquee,
  kNoMarquee,
  kMarqueeText,
  kMarqueePosition,
  kCreationTime,
  kNoCreationTime,
  kMarkLinks,
  kNoMarkLinks,
  kMarker,
  kMarkerColour,
  kMarkedExtensions,
  kOpen,
  kStandardLinks,
  kLinkPrefix,
  kUtf8,
  kAccurateInfo,
  kPlaylist,
  kRecursive,
  kForce,
};

constexpr std::array<option, 45> kOptions = {{
    {"output", required_argument, nullptr, kOutput},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"title", required_argument, nullptr, kTitle},
    {"heading", required_argument, nullptr, kHeading},
    {"footer", required_argument, nullptr, kFooter},
    {"javascript", no_argument, nullptr, kJavascript},
    {"no-javascript", no_argument, nullptr, kNoJavascript},
    {"fade-in", no_argument, nullptr, kFadeIn},
    {"no-fade-in", no_argument, nullptr, kNoFadeIn},
    {"fade-out", no_argument, nullptr, kFadeOut},
    {"no-fade-out", no_argument, nullptr, kNoFadeOut},
    {"id3-popup", no_argument, nullptr, kPopup},
    {"no-id3-popup", no_argument, nullptr, kNoPopup},
    {"bitrate", no_argument, nullptr, kBitrate},
    {"no-bitrate", no_argument, nullptr, kNoBitrate},
    {"skip-partial", no_argument, nullptr, kSkipPartial},
    {"no-skip-partial", no_argument, nullptr, kNoSkipPartial},
    {"commas", no_argument, nullptr, kCommas},
    {"no-commas", no_argument, nullptr, kNoCommas},
    {"css", no_argument, nullptr, kCss},
    {"no-css", no_argument, nullptr, kNoCss},
    {"hover-colour", required_argument, nullptr, kHoverColour},
    {"link-colour", required_argument, nullptr, kLinkColour},
    {"table-key-colour", required_argument, nullptr, kTableKeyColour},
    {"marquee", no_argument, nullptr, kMarquee},
    {"no-marquee", no_argument, nullptr, kNoMarquee},
    {"marquee-text", required_argument, nullptr, kMarqueeText},
    {"marquee-position", required_argument, nullptr, kMarqueePosition},
    {"creation-time", no_argument, nullptr, kCreationTime},
    {"no-creation-time", no_argument, nullptr, kNoCreationTime},
    {"mark-links", no_argument, nullptr, kMarkLinks},
    {"no-mark-links", no_argument, nullptr, kNoMarkLinks},
    {"marker", required_argument, nullptr, kMarker},
    {"marker-colour", required_argument, nullptr, kMarkerColour},
    {"marked-extensions", required_argument, nullptr, kMarkedExtensions},
    {"open", no_argument, nullptr, kOpen},
    {"standard-links", no_argument, nullptr, kStandardLinks},
    {"link-prefix", required_argument, nullptr, kLinkPrefix},
    {"utf8", no_argument, nullptr, kUtf8},
    {"accurate-info", no_argument, nullptr, kAccurateInfo},
    {"playlist", no_argument, nullptr, kPlaylist},
    {"recursive", no_argument, nullptr, kRecursive},
    {"force", no_argument, nullptr, kForce},
    {nullptr, 0, nullptr, 0},
}};

template <typename Enum, std::size_t N>
struct Choice {
  std::array<std::pair<std::string_view, Enum>, N> values;
  std::string_view names;  // for the message
};

constexpr Choice<HoverColour, 3> kHoverChoice{
    {{{"green", HoverColour::green}, {"blue", HoverColour::blue}, {"red", HoverColour::red}}}, "green, blue or red"};
constexpr Choice<LinkColour, 3> kLinkChoice{
    {{{"black", LinkColour::black}, {"red", LinkColour::red}, {"blue", LinkColour::blue}}}, "black, red or blue"};
constexpr Choice<TableKeyColour, 2> kTableKeyChoice{
    {{{"green", TableKeyColour::green}, {"blue", TableKeyColour::blue}}}, "green or blue"};
constexpr Choice<MarqueePosition, 2> kPositionChoice{
    {{{"top", MarqueePosition::top}, {"bottom", MarqueePosition::bottom}}}, "top or bottom"};
constexpr Choice<MarkerColour, 2> kMarkerChoice{
    {{{"red", MarkerColour::red}, {"black", MarkerColour::black}}}, "red or black"};

class Parser {
 public:
  explicit Parser(CommandLine& line) : line_(line) {}

  void run(int argc, char* const argv[]) {
    if (argc <= 1) {
      line_.command = CliCommand::startWindows;
      return;
    }
    std::optional<std::string> extensions;
    ::optind = 0;  // a fresh scan, also when parsing twice in one process
    ::opterr = 0;
    int code;
    while ((code = ::getopt_long(argc, argv, ":o:h", kOptions.data(), nullptr)) != -1) {
      const std::string_view value = ::optarg ? ::optarg : "";
      const std::string_view given = argv[::optind - 1];
      switch (code) {
        case kHelp: line_.command = CliCommand::help; return;
        case kVersion: line_.command = CliCommand::version; return;
        case '?': return refuse(given);
        case ':': return fail(UsageError::missingValue, "option '" + std::string(given) + "' needs a value");
        case kMarkedExtensions: extensions = std::string(value); break;
        default:
          if (!apply(code, value)) return;
      }
    }
    if (extensions) line_.options.markedExtensions = markedExtensionsFrom(*extensions);
    const int operands = argc - ::optind;
    if (operands == 0) return fail(UsageError::noDirectory, "no DIRECTORY given");
    if (operands > 1) return fail(UsageError::extraDirectory, "more than one DIRECTORY given");
    line_.directory = argv[::optind];
  }

 private:
  void refuse(std::string_view given) {
    const std::string name(given.substr(0, given.find('=')));
    if (::optopt >= kFirstLong) return fail(UsageError::badValue, "option '" + name + "' takes no value");
    if (::optopt != 0) return fail(UsageError::unknownOption, std::string("unknown option '-") + static_cast<char>(::optopt) + "'");
    fail(UsageError::unknownOption, "unknown option '" + name + "'");
  }

  void fail(UsageError error, std::string message) {
    line_.error = error;
    line_.message = std::move(message);
  }

  template <typename Enum, std::size_t N>
  bool choose(Enum& field, const Choice<Enum, N>& choice, std::string_view option, std::string_view value) {
    for (const auto& [name, item] : choice.values) {
      if (name == value) {
        field = item;
        return true;
      }
    }
    fail(UsageError::badValue, "bad value '" + std::string(value) + "' for --" + std::string(option) + " (" +
                                   std::string(choice.names) + ")");
    return false;
  }

  bool apply(int code, std::string_view value) {
    PageOptions& o = line_.options;
    switch (code) {
      case kOutput: line_.output = value; return true;
      case kTitle: line_.texts.title = value; return true;
      case kHeading: line_.texts.head = value; return true;
      case kFooter: line_.texts.foot = value; return true;
      case kJavascript: o.javascriptEnabled = true; return true;
      case kNoJavascript: o.javascriptEnabled = false; return true;
      case kFadeIn: o.fadeIn = true; return true;
      case kNoFadeIn: o.fadeIn = false; return true;
      case kFadeOut: o.fadeOut = true; return true;
      case kNoFadeOut: o.fadeOut = false; return true;
      case kPopup: o.additionalInfo = true; return true;
      case kNoPopup: o.additionalInfo = false; return true;
      case kBitrate: o.includeBitrate = true; return true;
      case kNoBitrate: o.includeBitrate = false; return true;
      case kSkipPartial: o.ignoreUnderscoreAmpersand = true; return true;
      case kNoSkipPartial: o.ignoreUnderscoreAmpersand = false; return true;
      case kCommas: o.commaSizes = true; return true;
      case kNoCommas: o.commaSizes = false; return true;
      case kCss: o.cssLinks = true; return true;
      case kNoCss: o.cssLinks = false; return true;
      case kHoverColour: return choose(o.hoverColour, kHoverChoice, "hover-colour", value);
      case kLinkColour: return choose(o.linkColour, kLinkChoice, "link-colour", value);
      case kTableKeyColour: return choose(o.tableKeyColour, kTableKeyChoice, "table-key-colour", value);
      case kMarquee: o.marqueeEnabled = true; return true;
      case kNoMarquee: o.marqueeEnabled = false; return true;
      case kMarqueeText: o.marqueeText = value; return true;
      case kMarqueePosition: return choose(o.marqueePosition, kPositionChoice, "marquee-position", value);
      case kCreationTime: o.includeCreationTime = true; return true;
      case kNoCreationTime: o.includeCreationTime = false; return true;
      case kMarkLinks: o.markLinks = true; return true;
      case kNoMarkLinks: o.markLinks = false; return true;
      case kMarker:
        if (countCodePoints(value) > 1) {
          fail(UsageError::badValue, "bad value '" + std::string(value) + "' for --marker (at most one character)");
          return false;
        }
        o.markerCharacter = value;
        return true;
      case kMarkerColour: return choose(o.markerColour, kMarkerChoice, "marker-colour", value);
      case kOpen: line_.open = true; return true;
      case kStandardLinks: o.advanced.standardLinks = true; return true;
      case kLinkPrefix:
        if (!isValidLinkPrefix(value)) {
          fail(UsageError::badValue, "bad value '" + std::string(value) +
                                         "' for --link-prefix (must start and end with \"/\", without \"//\")");
          return false;
        }
        o.advanced.linkPrefix = value;
        return true;
      case kUtf8: o.advanced.utf8 = true; return true;
      case kAccurateInfo: o.advanced.accurateInfo = true; return true;
      case kPlaylist: o.advanced.playlist = true; return true;
      case kRecursive: o.advanced.recursive = true; return true;
      case kForce: o.advanced.force = true; return true;
    }
    fail(UsageError::unknownOption, "unknown option");
    return false;
  }

  CommandLine& line_;
};

std::vector<std::string_view> splitAtCommas(std::string_view list) {
  std::vector<std::string_view> parts;
  if (list.empty()) return parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    parts.push_back(list.substr(start, comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

MarkedExtensions markedExtensionsFrom(std::string_view list) {
  const std::vector<std::string_view> named = splitAtCommas(list);
  const auto isNamed = [&](std::string_view text) { return std::find(named.begin(), named.end(), text) != named.end(); };
  MarkedExtensions extensions;
  for (const std::string_view text : kStartupExtensions) extensions.entries.push_back({std::string(text), isNamed(text)});
  for (const std::string_view text : named) {
    if (std::ranges::find(kStartupExtensions, text) == std::end(kStartupExtensions)) {
      extensions.entries.push_back({std::string(text), true});
    }
  }
  return extensions;
}

CommandLine parseCommandLine(int argc, char* const argv[]) {
  CommandLine line;
  line.options.markedExtensions = markedExtensionsFrom("html,htm");
  Parser parser(line);
  parser.run(argc, argv);
  return line;
}

}  // namespace mp3tohtml
