#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/advanced_options_draft.h"
#include "app/option_inputs.h"
#include "options/advanced_options.h"
#include "options/page_options.h"
#include "options/page_texts.h"
#include "options/record_of.h"

namespace mp3tohtml {

// Which control of which window shows or edits which option or field. The windows find their
// controls by these names (the objectNames their layout tables give them); past this table the
// code speaks of roles only.

// Whether a control takes input, as the record it edits stands; none: it always does.
template <class Record>
using TakesInput = bool (*)(const Record&);

// A check box and the flag it shows and sets. While `impliedOn` holds the box shows checked and
// takes no input, whatever the flag holds.
template <class Record>
struct FlagControl {
  std::string_view name;
  bool Record::*field;
  TakesInput<Record> takesInput = nullptr;
  TakesInput<Record> impliedOn = nullptr;
};

// A text box and the text it shows and sets.
template <class Record>
struct TextControl {
  std::string_view name;
  std::string Record::*field;
  TakesInput<Record> takesInput = nullptr;
};

// An option button: on when its field holds its value; turning it on stores the value.
template <class Record>
struct ChoiceControl {
  std::string_view name;
  bool (*isOn)(const Record&);
  void (*turnOn)(Record&);
  TakesInput<Record> takesInput = nullptr;
};

template <auto Field, auto Value, class Record = typename RecordOf<decltype(Field)>::type>
constexpr ChoiceControl<Record> choiceControl(std::string_view name, TakesInput<Record> takesInput = nullptr) {
  return ChoiceControl<Record>{name, [](const Record& o) { return o.*Field == Value; },
                               [](Record& o) { o.*Field = Value; }, takesInput};
}

// The options window.

inline constexpr std::array<FlagControl<PageOptions>, 11> kOptionFlags = {{
    {"Check1", &PageOptions::javascript},
    {"Check2", &PageOptions::fadeIn, scriptEffectsTakeInput},
    {"Check3", &PageOptions::fadeOut, scriptEffectsTakeInput},
    {"Check11", &PageOptions::id3Popup, scriptEffectsTakeInput},
    {"Check14", &PageOptions::bitrate},
    {"Check13", &PageOptions::skipPartial},
    {"Check10", &PageOptions::commas},
    {"Check6", &PageOptions::css},
    {"Check4", &PageOptions::marquee},
    {"Check5", &PageOptions::creationTime},
    {"Check12", &PageOptions::markLinks},
}};

// Sizes are always in bytes: Option8 stays as its layout row checks it, and Option9 (kilobytes)
// never takes input, as its row has it.
inline constexpr std::array<ChoiceControl<PageOptions>, 12> kOptionChoices = {{
    choiceControl<&PageOptions::tableKeyColour, TableKeyColour::green>("Option1"),
    choiceControl<&PageOptions::tableKeyColour, TableKeyColour::blue>("Option2"),
    choiceControl<&PageOptions::marqueePosition, MarqueePosition::top>("Option4", marqueeSettingsTakeInput),
    choiceControl<&PageOptions::marqueePosition, MarqueePosition::bottom>("Option5", marqueeSettingsTakeInput),
    choiceControl<&PageOptions::hoverColour, HoverColour::green>("check7", hoverColourTakesInput),
    choiceControl<&PageOptions::hoverColour, HoverColour::blue>("check8", hoverColourTakesInput),
    choiceControl<&PageOptions::hoverColour, HoverColour::red>("check9", hoverColourTakesInput),
    choiceControl<&PageOptions::linkColour, LinkColour::black>("Option3"),
    choiceControl<&PageOptions::linkColour, LinkColour::red>("Option6"),
    choiceControl<&PageOptions::linkColour, LinkColour::blue>("Option7"),
    choiceControl<&PageOptions::markerColour, MarkerColour::black>("Option10", linkMarkSettingsTakeInput),
    choiceControl<&PageOptions::markerColour, MarkerColour::red>("Option11", linkMarkSettingsTakeInput),
}};

inline constexpr TextControl<PageOptions> kMarqueeTextBox{"Text1", &PageOptions::marqueeText, marqueeSettingsTakeInput};
inline constexpr TextControl<PageOptions> kLinkMarkBox{"Text2", &PageOptions::marker, linkMarkSettingsTakeInput};
inline constexpr std::array<TextControl<PageOptions>, 2> kOptionTexts = {kMarqueeTextBox, kLinkMarkBox};

// The marked extensions: the list, the box an extension is typed into, and the two commands.
struct ExtensionControls {
  std::string_view list;
  std::string_view typed;
  std::string_view add;
  std::string_view remove;
};
inline constexpr ExtensionControls kExtensionControls{"List1", "Text3", "Command2", "Command3"};
inline constexpr TakesInput<PageOptions> kExtensionsTakeInput = linkMarkSettingsTakeInput;

inline constexpr std::string_view kOptionsOk = "Command1";

// The advanced options window: the draft it edits.

inline constexpr std::array<FlagControl<AdvancedOptions>, 6> kAdvancedFlags = {{
    {"chkStandardLinks", &AdvancedOptions::standardLinks, nullptr, modernPageHasIt},
    {"chkUtf8", &AdvancedOptions::utf8, nullptr, modernPageHasIt},
    {"chkAccurateInfo", &AdvancedOptions::accurateInfo, nullptr, modernPageHasIt},
    {"chkPlaylist", &AdvancedOptions::playlist},
    {"chkRecursive", &AdvancedOptions::recursive},
    {"chkForce", &AdvancedOptions::force, forceTakesInput},
}};

inline constexpr TextControl<AdvancedOptions> kLinkPrefixText{"txtLinkPrefix", &AdvancedOptions::linkPrefix};

inline constexpr std::array<ChoiceControl<AdvancedOptions>, 2> kPageStyleChoices = {{
    choiceControl<&AdvancedOptions::style, PageStyle::classic>("optClassic"),
    choiceControl<&AdvancedOptions::style, PageStyle::modern>("optModern"),
}};

inline constexpr std::string_view kAdvancedOk = "cmdOk";
inline constexpr std::string_view kAdvancedCancel = "cmdCancel";

// The page texts window: its boxes open with the default texts.

inline constexpr std::array<TextControl<PageTexts>, 3> kPageTextBoxes = {{
    {"Text1", &PageTexts::title},
    {"Text2", &PageTexts::head},
    {"Text3", &PageTexts::foot},
}};

inline constexpr std::string_view kPageTextsOk = "Command1";

// The About window: three of its labels act as links.

struct AboutControls {
  std::string_view chatClientLink;  // "Here", on the dedication's second line
  std::string_view homePageLink;    // " My Site"
  std::string_view close;           // " Close"
  std::string_view dedication;
  std::string_view credits;
  std::string_view contact;
};
inline constexpr AboutControls kAboutControls{.chatClientLink = "Label2",
                                              .homePageLink = "Label4",
                                              .close = "Label5",
                                              .dedication = "Label1",
                                              .credits = "Label3",
                                              .contact = "Text1"};

// The main window.

struct MainWindowControls {
  // The details panel.
  std::string_view address;
  std::string_view fileName;
  std::string_view size;
  std::string_view artist;
  std::string_view songTitle;
  std::string_view album;
  std::string_view year;
  std::string_view bitrate;
  std::string_view frequency;
  std::string_view hasTag;
  // The state.
  std::string_view directory;
  std::string_view shownDirectory;  // lies over `directory`
  std::string_view indexCount;
  std::string_view outputName;
  std::string_view startupDone;
  std::string_view searching;
  std::string_view files;
  // The commands.
  std::string_view options;
  std::string_view play;
  std::string_view autoHtml;
  std::string_view refresh;
  std::string_view pageTexts;
};
inline constexpr MainWindowControls kMainWindowControls{.address = "Text1",
                                                        .fileName = "Text2",
                                                        .size = "Text3",
                                                        .artist = "Text6",
                                                        .songTitle = "Text7",
                                                        .album = "Text8",
                                                        .year = "Text9",
                                                        .bitrate = "Text10",
                                                        .frequency = "Text11",
                                                        .hasTag = "Check2",
                                                        .directory = "txtpath",
                                                        .shownDirectory = "displayed",
                                                        .indexCount = "Text4",
                                                        .outputName = "Text5",
                                                        .startupDone = "Check1",
                                                        .searching = "searching",
                                                        .files = "File1",
                                                        .options = "Command3",
                                                        .play = "Command4",
                                                        .autoHtml = "Command6",
                                                        .refresh = "Command7",
                                                        .pageTexts = "Command8"};

// The hidden boxes that hold the page texts in force.
inline constexpr std::array<TextControl<PageTexts>, 3> kPageTextsInForce = {{
    {"title", &PageTexts::title},
    {"head", &PageTexts::head},
    {"foot", &PageTexts::foot},
}};

}  // namespace mp3tohtml
