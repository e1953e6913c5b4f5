/*
 * Ties control names to fields of PageOptions through constant tables, so that a control can be
 * looked up by name and its field read or written without a branch per control. Flags and texts
 * are reached through member pointers, option buttons through a pair of functions that
 * choiceControl makes. The enabling rules stand apart from these: they name check boxes of the
 * flag table, and controlEnabled reads both together.
 */
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "options/page_options.h"

namespace mp3tohtml {

// Which control of the options window feeds which field of PageOptions.

struct FlagControl {
  std::string_view name;
  // A pointer to a member, not to a value: it is applied to an options object at each use, so one
  // table serves any PageOptions.
  bool PageOptions::*field;
};

inline constexpr std::array<FlagControl, 11> kFlagControls = {{
    {"Check1", &PageOptions::javascriptEnabled},
    {"Check2", &PageOptions::fadeIn},
    {"Check3", &PageOptions::fadeOut},
    {"Check11", &PageOptions::additionalInfo},
    {"Check14", &PageOptions::includeBitrate},
    {"Check13", &PageOptions::ignoreUnderscoreAmpersand},
    {"Check10", &PageOptions::commaSizes},
    {"Check6", &PageOptions::cssLinks},
    {"Check4", &PageOptions::marqueeEnabled},
    {"Check5", &PageOptions::includeCreationTime},
    {"Check12", &PageOptions::markLinks},
}};

// One option button: on when its field holds its value; turning it on stores the value.
struct ChoiceControl {
  std::string_view name;
  // Plain function pointers let buttons over fields of different enum types share one array.
  bool (*isOn)(const PageOptions&);
  void (*turnOn)(PageOptions&);
};

// Field and Value are template arguments, so the lambdas capture nothing and convert to function
// pointers. For Option1, isOn compares tableKeyColour with green and turnOn stores green.
template <auto Field, auto Value>
constexpr ChoiceControl choiceControl(std::string_view name) {
  return ChoiceControl{name, [](const PageOptions& o) { return o.*Field == Value; },
                       [](PageOptions& o) { o.*Field = Value; }};
}

// Buttons over one field exclude each other by themselves: turning on Option2 stores blue in
// tableKeyColour, after which Option1's isOn gives false.
inline constexpr std::array<ChoiceControl, 14> kChoiceControls = {{
    choiceControl<&PageOptions::tableKeyColour, TableKeyColour::green>("Option1"),
    choiceControl<&PageOptions::tableKeyColour, TableKeyColour::blue>("Option2"),
    choiceControl<&PageOptions::marqueePosition, MarqueePosition::top>("Option4"),
    choiceControl<&PageOptions::marqueePosition, MarqueePosition::bottom>("Option5"),
    choiceControl<&PageOptions::hoverColour, HoverColour::green>("check7"),
    choiceControl<&PageOptions::hoverColour, HoverColour::blue>("check8"),
    choiceControl<&PageOptions::hoverColour, HoverColour::red>("check9"),
    choiceControl<&PageOptions::linkColour, LinkColour::black>("Option3"),
    choiceControl<&PageOptions::linkColour, LinkColour::red>("Option6"),
    choiceControl<&PageOptions::linkColour, LinkColour::blue>("Option7"),
    choiceControl<&PageOptions::sizeUnit, SizeUnit::bytes>("Option8"),
    choiceControl<&PageOptions::sizeUnit, SizeUnit::kilobytes>("Option9"),
    choiceControl<&PageOptions::markerColour, MarkerColour::black>("Option10"),
    choiceControl<&PageOptions::markerColour, MarkerColour::red>("Option11"),
}};

struct TextControl {
  std::string_view name;
  std::string PageOptions::*field;
};

inline constexpr std::array<TextControl, 2> kTextControls = {{
    {"Text1", &PageOptions::marqueeText},
    {"Text2", &PageOptions::markerCharacter},
}};

// A check box whose value decides whether other controls take input; no rule changes a value.
struct EnablingRule {
  std::string_view checkBox;
  // Owns nothing: the arrays it views must outlive it, as the constants below do.
  std::span<const std::string_view> follows;
};

inline constexpr std::array<std::string_view, 3> kScriptControls = {"Check2", "Check3", "Check11"};
inline constexpr std::array<std::string_view, 3> kMarqueeControls = {"Text1", "Option4", "Option5"};
inline constexpr std::array<std::string_view, 3> kHoverControls = {"check7", "check8", "check9"};
inline constexpr std::array<std::string_view, 7> kMarkerControls = {"Text2",   "List1",    "Option10", "Option11",
                                                                    "Command3", "Command2", "Text3"};

// Each check box here must also be in kFlagControls, spelled the same, or its controls would stay
// disabled.
inline constexpr std::array<EnablingRule, 4> kEnablingRules = {{
    {"Check1", kScriptControls},
    {"Check4", kMarqueeControls},
    {"Check6", kHoverControls},
    {"Check12", kMarkerControls},
}};

// Whether a control takes input under the rules, for the options as they stand. Option9 never does.
bool controlEnabled(const PageOptions& options, std::string_view name);

}  // namespace mp3tohtml
