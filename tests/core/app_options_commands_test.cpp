#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/extension_commands.h"
#include "app/option_controls.h"

namespace mp3tohtml {
namespace {

MarkedExtensions list(std::vector<MarkedExtension> entries, int current) { return MarkedExtensions{std::move(entries), current}; }

std::vector<std::string> texts(const MarkedExtensions& l) {
  std::vector<std::string> out;
  for (const MarkedExtension& e : l.entries) out.push_back(e.text);
  return out;
}

struct AddCase {
  const char* name;
  const char* typed;
  const char* added;
};

void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class AddTest : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddTest, AppendsSelectedWithOneLeadingDotTakenOff) {
  MarkedExtensions l = list({{"html", true}, {"htm", false}}, 1);
  addExtension(l, GetParam().typed);
  ASSERT_EQ(l.entries.size(), 3u);
  EXPECT_EQ(l.entries[2].text, GetParam().added);
  EXPECT_TRUE(l.entries[2].selected);
  EXPECT_TRUE(l.entries[0].selected);
  EXPECT_FALSE(l.entries[1].selected);
}

INSTANTIATE_TEST_SUITE_P(Typed, AddTest,
                         ::testing::Values(AddCase{"DotMp3", ".mp3", "mp3"}, AddCase{"TwoDotsAndX", "..x", ".x"},
                                           AddCase{"Empty", "", ""}, AddCase{"Duplicate", "html", "html"},
                                           AddCase{"DotInside", "tar.gz", "tar.gz"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RemoveExtension, RemovesOnlyTheCurrentEntryWhetherSelectedOrNot) {
  MarkedExtensions l = list({{"a", true}, {"b", true}, {"c", true}}, 1);
  removeCurrentExtension(l);
  EXPECT_EQ(texts(l), (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(l.entries[0].selected && l.entries[1].selected);
  EXPECT_EQ(l.current, -1);
  MarkedExtensions unselected = list({{"a", false}, {"b", false}}, 0);
  removeCurrentExtension(unselected);
  EXPECT_EQ(texts(unselected), std::vector<std::string>{"b"});
}

TEST(RemoveExtension, DoesNothingWithoutACurrentEntryOrOnAnEmptyList) {
  MarkedExtensions none = list({{"a", true}, {"b", false}}, -1);
  removeCurrentExtension(none);
  EXPECT_EQ(texts(none), (std::vector<std::string>{"a", "b"}));
  MarkedExtensions empty;
  removeCurrentExtension(empty);
  EXPECT_TRUE(empty.entries.empty());
}

struct RuleCase {
  const char* name;
  bool PageOptions::*flag;
  std::vector<std::string> follows;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class EnablingRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(EnablingRuleTest, FollowersTakeInputExactlyWhenTheFlagIsOn) {
  for (const bool on : {false, true}) {
    PageOptions options;
    options.*GetParam().flag = on;
    for (const std::string& name : GetParam().follows) EXPECT_EQ(controlEnabled(options, name), on) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, EnablingRuleTest,
    ::testing::Values(RuleCase{"Scripts", &PageOptions::javascriptEnabled, {"Check2", "Check3", "Check11"}},
                      RuleCase{"Marquee", &PageOptions::marqueeEnabled, {"Text1", "Option4", "Option5"}},
                      RuleCase{"Hover", &PageOptions::cssLinks, {"check7", "check8", "check9"}},
                      RuleCase{"Marker",
                               &PageOptions::markLinks,
                               {"Text2", "List1", "Option10", "Option11", "Command3", "Command2", "Text3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EnablingRules, NoRuleTouchesTheOthersAndKiloBytesNeverTakesInput) {
  PageOptions off;
  off.javascriptEnabled = off.marqueeEnabled = off.cssLinks = off.markLinks = false;
  for (const char* name : {"Option1", "Option2", "Option3", "Option6", "Option7", "Option8", "Check5", "Check10",
                           "Check13", "Check14", "Check1", "Check4", "Check6", "Check12"}) {
    EXPECT_TRUE(controlEnabled(off, name)) << name;
  }
  PageOptions on;
  on.marqueeEnabled = true;
  EXPECT_FALSE(controlEnabled(on, "Option9"));
  EXPECT_FALSE(controlEnabled(off, "Option9"));
}

TEST(OptionControls, EachChoiceStoresItsOwnValue) {
  for (const ChoiceControl& choice : kChoiceControls) {
    PageOptions options;
    choice.turnOn(options);
    EXPECT_TRUE(choice.isOn(options)) << choice.name;
  }
}

}  // namespace
}  // namespace mp3tohtml
