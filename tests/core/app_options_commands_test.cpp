/*
 * Checks the two edits of the list of marked extensions: appending a typed one and removing the
 * current one. Each test builds a small list, calls the command on it and compares texts, selected
 * flags and the current index. Selected and current are separate things here: removal goes by the
 * index alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/extension_commands.h"

namespace mp3tohtml {
namespace {

MarkedExtensions list(std::vector<MarkedExtension> entries) { return MarkedExtensions{std::move(entries)}; }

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
  // One selected and one unselected entry, so that a change to either flag by the append would
  // show.
  MarkedExtensions l = list({{"html", true}, {"htm", false}});
  addExtension(l, GetParam().typed);
  ASSERT_EQ(l.entries.size(), 3u);
  EXPECT_EQ(l.entries[2].text, GetParam().added);
  EXPECT_TRUE(l.entries[2].selected);
  EXPECT_TRUE(l.entries[0].selected);
  EXPECT_FALSE(l.entries[1].selected);
}

// "..x" loses one dot and becomes ".x". Empty text and a text already in the list are appended
// like others, so the size is 3 in each case.
INSTANTIATE_TEST_SUITE_P(Typed, AddTest,
                         ::testing::Values(AddCase{"DotMp3", ".mp3", "mp3"}, AddCase{"TwoDotsAndX", "..x", ".x"},
                                           AddCase{"Empty", "", ""}, AddCase{"Duplicate", "html", "html"},
                                           AddCase{"DotInside", "tar.gz", "tar.gz"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RemoveExtension, RemovesOnlyTheCurrentEntryWhetherSelectedOrNot) {
  MarkedExtensions l = list({{"a", true}, {"b", true}, {"c", true}});
  int current = 1;
  removeCurrentExtension(l, current);
  EXPECT_EQ(texts(l), (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(l.entries[0].selected && l.entries[1].selected);
  // No entry is current after a removal; the index does not move on to "c".
  EXPECT_EQ(current, -1);
  MarkedExtensions unselected = list({{"a", false}, {"b", false}});
  int first = 0;
  removeCurrentExtension(unselected, first);
  EXPECT_EQ(texts(unselected), std::vector<std::string>{"b"});
}

TEST(RemoveExtension, DoesNothingWithoutACurrentEntryOrOnAnEmptyList) {
  MarkedExtensions none = list({{"a", true}, {"b", false}});
  int noCurrent = -1;
  removeCurrentExtension(none, noCurrent);
  EXPECT_EQ(texts(none), (std::vector<std::string>{"a", "b"}));
  MarkedExtensions empty;
  // Index 0 lies outside an empty list, so a check for -1 alone would not be enough.
  int stale = 0;
  removeCurrentExtension(empty, stale);
  EXPECT_TRUE(empty.entries.empty());
}

}  // namespace
}  // namespace mp3tohtml
