/*
 * Checks how advanced options are edited through named boxes. The controls start from the options
 * in force, and the setters change a draft alone. accept() then either stores the whole draft and
 * returns nothing, or stores nothing and returns a message for the user.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/advanced_controls.h"

namespace mp3tohtml {
namespace {

// A new option needs a line here and in expectSame(), or these tests pass without covering it.
AdvancedOptions everythingOn() {
  AdvancedOptions o;
  o.standardLinks = o.utf8 = o.accurateInfo = o.playlist = o.recursive = o.force = true;
  o.linkPrefix = "/music/rock/";
  return o;
}

// An unknown name fails the test, but a reference must still be returned, so the first box is used
// and the test runs on.
const AdvancedFlagControl& box(std::string_view name) {
  for (const AdvancedFlagControl& flag : kAdvancedFlagControls) {
    if (flag.name == name) return flag;
  }
  ADD_FAILURE() << "no box " << name;
  return kAdvancedFlagControls.front();
}

void expectSame(const AdvancedOptions& a, const AdvancedOptions& b) {
  EXPECT_EQ(a.standardLinks, b.standardLinks);
  EXPECT_EQ(a.linkPrefix, b.linkPrefix);
  EXPECT_EQ(a.utf8, b.utf8);
  EXPECT_EQ(a.accurateInfo, b.accurateInfo);
  EXPECT_EQ(a.playlist, b.playlist);
  EXPECT_EQ(a.recursive, b.recursive);
  EXPECT_EQ(a.force, b.force);
}

TEST(AdvancedControls, OkStoresTheWholeDraft) {
  AdvancedOptions inForce;
  AdvancedControls controls(inForce);
  for (const AdvancedFlagControl& flag : kAdvancedFlagControls) controls.setFlag(flag, true);
  controls.setLinkPrefix("/music/rock/");
  EXPECT_EQ(controls.accept(inForce), std::nullopt);
  expectSame(inForce, everythingOn());
}

TEST(AdvancedControls, DraftStartsAsTheOptionsInForceAndTouchesNothingBeforeOk) {
  // A separate copy, since comparing inForce with itself would prove nothing.
  const AdvancedOptions start = everythingOn();
  AdvancedOptions inForce = start;
  AdvancedControls controls(inForce);
  expectSame(controls.draft(), start);
  controls.setFlag(box("chkStandardLinks"), false);
  controls.setLinkPrefix("/other/");
  expectSame(inForce, start);
}

TEST(AdvancedControls, RefusedPrefixStoresNothingAndSaysWhatAPrefixIs) {
  AdvancedOptions inForce;
  AdvancedControls controls(inForce);
  // A valid change made beside the refused prefix, to show that it isn't stored either.
  controls.setFlag(box("chkUtf8"), true);
  controls.setLinkPrefix("music/");
  EXPECT_EQ(controls.accept(inForce),
            std::optional<std::string_view>(
                R"(A link prefix starts and ends with "/" and has no empty part ("//"), for example / or /music/rock/.)"));
  expectSame(inForce, AdvancedOptions{});
}

TEST(AdvancedControls, ReplaceTakesInputOnlyInARecursiveRunAndKeepsItsValue) {
  AdvancedOptions inForce;
  // Set before the controls exist: the box takes no input while recursive is off, yet its value
  // must survive.
  inForce.force = true;
  AdvancedControls controls(inForce);
  EXPECT_FALSE(controls.enabled("chkForce"));
  EXPECT_TRUE(controls.enabled("chkRecursive"));
  controls.setFlag(box("chkRecursive"), true);
  EXPECT_TRUE(controls.enabled("chkForce"));
  EXPECT_TRUE(controls.draft().force);
}

}  // namespace
}  // namespace mp3tohtml
